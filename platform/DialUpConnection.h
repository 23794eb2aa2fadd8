#pragma once

// The dial-up connection component. On this system the network is managed by
// the operating system: a connection is always present and there is no phone
// book. The settings are kept so the options dialog round-trips them.

#include "Export.h"

#include <QString>
#include <vector>

struct PhoneEntry {
    QString Name;
    int Number = 0;
};

class ORV_PLATFORM_API PhoneEntryList {
public:
    explicit PhoneEntryList(std::vector<PhoneEntry> entries = {}) : m_entries(std::move(entries)) {}
    int Count() const { return static_cast<int>(m_entries.size()); }
    const PhoneEntry& Item(int index) const;  // 0 to Count - 1

private:
    std::vector<PhoneEntry> m_entries;
};

class ORV_PLATFORM_API DialUpConnection {
public:
    virtual ~DialUpConnection() = default;

    QString DialPassword;
    QString DialPhoneNumber;
    QString DialUserName;
    int DialSource = 1;
    bool DialOption = true;
    bool DialAutoConnect = true;
    int DialPhoneEntryIndex = 0;

    virtual void SetConnected(bool& wanted);
    virtual bool IsConnected() const;
    virtual PhoneEntryList PhoneEntries() const;
    virtual void DialPrepare(bool& flag);
};
