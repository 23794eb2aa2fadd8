#include "DialUpConnection.h"

#include "RuntimeError.h"

const PhoneEntry& PhoneEntryList::Item(int index) const {
    if (index < 0 || index >= Count()) throw RuntimeError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return m_entries[static_cast<size_t>(index)];
}

void DialUpConnection::SetConnected(bool&) {}

bool DialUpConnection::IsConnected() const { return true; }

PhoneEntryList DialUpConnection::PhoneEntries() const { return PhoneEntryList(); }

void DialUpConnection::DialPrepare(bool&) {}
