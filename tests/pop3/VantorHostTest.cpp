// The POP3 control reads its server setting with the same rule as the SMTP
// and FTP controls.

#include "Servers.h"
#include "Vantor.h"

#include <gtest/gtest.h>

using testsupport::DovecotServer;

TEST(VantorHost, ServerSettingFollowsTheSharedRule) {
    DovecotServer server({{QStringLiteral("bob"), QStringLiteral("bobs pass")}});
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    const QString port = QString::number(server.port());
    struct Case {
        QString host;
        qint16 popPort;
        bool connects;
    } cases[] = {
        {QStringLiteral("127.0.0.1:") + port, 110, true},
        {QStringLiteral(" 127.0.0.1:") + port + QStringLiteral(" "), 110, true},
        {QStringLiteral("127.0.0.1"), static_cast<qint16>(server.port()), true},
        // Read as a port by the number parser, but no port of the rule.
        {QStringLiteral("127.0.0.1: ") + port, 110, false},
        {QStringLiteral("127.0.0.1:+") + port, 110, false},
        {QStringLiteral("bob@127.0.0.1:") + port, 110, false},
        {QStringLiteral("127.0.0.1:") + port + QStringLiteral("/x"), 110, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        Vantor v;
        v.setPOPHostname(c.host);
        v.setPOPPort(c.popPort);
        v.setPOPUsername(QStringLiteral("bob"));
        v.setPOPPassword(QStringLiteral("bobs pass"));
        v.setPOPTimeout(5);
        v.Connect();
        if (c.connects) {
            EXPECT_EQ(v.Error(), 0) << v.ErrorText().toStdString();
            EXPECT_EQ(v.Status(), 1);
            v.Disconnect();
        } else {
            EXPECT_NE(v.Error(), 0);
            EXPECT_EQ(v.Status(), 0);
        }
    }
}
