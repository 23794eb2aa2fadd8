// FTPTransfer against a real FTP server on loopback: connecting on demand,
// each operation code, listings, transfers with progress, closing and
// stopping, two sessions side by side, and failures reported as events.

#include "FtpOpsFixture.h"
#include "cFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using namespace ftpops;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

// The progress reports of one transfer grow, and only the last one is the
// completion, carrying the whole size.
void ExpectOneTransfer(const Reports& reports, const QString& caption, qint64 size) {
    const auto progress = reports.progress(caption);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(reports.completions(), 1);
    qint64 bytes = 0;
    int percent = 0;
    for (size_t i = 0; i < progress.size(); ++i) {
        const Report& r = progress[i];
        EXPECT_GE(r.bytes, bytes) << "report " << i;
        EXPECT_GE(r.percent, percent) << "report " << i;
        EXPECT_EQ(r.complete, i + 1 == progress.size()) << "report " << i;
        EXPECT_TRUE(r.size == size || (r.size == 0 && !r.complete)) << r.size;  // 0 until the size is known
        EXPECT_EQ(r.text, caption + QStringLiteral("%1 / %2").arg(r.bytes).arg(r.size));
        bytes = r.bytes;
        percent = r.percent;
    }
    EXPECT_EQ(progress.back().bytes, size);
    EXPECT_EQ(progress.back().percent, 100);
}

// One unix listing line: permissions, links, owner, group, size, date (three
// columns), then the name (which may hold blanks).
struct ListingLine {
    QString permissions, owner, group, name;
    qint64 size = 0;
};
std::vector<ListingLine> ParseListing(const QString& block) {
    std::vector<ListingLine> out;
    for (const QString& line : block.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cols.size() < 9) continue;
        ListingLine l;
        l.permissions = cols[0];
        l.owner = cols[2];
        l.group = cols[3];
        l.size = cols[4].toLongLong();
        // The name starts after the eighth column, blanks inside kept.
        qsizetype pos = 0;
        for (int i = 0; i < 8; ++i) {
            pos = line.indexOf(cols[i], pos) + cols[i].size();
        }
        l.name = line.mid(pos + 1);
        out.push_back(l);
    }
    return out;
}

}  // namespace

TEST_F(FtpOpsTest, ConnectsOnDemandWithTheCurrentAccount) {
    const QString home = FreshFolder(QStringLiteral("home dir"));
    mMail::FTPInitFolder = home;
    auto s = Browsing();
    ASSERT_TRUE(s->run(12));
    EXPECT_EQ(s->mail.sFTPData, home);
    EXPECT_EQ(dialUp->asked, 1);
    EXPECT_TRUE(s->control.Connected());
    EXPECT_EQ(s->control.UserName, kUser);
    EXPECT_EQ(s->control.RemoteHost, mMail::FTPAddress);
    EXPECT_EQ(s->control.TimeOut, 20);
    EXPECT_EQ(s->control.FileType, 1);
    EXPECT_TRUE(s->control.AsyncMode);  // on after connecting; code 12 keeps the mode in force

    const auto& list = s->reports.list;
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].text, QStringLiteral("Connecting '127.0.0.1:%1'  ...").arg(Server().port()));
    EXPECT_FALSE(list[0].complete);
    EXPECT_TRUE(s->reports.has(QStringLiteral("Login is On - 230")));
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("USER - ")));
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("PASS - ")));
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("PWD - ")));
    EXPECT_FALSE(s->reports.startsWith(QStringLiteral("CONNECT")));  // the greeting is not reported
    EXPECT_FALSE(s->reports.mentions(kPassword));
    for (const Report& r : list) {
        EXPECT_EQ(r.percent, 0);
        EXPECT_FALSE(r.complete);
    }

    // The session is kept: the next call asks the dial-up component again but connects no more.
    s->reports.clear();
    ASSERT_TRUE(s->run(12));
    EXPECT_EQ(dialUp->asked, 2);
    EXPECT_FALSE(s->reports.startsWith(QStringLiteral("Connecting")));
    EXPECT_EQ(s->mail.sFTPData, home);

    // A code outside 1 to 12 sends nothing, and still connects when needed.
    for (int code : {0, 13, -1}) {
        s->reports.clear();
        EXPECT_TRUE(s->run(code, QStringLiteral("/")));
        EXPECT_TRUE(s->reports.list.empty());
        EXPECT_TRUE(s->mail.sFTPData.isEmpty());
    }
    auto fresh = Browsing();
    EXPECT_TRUE(fresh->run(13));
    EXPECT_TRUE(fresh->control.Connected());
    EXPECT_TRUE(fresh->reports.has(QStringLiteral("Login is On - 230")));
}

TEST_F(FtpOpsTest, FolderAndFileOperations) {
    const QString dir = FreshFolder(QStringLiteral("ops"));
    WriteFile(OnDisk(dir + QStringLiteral("/data file.bin")), RandomBytes(1234, 1));
    auto s = Browsing();

    ASSERT_TRUE(s->run(3, dir));  // change folder
    EXPECT_FALSE(s->control.AsyncMode);
    ASSERT_TRUE(s->run(12));
    EXPECT_EQ(s->mail.sFTPData, dir);

    ASSERT_TRUE(s->run(5, dir + QStringLiteral("/new #1")));  // make a folder
    EXPECT_TRUE(QFileInfo(OnDisk(dir + QStringLiteral("/new #1"))).isDir());
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("MKD - ")));
    ASSERT_TRUE(s->run(3, QStringLiteral("new #1")));  // relative to the current folder
    ASSERT_TRUE(s->run(12));
    EXPECT_EQ(s->mail.sFTPData, dir + QStringLiteral("/new #1"));
    ASSERT_TRUE(s->run(11));  // to the parent folder
    ASSERT_TRUE(s->run(12));
    EXPECT_EQ(s->mail.sFTPData, dir);

    s->reports.clear();
    ASSERT_TRUE(s->run(10, dir + QStringLiteral("/data file.bin")));  // size: reported, not kept
    EXPECT_TRUE(s->reports.has(QStringLiteral("SIZE - 1234")));
    EXPECT_TRUE(s->mail.sFTPData.isEmpty());

    // Rename: the old name from the remote argument, the new one from the local argument.
    ASSERT_TRUE(s->run(7, dir + QStringLiteral("/data file.bin"), dir + QStringLiteral("/new #1/renamed.bin")));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/data file.bin"))));
    EXPECT_EQ(QFileInfo(OnDisk(dir + QStringLiteral("/new #1/renamed.bin"))).size(), 1234);

    ASSERT_TRUE(s->run(4, dir + QStringLiteral("/new #1/renamed.bin")));  // delete
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/new #1/renamed.bin"))));
    ASSERT_TRUE(s->run(9, dir + QStringLiteral("/new #1")));  // remove the folder
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/new #1"))));

    // An empty remote argument works on the previous remote name.
    ASSERT_TRUE(s->run(5, dir + QStringLiteral("/again")));
    ASSERT_TRUE(s->run(9));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/again"))));
    EXPECT_EQ(s->control.RemoteFile, dir + QStringLiteral("/again"));

    EXPECT_FALSE(s->reports.startsWith(QStringLiteral("Error: ")));
    EXPECT_FALSE(s->reports.startsWith(QStringLiteral("In Error: ")));
    EXPECT_EQ(s->reports.completions(), 0);
    EXPECT_TRUE(s->control.Connected());
}

TEST_F(FtpOpsTest, ListingsArriveWholeInTheData) {
    const QString dir = FreshFolder(QStringLiteral("many"));
    for (int i = 0; i < 2000; ++i)
        WriteFile(OnDisk(dir) + QStringLiteral("/entry %1 #x.txt").arg(i, 4, 10, QLatin1Char('0')), "x");
    auto s = Browsing();
    ASSERT_TRUE(s->run(6, dir));
    EXPECT_FALSE(s->control.AsyncMode);
    const QString listing = s->mail.sFTPData;
    const QStringList lines = listing.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2001);  // every line ends with CR LF
    const auto parsed = ParseListing(listing);
    ASSERT_EQ(parsed.size(), 2000u);
    EXPECT_EQ(parsed.front().name, QStringLiteral("entry 0000 #x.txt"));
    EXPECT_EQ(parsed.back().name, QStringLiteral("entry 1999 #x.txt"));

    // The next call clears the data; an empty remote argument lists the previous folder again.
    ASSERT_TRUE(s->run(11));
    EXPECT_TRUE(s->mail.sFTPData.isEmpty());
    ASSERT_TRUE(s->run(6));
    EXPECT_EQ(s->mail.sFTPData, listing);

    // "/" lists the current folder (an empty argument), not the root.
    WriteFile(OnDisk(QStringLiteral("/at root.txt")), "r");
    ASSERT_TRUE(s->run(3, dir));
    ASSERT_TRUE(s->run(6, QStringLiteral("/")));
    EXPECT_EQ(s->mail.sFTPData, listing);
    ASSERT_TRUE(s->run(3, QStringLiteral("/")));
    ASSERT_TRUE(s->run(6, QStringLiteral("/")));
    EXPECT_TRUE(s->mail.sFTPData.contains(QStringLiteral(" at root.txt\r\n")));

    // A folder that is not there: refused, the refusal reported, no data.
    s->reports.clear();
    EXPECT_FALSE(s->run(6, dir + QStringLiteral("/missing")));
    EXPECT_TRUE(s->mail.sFTPData.isEmpty());
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("In Error: ")));
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("Error: ")));
}

TEST_F(FtpOpsTest, TreeBuiltFromRealListings) {
    const QString top = FreshFolder(QStringLiteral("tree"));
    const QString deep = top + QStringLiteral("/a b/c #d/e");
    QDir().mkpath(OnDisk(deep));
    WriteFile(OnDisk(top + QStringLiteral("/README")), "upper");
    WriteFile(OnDisk(top + QStringLiteral("/readme")), "lower case");
    WriteFile(OnDisk(top + QStringLiteral("/a b/mid.txt")), "mid");
    WriteFile(OnDisk(deep + QStringLiteral("/deep file.txt")), "deep content");

    // As the main window does: list a folder, add its entries to the folder's
    // entry found from the root by its key, then list each subfolder.
    auto s = Browsing();
    auto root = std::make_shared<cFile>();
    root->Name = root->Key = top;
    root->FileType = 2;
    root->SEPERATOR = QStringLiteral("/");
    std::vector<QString> folders{top};
    while (!folders.empty()) {
        const QString key = folders.back();
        folders.pop_back();
        ASSERT_TRUE(s->run(6, key));
        std::shared_ptr<cFile> folder = key == root->Key ? root : root->Item(key);
        ASSERT_NE(folder, nullptr) << key.toStdString();
        ASSERT_EQ(folder->Key, key);
        folder->Tag = QStringLiteral("YES");
        for (const ListingLine& l : ParseListing(s->mail.sFTPData)) {
            QString childKey = folder->Key.endsWith(root->SEPERATOR) ? folder->Key + l.name
                                                                     : folder->Key + root->SEPERATOR + l.name;
            std::int32_t index = 0;
            auto child = folder->Add(l.name, l.permissions.startsWith(QLatin1Char('d')) ? 2 : 1, childKey, index);
            child->Permissions = l.permissions;
            child->Owner = l.owner;
            child->Group = l.group;
            child->Size = static_cast<std::int32_t>(l.size);
            child->Tag = QStringLiteral("NO");
            if (child->FileType == 2) folders.push_back(childKey);
        }
    }

    auto file = root->Item(deep + QStringLiteral("/deep file.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Name, QStringLiteral("deep file.txt"));
    EXPECT_EQ(file->FileType, 1);
    EXPECT_EQ(file->Size, 12);
    EXPECT_TRUE(file->Permissions.startsWith(QLatin1Char('-')));
    // Up through its parents to the root.
    QStringList up;
    for (auto p = file->Parent.lock(); p; p = p->Parent.lock()) up << p->Name;
    EXPECT_EQ(up, (QStringList{QStringLiteral("e"), QStringLiteral("c #d"), QStringLiteral("a b"), top}));
    EXPECT_EQ(root->Item(deep)->Tag, QStringLiteral("YES"));
    EXPECT_EQ(root->Item(top + QStringLiteral("/a b/mid.txt"))->Size, 3);
    // Two names that differ in case only are two entries.
    EXPECT_EQ(root->Item(top + QStringLiteral("/README"))->Size, 5);
    EXPECT_EQ(root->Item(top + QStringLiteral("/readme"))->Size, 10);
    // A file its folder does not hold: the folder's entry.
    EXPECT_EQ(root->Item(deep + QStringLiteral("/not there.txt"))->Name, QStringLiteral("e"));
}

TEST_F(FtpOpsTest, TransfersKeepEveryByteAndEndWithOneCompletion) {
    const QString dir = FreshFolder(QStringLiteral("xfer"));
    struct Case {
        const char* name;
        qsizetype size;
    } cases[] = {{"empty.bin", 0}, {"one byte.bin", 1}, {"five #mega.bin", 5 * 1024 * 1024}};
    for (bool transferWindow : {true, false}) {
        auto s = transferWindow ? Transfer() : Browsing();
        const QString caption = s->mail.sBytesTransferredCaption;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (transferWindow ? " (transfer window)" : " (main window)"));
            const QString name = QString::fromLatin1(c.name);
            const QByteArray bytes = RandomBytes(c.size, static_cast<quint32>(c.size) + transferWindow);
            const QString up = localFile(QStringLiteral("up-") + name);
            const QString down = localFile(QStringLiteral("down-") + name);
            QFile::remove(down);
            WriteFile(up, bytes);
            const QString remote = dir + QLatin1Char('/') + name;

            s->reports.clear();
            ASSERT_TRUE(s->run(1, remote, up));
            ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }));
            ExpectOneTransfer(s->reports, caption, c.size);
            s->reports.expectEnded(true);
            EXPECT_EQ(ReadFile(OnDisk(remote)), bytes);
            EXPECT_EQ(QFileInfo(OnDisk(remote)).size(), c.size);

            s->reports.clear();
            ASSERT_TRUE(s->run(2, remote, down));
            ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }));
            ExpectOneTransfer(s->reports, caption, c.size);
            s->reports.expectEnded(true);
            EXPECT_TRUE(QFileInfo::exists(down));
            EXPECT_EQ(ReadFile(down), bytes);

            // Nothing more comes after the completion.
            const size_t seen = s->reports.list.size();
            QCoreApplication::processEvents();
            EXPECT_EQ(s->reports.list.size(), seen);
            EXPECT_FALSE(s->reports.startsWith(QStringLiteral("Error: ")));
        }
        EXPECT_TRUE(s->run(8));
        EXPECT_FALSE(s->control.Connected());
    }
}

TEST_F(FtpOpsTest, CloseStopsARunningTransfer) {
    const QString dir = FreshFolder(QStringLiteral("abort"));
    const qsizetype size = 64 * 1024 * 1024;
    ASSERT_TRUE(testsupport::MakeFtpFile(dir + QStringLiteral("/big.bin"), size));
    auto s = Transfer();
    ASSERT_TRUE(s->run(2, dir + QStringLiteral("/big.bin"), localFile(QStringLiteral("big.bin"))));
    EXPECT_TRUE(s->control.AsyncMode);
    // One event at a time, so that the close comes right after the first progress report.
    for (int i = 0; i < 100000 && s->reports.progress(QString()).empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_FALSE(s->reports.progress(QString()).empty());
    ASSERT_EQ(s->reports.completions(), 0);

    const int asked = dialUp->asked;
    ASSERT_TRUE(s->run(8, QString(), QString(), true));
    EXPECT_EQ(s->reports.completions(), 1);  // the end came before the close returned
    EXPECT_LT(s->reports.progress(QString()).back().bytes, size);
    // Stopped: a failure, ended once, the completion at 0 %.
    ASSERT_EQ(s->reports.ended.size(), 1u);
    EXPECT_FALSE(s->reports.ended[0].ok);
    EXPECT_EQ(s->reports.progress(QString()).back().percent, 0);
    EXPECT_FALSE(s->control.Connected());
    EXPECT_EQ(dialUp->asked, asked);  // closing never dials
    const size_t seen = s->reports.list.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(s->reports.list.size(), seen);

    // The next transfer opens a new session and runs to its end (the same names again).
    s->reports.clear();
    ASSERT_TRUE(s->run(2));
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("Connecting '")));
    ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }, std::chrono::seconds(60)));
    ExpectOneTransfer(s->reports, QString(), size);
    EXPECT_EQ(QFileInfo(localFile(QStringLiteral("big.bin"))).size(), size);

    // A close with no transfer in progress ends the session politely.
    s->reports.clear();
    ASSERT_TRUE(s->run(8));
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("QUIT - ")));
    EXPECT_FALSE(s->control.Connected());
    EXPECT_FALSE(s->control.AsyncMode);
}

TEST_F(FtpOpsTest, CloseOnAFreshInstanceOpensNoConnection) {
    auto s = Transfer();
    EXPECT_TRUE(s->run(8, QStringLiteral("/some/file"), localFile(QStringLiteral("x"))));
    EXPECT_EQ(dialUp->asked, 0);
    EXPECT_TRUE(s->reports.list.empty());
    EXPECT_FALSE(s->control.Connected());
    EXPECT_FALSE(s->control.AsyncMode);
    EXPECT_EQ(s->control.RemoteFile, QStringLiteral("/some/file"));

    // Without a bound control nothing is issued.
    cMail unbound;
    EXPECT_FALSE(unbound.FTPTransfer(6, QStringLiteral("/"), QString()));
    EXPECT_FALSE(unbound.FTPTransfer(8, QString(), QString()));
}

TEST_F(FtpOpsTest, TwoSessionsSideBySide) {
    const QString dir = FreshFolder(QStringLiteral("two"));
    const QByteArray down = RandomBytes(16 * 1024 * 1024, 3);
    const QByteArray up = RandomBytes(8 * 1024 * 1024, 4);
    WriteFile(OnDisk(dir + QStringLiteral("/down.bin")), down);
    WriteFile(localFile(QStringLiteral("up.bin")), up);

    auto browse = Browsing();
    auto transfer = Transfer();
    ASSERT_TRUE(browse->run(3, dir));
    ASSERT_TRUE(transfer->run(2, dir + QStringLiteral("/down.bin"), localFile(QStringLiteral("down.bin"))));
    // The main window browses while the transfer window's session downloads.
    ASSERT_TRUE(browse->run(5, QStringLiteral("made meanwhile")));
    ASSERT_TRUE(browse->run(6, QStringLiteral("/")));
    EXPECT_TRUE(browse->mail.sFTPData.contains(QStringLiteral(" made meanwhile\r\n")));
    ASSERT_TRUE(WaitFor([&] { return transfer->reports.completions() > 0; }, std::chrono::seconds(60)));
    ExpectOneTransfer(transfer->reports, QString(), down.size());
    EXPECT_EQ(ReadFile(localFile(QStringLiteral("down.bin"))), down);

    // Both transfer at once.
    browse->reports.clear();
    transfer->reports.clear();
    ASSERT_TRUE(transfer->run(1, dir + QStringLiteral("/up.bin"), localFile(QStringLiteral("up.bin"))));
    ASSERT_TRUE(browse->run(2, QStringLiteral("down.bin"), localFile(QStringLiteral("down again.bin"))));
    ASSERT_TRUE(WaitFor([&] { return transfer->reports.completions() > 0 && browse->reports.completions() > 0; },
                        std::chrono::seconds(60)));
    ExpectOneTransfer(transfer->reports, QString(), up.size());
    ExpectOneTransfer(browse->reports, QStringLiteral("Bytes Reansfered: "), down.size());
    EXPECT_EQ(ReadFile(OnDisk(dir + QStringLiteral("/up.bin"))), up);
    EXPECT_EQ(ReadFile(localFile(QStringLiteral("down again.bin"))), down);

    // Each keeps its own folder; closing one leaves the other open.
    ASSERT_TRUE(transfer->run(12));
    EXPECT_EQ(transfer->mail.sFTPData, QStringLiteral("/"));
    ASSERT_TRUE(browse->run(12));
    EXPECT_EQ(browse->mail.sFTPData, dir);
    ASSERT_TRUE(transfer->run(8));
    EXPECT_FALSE(transfer->control.Connected());
    EXPECT_TRUE(browse->control.Connected());
    browse->reports.clear();
    ASSERT_TRUE(browse->run(6, QStringLiteral("/")));
    EXPECT_TRUE(browse->mail.sFTPData.contains(QStringLiteral(" up.bin\r\n")));
    EXPECT_FALSE(browse->reports.startsWith(QStringLiteral("Connecting")));
}

TEST_F(FtpOpsTest, FailuresArriveAsReports) {
    const QString dir = FreshFolder(QStringLiteral("failures"));
    WriteFile(OnDisk(dir + QStringLiteral("/victim")), "keep");

    // A wrong password: not issued; the control's errors are reported, the password never.
    {
        mMail::FTPPassword = QStringLiteral("wrong-Secret-1");
        auto s = Browsing();
        EXPECT_FALSE(s->run(6, dir));
        EXPECT_FALSE(s->control.Connected());
        EXPECT_TRUE(s->reports.startsWith(QStringLiteral("In Error: ")));
        EXPECT_TRUE(s->reports.startsWith(QStringLiteral("Error: ")));
        EXPECT_FALSE(s->reports.startsWith(QStringLiteral("Login is On")));
        EXPECT_FALSE(s->reports.mentions(QStringLiteral("wrong-Secret-1")));
        EXPECT_TRUE(s->mail.sFTPData.isEmpty());
        mMail::FTPPassword = kPassword;
    }
    // No connection from the dial-up component: not issued, nothing reported.
    {
        dialUp->online = false;
        const int asked = dialUp->asked;
        auto s = Browsing();
        EXPECT_FALSE(s->run(6, dir));
        EXPECT_TRUE(s->reports.list.empty());
        EXPECT_FALSE(s->control.Connected());
        EXPECT_EQ(dialUp->asked, asked + 1);
        dialUp->online = true;
    }

    auto s = Transfer();
    ASSERT_TRUE(s->run(3, dir));

    // What the server refuses: False, and its refusal reported; the same
    // commands accepted: True.
    WriteFile(OnDisk(dir + QStringLiteral("/there.txt")), "x");
    struct Sync {
        int code;
        const char* refused;   // remote argument the server refuses
        const char* accepted;  // and one it carries out
        const char* local;     // new name for a rename
    } syncs[] = {
        {3, "/gone", "", ""},
        {4, "/gone", "/there.txt", ""},
        {5, "/gone/deeper", "/made", ""},
        {6, "/gone", "", ""},
        {7, "/gone", "/made", "/made2"},
        {9, "/gone", "/made2", ""},
        {10, "/gone", "/victim", ""},
    };
    for (const Sync& c : syncs) {
        SCOPED_TRACE(c.code);
        s->reports.clear();
        const QString local = *c.local ? dir + QString::fromLatin1(c.local) : QString();
        EXPECT_FALSE(s->run(c.code, dir + QString::fromLatin1(c.refused), local));
        EXPECT_TRUE(s->reports.startsWith(QStringLiteral("In Error: ")));
        EXPECT_TRUE(s->mail.sFTPData.isEmpty());
        s->reports.clear();
        EXPECT_TRUE(s->run(c.code, dir + QString::fromLatin1(c.accepted), local));
        EXPECT_FALSE(s->reports.startsWith(QStringLiteral("In Error: ")));
    }
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/there.txt"))));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/made2"))));
    ASSERT_TRUE(s->run(3, dir));
    EXPECT_TRUE(s->run(11));
    EXPECT_TRUE(s->run(12));
    ASSERT_TRUE(s->run(3, dir));

    // A download the server refuses ends once, leaving the local file as it was.
    WriteFile(localFile(QStringLiteral("keep.txt")), "old content");
    s->reports.clear();
    ASSERT_TRUE(s->run(2, dir + QStringLiteral("/gone.bin"), localFile(QStringLiteral("keep.txt"))));
    ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }));
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("In Error: ")));
    s->reports.expectEnded(false);
    EXPECT_EQ(ReadFile(localFile(QStringLiteral("keep.txt"))), QByteArray("old content"));

    // A download into a folder that does not exist fails, never at 100 %.
    s->reports.clear();
    WriteFile(OnDisk(dir + QStringLiteral("/five.bin")), "12345");
    ASSERT_TRUE(s->run(2, dir + QStringLiteral("/five.bin"), localFile(QStringLiteral("no folder/five.bin"))));
    ASSERT_TRUE(WaitFor([&] { return s->reports.completions() > 0; }));
    s->reports.expectEnded(false);

    // An upload whose local file cannot be read is refused at once, and still ends once.
    s->reports.clear();
    EXPECT_TRUE(s->run(1, dir + QStringLiteral("/x.bin"), localFile(QStringLiteral("no such file"))));
    EXPECT_TRUE(s->reports.startsWith(QStringLiteral("Error: ")));
    s->reports.expectEnded(false);
    ASSERT_EQ(s->reports.completions(), 1);
    EXPECT_EQ(s->reports.list.back().text, QStringLiteral("0 / 0"));
    EXPECT_EQ(s->reports.list.back().percent, 0);
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/x.bin"))));
    EXPECT_TRUE(s->control.Connected());
}

TEST_F(FtpOpsTest, NamesWithLineBreaksOrNulNeverReachTheServer) {
    const QString dir = FreshFolder(QStringLiteral("inject"));
    const QString victim = dir + QStringLiteral("/victim");
    WriteFile(OnDisk(victim), "keep");
    WriteFile(localFile(QStringLiteral("up.bin")), "data");
    auto s = Transfer();
    ASSERT_TRUE(s->run(3, dir));
    const QString bad[] = {
        QStringLiteral("x\r\nDELE ") + victim,
        QStringLiteral("x\nDELE ") + victim,
        QStringLiteral("x\rDELE ") + victim,
        QStringLiteral("x") + QChar(0) + QStringLiteral("y"),
    };
    for (const QString& name : bad) {
        struct Call {
            int code;
            QString remote, local;
        } calls[] = {
            {3, name, {}}, {4, name, {}}, {5, name, {}}, {6, name, {}}, {9, name, {}}, {10, name, {}},
            {7, name, QStringLiteral("new")}, {7, victim, name},
            {1, name, localFile(QStringLiteral("up.bin"))},
            {2, name, localFile(QStringLiteral("down.bin"))},
        };
        for (const Call& c : calls) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " " << c.remote.toStdString() << " -> "
                                            << c.local.toStdString());
            s->reports.clear();
            // Transfers are issued and end as a failure; other commands are refused at once.
            EXPECT_EQ(s->run(c.code, c.remote, c.local), c.code == 1 || c.code == 2);
            ASSERT_FALSE(s->reports.list.empty());
            EXPECT_TRUE(s->reports.list[0].text.startsWith(QStringLiteral("Error: ")));
            // Nothing reached the server: no reply was reported.
            for (const Report& r : s->reports.list)
                EXPECT_TRUE(r.text.startsWith(QStringLiteral("Error: ")) || r.complete) << r.text.toStdString();
            // A refused transfer still ends once.
            EXPECT_EQ(s->reports.completions(), c.code == 1 || c.code == 2 ? 1 : 0);
        }
    }
    EXPECT_EQ(ReadFile(OnDisk(victim)), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(localFile(QStringLiteral("down.bin"))));
    EXPECT_TRUE(s->control.Connected());

    // The same for the account's log-in texts: nothing is issued.
    for (QString* field : {&mMail::FTPUserName, &mMail::FTPPassword, &mMail::FTPInitFolder}) {
        const QString kept = *field;
        *field = QStringLiteral("x\r\nDELE ") + victim;
        auto other = Browsing();
        EXPECT_FALSE(other->run(6, dir));
        EXPECT_TRUE(other->reports.startsWith(QStringLiteral("Error: ")));
        EXPECT_FALSE(other->reports.mentions(QStringLiteral("DELE")));
        *field = kept;
    }
    EXPECT_EQ(ReadFile(OnDisk(victim)), QByteArray("keep"));
}
