// The FTP control's events turned into ShowState reports: exact texts,
// progress totals and percentages, and listing blocks kept in sFTPData.

#include "FtpOpsFixture.h"

#include <QFile>
#include <optional>

using namespace ftpops;

namespace {

struct Instance {
    XTFtp control;
    cMail mail;
    Reports reports{mail};
    Instance() { mail.oFTPControl = &control; }
};

}  // namespace

TEST(FtpReports, EventTextsAreExact) {
    Instance s;
    EXPECT_EQ(s.mail.sBytesTransferredCaption, QStringLiteral("Bytes Reansfered: "));
    struct Case {
        const char* what;
        std::function<void(XTFtp&)> raise;
        std::optional<QString> text;  // none: no report
    } cases[] = {
        {"Error", [](XTFtp& c) { bool cancel = true; Q_EMIT c.Error(5, QStringLiteral("Bad name"), &cancel); },
         QStringLiteral("Error: Bad name")},
        {"OnFTPError", [](XTFtp& c) { Q_EMIT c.OnFTPError(550, QStringLiteral("No such file.")); },
         QStringLiteral("In Error: No such file.")},
        {"OnLogin", [](XTFtp& c) { Q_EMIT c.OnLogin(230); }, QStringLiteral("Login is On - 230")},
        {"reply", [](XTFtp& c) { Q_EMIT c.OnHostResponse(250, QStringLiteral("CWD"), QStringLiteral("Done.")); },
         QStringLiteral("CWD - Done.")},
        {"no response", [](XTFtp& c) { Q_EMIT c.OnHostResponse(250, QStringLiteral("CWD"), QString()); },
         QStringLiteral("CWD")},
        {"no verb", [](XTFtp& c) { Q_EMIT c.OnHostResponse(250, QString(), QStringLiteral("Done.")); },
         QStringLiteral("Done.")},
        {"greeting", [](XTFtp& c) { Q_EMIT c.OnHostResponse(220, QStringLiteral("CONNECT"), QStringLiteral("Hi")); },
         std::nullopt},
        {"verbs compare exactly",
         [](XTFtp& c) { Q_EMIT c.OnHostResponse(220, QStringLiteral("connect"), QStringLiteral("Hi")); },
         QStringLiteral("connect - Hi")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.reports.clear();
        c.raise(s.control);
        if (!c.text) {
            EXPECT_TRUE(s.reports.list.empty());
            continue;
        }
        ASSERT_EQ(s.reports.list.size(), 1u);
        const Report& r = s.reports.list[0];
        EXPECT_EQ(r.text, *c.text);
        EXPECT_EQ(r.size, 0);
        EXPECT_EQ(r.bytes, 0);
        EXPECT_EQ(r.percent, 0);
        EXPECT_FALSE(r.complete);
    }

    // The cancel-display argument is left as the control set it.
    for (bool cancel : {true, false}) {
        bool value = cancel;
        Q_EMIT s.control.Error(1, QStringLiteral("x"), &value);
        EXPECT_EQ(value, cancel);
    }

    // An instance bound to another control no longer hears the first one.
    XTFtp other;
    s.mail.oFTPControl = &other;
    s.reports.clear();
    Q_EMIT s.control.OnLogin(230);
    EXPECT_TRUE(s.reports.list.empty());
    Q_EMIT other.OnLogin(230);
    EXPECT_EQ(s.reports.list.size(), 1u);
}

TEST(FtpReports, ProgressTotalsAndPercentages) {
    QTemporaryDir dir;
    const QString upload = dir.path() + QStringLiteral("/up.bin");
    testsupport::WriteFile(upload, QByteArray(400, 'u'));

    struct Case {
        qint64 size, bytes;
        const char* verb;
        bool complete;
        // expected; text empty: no report
        const char* text;
        qint64 total;
        int percent;
    } cases[] = {
        {200, 1, "RETR", false, "1 / 200", 200, 0},        // 0.5 rounds to the even 0
        {200, 3, "RETR", false, "3 / 200", 200, 2},        // 1.5 rounds to the even 2
        {200, 5, "RETR", false, "5 / 200", 200, 2},        // 2.5 rounds to the even 2
        {3, 1, "RETR", false, "1 / 3", 3, 33},
        {3, 2, "RETR", false, "2 / 3", 3, 67},
        {1000, 999, "RETR", false, "999 / 1000", 1000, 100},
        {1000, 1000, "RETR", true, "1000 / 1000", 1000, 100},
        {200, 0, "RETR", false, "", 0, 0},                  // nothing moved yet: no report
        {0, 5000, "RETR", false, "5000 / 0", 0, 0},         // size unknown: 0 per cent ...
        {0, 5000, "RETR", true, "5000 / 0", 0, 100},        // ... until it completes
        {0, 0, "RETR", true, "0 / 0", 0, 100},              // an empty file still ends
        {300, 0, "RETR", true, "0 / 300", 300, 0},          // ended before its first byte
        {10, 20, "RETR", false, "20 / 10", 10, 100},        // never beyond 100
        {3000000000LL, 1500000000LL, "RETR", false, "1500000000 / 3000000000", 3000000000LL, 50},
        // An upload's total is the local file's length, whatever the control says.
        {999999, 100, "STOR", false, "100 / 400", 400, 25},
        {0, 400, "STOR", true, "400 / 400", 400, 100},
        {999999, 100, "stor", false, "100 / 999999", 999999, 0},  // the verb compares exactly
    };
    for (bool transferWindow : {false, true}) {
        Instance s;
        if (transferWindow) s.mail.sBytesTransferredCaption = QString();
        const QString caption = s.mail.sBytesTransferredCaption;
        s.control.LocalFile = upload;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.verb << " " << c.bytes << " of " << c.size << " caption '"
                                            << caption.toStdString() << "'");
            s.reports.clear();
            Q_EMIT s.control.OnAsyncEvent(c.size, c.bytes, QString::fromLatin1(c.verb), c.complete);
            if (!*c.text) {
                EXPECT_TRUE(s.reports.list.empty());
                continue;
            }
            ASSERT_EQ(s.reports.list.size(), 1u);
            const Report& r = s.reports.list[0];
            EXPECT_EQ(r.text, caption + QString::fromLatin1(c.text));
            EXPECT_EQ(r.size, c.total);
            EXPECT_EQ(r.bytes, c.bytes);
            EXPECT_EQ(r.percent, c.percent);
            EXPECT_EQ(r.complete, c.complete);
        }
    }

    // An upload whose local file is gone reports its total as unknown.
    Instance s;
    s.control.LocalFile = dir.path() + QStringLiteral("/gone.bin");
    Q_EMIT s.control.OnAsyncEvent(500, 10, QStringLiteral("STOR"), false);
    ASSERT_EQ(s.reports.list.size(), 1u);
    EXPECT_EQ(s.reports.list[0].size, 0);
    EXPECT_EQ(s.reports.list[0].percent, 0);
}

TEST(FtpReports, TheLatestListingBlockReplacesTheData) {
    Instance s;
    Q_EMIT s.control.OnDirList(QStringLiteral("first\r\n"), false, 0);
    EXPECT_EQ(s.mail.sFTPData, QStringLiteral("first\r\n"));
    Q_EMIT s.control.OnDirList(QStringLiteral("second\r\n"), true, 226);
    EXPECT_EQ(s.mail.sFTPData, QStringLiteral("second\r\n"));
    Q_EMIT s.control.OnDirList(QString(), true, 226);  // an empty block changes nothing
    EXPECT_EQ(s.mail.sFTPData, QStringLiteral("second\r\n"));
    EXPECT_TRUE(s.reports.list.empty());
}
