#include "DialUpConnection.h"

#include "RuntimeError.h"

const PhoneEntry& PhoneEntryList::Item(int index) const {
    if (index < 0 || index >= Count()) throw RuntimeError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return m_entries[static_cast<size_t>(index)];
}

// The network connection is the operating system's: there is nothing to dial
// or hang up, and IsConnected always answers True.
void DialUpConnection::SetConnected(bool&) {}

bool DialUpConnection::IsConnected() const { return true; }

PhoneEntryList DialUpConnection::PhoneEntries() const { return PhoneEntryList(); }

// Nothing to prepare without a modem of our own.
void DialUpConnection::DialPrepare(bool&) {}
