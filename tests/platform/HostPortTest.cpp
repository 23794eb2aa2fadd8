/*
 * Checks how a server setting is split into host, port and address kind, and which texts are
 * refused. A table drives ReadHostPort with 110 as the default port, and a few direct calls then
 * cover the label length and the host form used in URLs.
 */
#include "HostPort.h"

#include <gtest/gtest.h>

TEST(HostPortTest, OneRuleForEveryServerSetting) {
    // The defaults let refused rows give only text and verdict. Ports 1 and 65535 pass while 0 and
    // 65536 fail; spaces around the text are trimmed, but a carriage return is not. All-numeric
    // hosts must be complete IPv4 addresses, so "1.2.3" fails.
    struct Case {
        const char* text;
        bool valid;
        const char* host = "";
        int port = 0;
        bool ipv6 = false;
    } cases[] = {
        {"mail.example.org", true, "mail.example.org", 110, false},
        {"mail.example.org:995", true, "mail.example.org", 995, false},
        {"  my_host-1:25  ", true, "my_host-1", 25, false},
        {"127.0.0.1", true, "127.0.0.1", 110, false},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535, false},
        {"[::1]", true, "::1", 110, true},
        {"[::1]:2525", true, "::1", 2525, true},
        {"[2001:db8::7]:1", true, "2001:db8::7", 1, true},
        // Ports
        {"host:0", false},
        {"host:65536", false},
        {"host:", false},
        {"host:+25", false},
        {"host:2a", false},
        {"host:000025", false},
        {"host:\xd9\xa3", false},  // an Arabic-Indic digit
        // Hosts
        {"", false},
        {":25", false},
        {"bad host", false},
        {"me@127.0.0.1", false},
        {"127.0.0.1/x", false},
        {"127.0.0.1\n:25", false},
        {"host\r", false},
        {"h\xc3\xa9te.example", false},  // not ASCII
        {"a..b", false},
        {".a", false},
        {"999.1.1.1", false},
        {"1.2.3", false},
        {"::1", false},           // IPv6 only in brackets
        {"[::1", false},
        {"[]", false},
        {"[mail.example.org]", false},
        {"[::1]x", false},
        {"[::1]:0", false},
        {"[fe80::1%eth0]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled beforehand so that a refused text can be seen to leave the caller's host alone.
        HostPort hp{QStringLiteral("unchanged"), 7, false};
        EXPECT_EQ(ReadHostPort(QString::fromUtf8(c.text), 110, &hp), c.valid);
        if (!c.valid) {
            EXPECT_EQ(hp.host, QStringLiteral("unchanged"));
            continue;
        }
        EXPECT_EQ(hp.host, QString::fromLatin1(c.host));
        EXPECT_EQ(hp.port, c.port);
        EXPECT_EQ(hp.ipv6, c.ipv6);
    }
    // A host label may have at most 63 characters: 64 fail, and cutting one off passes.
    const QString longLabel(64, QLatin1Char('a'));
    HostPort hp;
    EXPECT_FALSE(ReadHostPort(longLabel + QStringLiteral(".org"), 21, &hp));
    EXPECT_TRUE(ReadHostPort(longLabel.left(63) + QStringLiteral(".org"), 21, &hp));
    EXPECT_EQ(hp.urlHost(), longLabel.left(63) + QStringLiteral(".org"));
    ASSERT_TRUE(ReadHostPort(QStringLiteral("[::1]:21"), 21, &hp));
    // The host is kept without brackets, and urlHost puts them back for IPv6.
    EXPECT_EQ(hp.urlHost(), QStringLiteral("[::1]"));
}
