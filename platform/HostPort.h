#pragma once

// The one reader of a server setting: "host", "host:port", "[v6]" or
// "[v6]:port". Every control that connects to a server (POP3, SMTP, FTP)
// reads its server text here, so all of them accept the same hosts:
// - a host name of ASCII letters, digits, "-", "_" and ".", in labels of at
//   most 63 characters, at most 253 characters in all;
// - an IPv4 address in dotted form (a name of digits and dots only must be one);
// - an IPv6 address, only inside brackets;
// - a port of one to five ASCII digits, 1 to 65535; without one, the
//   caller's default port.
// Blanks around the whole text are dropped; anything else (a user part, a
// path, blanks or line breaks inside, a bare IPv6 address) makes it invalid.

#include "Export.h"

#include <QString>

struct ORV_PLATFORM_API HostPort {
    QString host;  // without brackets
    int port = 0;
    bool ipv6 = false;

    // The host as it goes into a URL: an IPv6 address in brackets.
    QString urlHost() const;
};

// Reads `text`; false (and `out` left alone) when it is not a valid server.
ORV_PLATFORM_API bool ReadHostPort(const QString& text, int defaultPort, HostPort* out);
