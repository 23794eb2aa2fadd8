/*
 * Splits a server text into host, port and address kind, and accepts it only when each part passes
 * its check. ReadHostPort trims spaces, lets a leading bracket choose between the IPv6 path and
 * the name or IPv4 path, then gives what follows the host to readPort. The result is built in a
 * local and copied out last, so a failure leaves the caller's struct untouched.
 */
#include "HostPort.h"

#include <arpa/inet.h>

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isNameChar(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           isAsciiDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
}

bool readPort(const QString& digits, int* port) {
    // At most five digits keep n within 99999, so the int cannot overflow before the range check.
    if (digits.isEmpty() || digits.size() > 5) return false;
    int n = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c)) return false;
        n = n * 10 + (c.unicode() - '0');
    }
    if (n < 1 || n > 65535) return false;
    *port = n;
    return true;
}

bool isHostName(const QString& host) {
    if (host.isEmpty() || host.size() > 253) return false;
    bool onlyDigitsAndDots = true;
    qsizetype label = 0;
    for (qsizetype i = 0; i < host.size(); ++i) {
        const QChar c = host[i];
        if (!isNameChar(c)) return false;
        if (!isAsciiDigit(c) && c != QLatin1Char('.')) onlyDigitsAndDots = false;
        if (c == QLatin1Char('.')) {
            if (label == 0) return false;  // an empty label
            label = 0;
        } else if (++label > 63) {
            return false;
        }
    }
    if (onlyDigitsAndDots) {
        in_addr a{};
        return inet_pton(AF_INET, host.toLatin1().constData(), &a) == 1;
    }
    return true;
}

bool isIpv6(const QString& text) {
    if (text.isEmpty() || text.size() > 45) return false;
    for (QChar c : text)
        if (c.unicode() > 0x7F) return false;
    in6_addr a{};
    return inet_pton(AF_INET6, text.toLatin1().constData(), &a) == 1;
}

}  // namespace

QString HostPort::urlHost() const { return ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host; }

bool ReadHostPort(const QString& text, int defaultPort, HostPort* out) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' ')) ++b;
    while (e > b && text[e - 1] == QLatin1Char(' ')) --e;
    const QString s = text.mid(b, e - b);

    HostPort r;
    r.port = defaultPort;
    QString rest;
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close < 0) return false;
        // For "[::1]:25", close is 4, so the host is "::1" and rest is ":25".
        r.host = s.mid(1, close - 1);
        r.ipv6 = true;
        if (!isIpv6(r.host)) return false;
        rest = s.mid(close + 1);
    } else {
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        r.host = colon < 0 ? s : s.left(colon);
        // The colon stays in rest, so "host:" reaches readPort with no digits and fails instead of
        // taking the default port.
        rest = colon < 0 ? QString() : s.mid(colon);
        if (!isHostName(r.host)) return false;
    }
    if (!rest.isEmpty()) {
        if (!rest.startsWith(QLatin1Char(':')) || !readPort(rest.mid(1), &r.port)) return false;
    }
    *out = r;
    return true;
}
