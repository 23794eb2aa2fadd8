#include "SmtpEnvelope.h"

#include <gmime/gmime.h>

#include <array>
#include <mutex>

namespace {

void ensureGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimBlanks(const QByteArray& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// The mailboxes of a parsed list, a group's members in their place.
void collect(InternetAddressList* list, QList<QByteArray>& out) {
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(a)) {
            collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            const QByteArray address = trimBlanks(QByteArray(addr ? addr : ""));
            if (!address.isEmpty()) out.append(address);
        }
    }
}

// The "@" signs of a field value that belong to addresses: those outside
// quoted texts and comments, and outside the relays of an old source route
// ("<@relay:user@host>").
qsizetype addressAtSigns(const QByteArray& value) {
    qsizetype count = 0;
    bool inQuote = false, inRoute = false;
    int comment = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (comment) {
            if (c == '(') ++comment;
            else if (c == ')') --comment;
        } else if (inQuote) {
            if (c == '"') inQuote = false;
        } else if (inRoute) {
            if (c == ':') inRoute = false;
        } else if (c == '"') {
            inQuote = true;
        } else if (c == '(') {
            comment = 1;
        } else if (c == '<' && i + 1 < value.size() && value[i + 1] == '@') {
            inRoute = true;
        } else if (c == '@') {
            ++count;
        }
    }
    return count;
}

}  // namespace

QList<QByteArray> SmtpAddressList(const QByteArray& value, bool* complete) {
    ensureGMime();
    QList<QByteArray> out;
    if (InternetAddressList* list = internet_address_list_parse(nullptr, value.constData())) {
        collect(list, out);
        g_object_unref(list);
    }
    // GMime passes over what it cannot read ("a@@b" goes, "a@b@c" becomes
    // "a@b"): a list that lost an address is not the list that was written.
    if (complete) {
        qsizetype kept = 0;
        for (const QByteArray& a : out) kept += a.count('@');
        *complete = kept == addressAtSigns(value);
    }
    return out;
}

namespace {

// The address fields of an Outbox mostly repeat from one message to the next
// (the sender always, the recipients often): the last few lists read on this
// thread are kept, so a run of messages reads each field value once.
QList<QByteArray> addressListOf(const QByteArray& value, bool* complete) {
    struct Kept {
        bool used = false;
        QByteArray value;
        QList<QByteArray> list;
        bool complete = false;
    };
    thread_local std::array<Kept, 8> kept;
    thread_local size_t nextSlot = 0;
    for (const Kept& k : kept) {
        if (k.used && k.value == value) {
            *complete = k.complete;
            return k.list;
        }
    }
    Kept& k = kept[nextSlot];
    nextSlot = (nextSlot + 1) % kept.size();
    k.list = SmtpAddressList(value, &k.complete);
    k.value = value;
    k.used = true;
    *complete = k.complete;
    return k.list;
}

}  // namespace

SmtpEnvelope SmtpEnvelopeFromHeader(const QByteArray& header) {
    // Join folded lines; stop at the first empty line.
    QList<QByteArray> fields;
    qsizetype pos = 0;
    while (pos < header.size()) {
        qsizetype end = header.indexOf('\n', pos);
        if (end < 0) end = header.size();
        QByteArray line = header.mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) break;
        if (isBlank(line[0]) && !fields.isEmpty()) fields.last() += line;
        else fields.append(line);
    }

    SmtpEnvelope env;
    QList<QByteArray> seen;
    for (const QByteArray& field : fields) {
        const qsizetype colon = field.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = trimBlanks(field.left(colon)).toLower();
        const QByteArray value = field.mid(colon + 1);
        if ((name == "from" || name == "to" || name == "cc") && (value.contains('\r') || value.contains('\0')))
            env.unsafe = true;
        bool complete = true;
        if (name == "from") {
            if (env.sender.isEmpty()) {
                const QList<QByteArray> list = addressListOf(value, &complete);
                if (!list.isEmpty()) env.sender = list.first();
                env.otherSenders = list.mid(1);
            }
        } else if (name == "to" || name == "cc") {
            for (const QByteArray& a : addressListOf(value, &complete)) {
                const QByteArray key = a.toLower();
                if (seen.contains(key)) continue;
                seen.append(key);
                env.recipients.append(a);
            }
        }
        if (!complete) env.malformed = true;
    }
    return env;
}

bool SmtpAddressIsSafe(const QByteArray& address) {
    if (address.isEmpty()) return false;
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>') return false;
    }
    const qsizetype at = address.lastIndexOf('@');
    return at > 0 && at < address.size() - 1;
}
