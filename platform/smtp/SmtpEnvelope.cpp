#include "SmtpEnvelope.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimBlanks(const QByteArray& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

}  // namespace

QList<QByteArray> SmtpAddressList(const QByteArray& value) {
    QList<QByteArray> out;
    QByteArray plain;   // text outside "<...>", quotes kept, comments dropped
    QByteArray angled;  // text of the latest "<...>"
    bool haveAngled = false;
    bool inAngle = false;
    bool inQuote = false;
    int commentDepth = 0;

    auto flush = [&] {
        QByteArray address = haveAngled ? angled : plain;
        if (haveAngled) {
            // An old source route ("@relay:user@host") names only the last part.
            const QByteArray t = trimBlanks(address);
            if (t.startsWith('@') && t.contains(':')) address = t.mid(t.indexOf(':') + 1);
        }
        address = trimBlanks(address);
        if (!address.isEmpty()) out.append(address);
        plain.clear();
        angled.clear();
        haveAngled = false;
        inAngle = false;
    };

    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        QByteArray& target = inAngle ? angled : plain;
        if (commentDepth > 0) {
            if (c == '\\') ++i;
            else if (c == '(') ++commentDepth;
            else if (c == ')') --commentDepth;
            continue;
        }
        if (inQuote) {
            target.append(c);
            if (c == '\\' && i + 1 < value.size()) target.append(value[++i]);
            else if (c == '"') inQuote = false;
            continue;
        }
        switch (c) {
        case '(':
            commentDepth = 1;
            break;
        case '"':
            inQuote = true;
            target.append(c);
            break;
        case '<':
            if (inAngle) {
                target.append(c);  // kept, so the address is refused later
            } else {
                inAngle = true;
                angled.clear();
            }
            break;
        case '>':
            if (inAngle) {
                inAngle = false;
                haveAngled = true;
            } else {
                plain.append(c);
            }
            break;
        case ',':
        case ';':
            if (inAngle) target.append(c);
            else flush();
            break;
        case ':':
            if (inAngle) target.append(c);
            else if (!haveAngled) plain.clear();  // a group's name
            break;
        default:
            target.append(c);
        }
    }
    if (inAngle) {
        // An unclosed "<": keep what was written, with its "<", so it is refused.
        plain += '<' + angled;
        angled.clear();
    }
    flush();
    return out;
}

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
        if (name == "from") {
            if (env.sender.isEmpty()) {
                const QList<QByteArray> list = SmtpAddressList(value);
                if (!list.isEmpty()) env.sender = list.first();
            }
        } else if (name == "to" || name == "cc") {
            for (const QByteArray& a : SmtpAddressList(value)) {
                const QByteArray key = a.toLower();
                if (seen.contains(key)) continue;
                seen.append(key);
                env.recipients.append(a);
            }
        }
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
