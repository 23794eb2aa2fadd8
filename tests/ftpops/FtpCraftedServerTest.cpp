// FTP operations against servers that answer as the suite's plain server
// will not: a refused SIZE before a download, a session dropped in the
// middle of a file whose size is unknown, a listing that never ends.

#include "FtpOpsFixture.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace ftpops;
using testsupport::FtpServer;
using testsupport::FtpServerOptions;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

class FtpCraftedTest : public FtpOpsTest {
protected:
    // A server of its own with these options; the account points at it.
    FtpServer& Start(const FtpServerOptions& options) {
        crafted = std::make_unique<FtpServer>(kUser, kPassword, options);
        EXPECT_TRUE(crafted->ok()) << crafted->error().toStdString();
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(crafted->port());
        return *crafted;
    }
    void Put(const QString& name, const QByteArray& bytes) { WriteFile(crafted->root() + QLatin1Char('/') + name, bytes); }

    std::unique_ptr<FtpServer> crafted;
};

}  // namespace

TEST_F(FtpCraftedTest, ARefusedSizeStillDownloadsWithTheTotalUnknown) {
    const QByteArray bytes = RandomBytes(300 * 1024, 7);
    for (const char* refusal : {"550 SIZE not allowed here", "502 Command not implemented."}) {
        SCOPED_TRACE(refusal);
        FtpServerOptions options;
        options.sizeReply = QString::fromLatin1(refusal);
        Start(options);
        Put(QStringLiteral("data.bin"), bytes);
        auto s = Transfer();
        const QString down = localFile(QStringLiteral("data.bin"));
        QFile::remove(down);

        ASSERT_TRUE(s->run(2, QStringLiteral("/data.bin"), down));
        ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }));
        s->reports.expectEnded(true);
        EXPECT_EQ(ReadFile(down), bytes);
        // The total stays unknown: 0 in every report, 100 % only at the end.
        for (const Report& r : s->reports.progress(QString())) {
            EXPECT_EQ(r.size, 0) << r.text.toStdString();
            EXPECT_EQ(r.percent, r.complete ? 100 : 0) << r.text.toStdString();
        }
        EXPECT_EQ(s->reports.list.back().text, QStringLiteral("%1 / 0").arg(bytes.size()));

        // A file that really is missing still fails, once, and leaves nothing.
        s->reports.clear();
        const QString missing = localFile(QStringLiteral("missing.bin"));
        ASSERT_TRUE(s->run(2, QStringLiteral("/missing.bin"), missing));
        ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }));
        s->reports.expectEnded(false);
        EXPECT_FALSE(QFileInfo::exists(missing));
        int retrs = 0;
        for (const QByteArray& line : crafted->log().split('\n'))
            retrs += line.contains("<- RETR ") && line.contains("missing.bin");
        EXPECT_EQ(retrs, 1);
        s->run(8);
    }
}

TEST_F(FtpCraftedTest, ADownloadCutOffWithTheSizeUnknownFails) {
    FtpServerOptions options;
    options.sizeReply = QStringLiteral("502 Command not implemented.");
    options.dropAfter = 1536 * 1024;
    Start(options);
    Put(QStringLiteral("cut.bin"), RandomBytes(4 * 1024 * 1024, 3));
    auto s = Transfer();
    ASSERT_TRUE(s->run(2, QStringLiteral("/cut.bin"), localFile(QStringLiteral("cut.bin"))));
    ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }));
    s->reports.expectEnded(false);
    for (const Report& r : s->reports.list) EXPECT_NE(r.percent, 100) << r.text.toStdString();
}

TEST_F(FtpCraftedTest, AListingPastTheCapFails) {
    FtpServerOptions options;
    options.endlessListing = true;
    Start(options);
    auto s = Browsing();
    EXPECT_FALSE(s->run(6, QStringLiteral("/")));
    EXPECT_TRUE(s->mail.sFTPData.isEmpty());
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("Error: ")));
}

TEST_F(FtpCraftedTest, NamesComeBackAsTheBytesTheyCameAs) {
    // On a server that takes names as the bytes on disk: one name in UTF-8,
    // one in Latin-1 (not valid UTF-8).
    FtpServerOptions options;
    options.rawNames = true;
    FtpServer& server = Start(options);
    const QByteArray utf8Name = QStringLiteral("caf\u00e9-\u00f1.txt").toUtf8();
    const QByteArray latin1Name("caf\xe9-latin.txt");
    const QByteArray root = QFile::encodeName(server.root());
    for (const QByteArray& name : {utf8Name, latin1Name}) {
        const QByteArray path = root + '/' + name;
        FILE* f = std::fopen(path.constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(name.constData(), f);
        std::fclose(f);
    }

    auto s = Transfer();
    ASSERT_TRUE(s->run(6, QStringLiteral("/")));
    const QString listing = s->mail.sFTPData;
    const QString shownUtf8 = QStringLiteral("caf\u00e9-\u00f1.txt");
    const QString shownLatin1 = QStringLiteral("caf\u00e9-latin.txt");
    EXPECT_TRUE(listing.contains(shownUtf8)) << listing.toStdString();
    EXPECT_TRUE(listing.contains(shownLatin1)) << listing.toStdString();

    // Each listed name fetches its own file.
    for (const auto& [shown, bytes] : {std::pair{shownUtf8, utf8Name}, std::pair{shownLatin1, latin1Name}}) {
        SCOPED_TRACE(bytes.toStdString());
        s->reports.clear();
        const QString down = localFile(QStringLiteral("down.txt"));
        QFile::remove(down);
        ASSERT_TRUE(s->run(2, QLatin1Char('/') + shown, down));
        ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }));
        s->reports.expectEnded(true);
        EXPECT_EQ(ReadFile(down), bytes);
    }
    // The Latin-1 name renamed by its listed name: the same file, under a
    // typed name that goes out as UTF-8 (the server lists UTF8).
    const QString typed = QStringLiteral("\u0142\u00f3d\u017a.txt");  // above Latin-1
    ASSERT_TRUE(s->run(7, QLatin1Char('/') + shownLatin1, QLatin1Char('/') + typed));
    EXPECT_TRUE(QFileInfo::exists(server.root() + QLatin1Char('/') + typed));
    ASSERT_TRUE(s->run(5, QStringLiteral("/") + typed + QStringLiteral("-folder")));
    EXPECT_TRUE(QFileInfo(server.root() + QLatin1Char('/') + typed + QStringLiteral("-folder")).isDir());
}
