// The "Files Transfer" window against a real FTP server: downloads and
// uploads compared byte for byte, files kept before being replaced, names
// that would leave the folder, failures named at the end, Skip, Cancel and
// the close box.

#include "FtpWindowFixture.h"
#include "ListView.h"
#include "MailboxHelpers.h"
#include "MsgBox.h"
#include "TestSupport.h"
#include "cMail.h"
#include "fFTPTransfer.h"
#include "fMail.h"
#include "DialUpConnection.h"
#include "mMail.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>

using namespace ftpwindowstest;
using testsupport::FtpOnDisk;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

// A list whose selected rows are the queue: (key, text) each.
void Fill(ListView& list, const std::vector<std::pair<QString, QString>>& rows) {
    list.SetMultiSelect(true);
    list.AddColumn(s("NAME"), s("Name"));
    for (const auto& [key, text] : rows) list.Add(key, text).SetSelected(true);
}

class FtpTransferWindowTest : public FtpWindowTest {
protected:
    void SetUp() override {
        FtpWindowTest::SetUp();
        previous = SetMsgBoxHandler([this](const QString& prompt, int style, const QString&) {
            boxes << prompt;
            EXPECT_EQ(style, 64);
            return 1;
        });
        ASSERT_TRUE(local.isValid());
    }
    void TearDown() override {
        SetMsgBoxHandler(previous);
        FtpWindowTest::TearDown();
    }

    // Runs one queue to its end; the window is gone afterwards.
    void Run(const std::vector<std::pair<QString, QString>>& rows, const QString& folder, const QString& mode) {
        ListView list;
        Fill(list, rows);
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        w->show();
        w->FillFilesArray(list, folder, mode);
        ASSERT_TRUE(WaitUntilGone(w));
    }

    QStringList LocalNames() const {
        return QDir(local.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    MsgBoxHandler previous;
    QStringList boxes;
    QTemporaryDir local;
};

}  // namespace

TEST_F(FtpTransferWindowTest, DownloadsKeepEveryByteAndOldFiles) {
    const QString dir = testsupport::FreshFtpFolder(s("down"));
    const QByteArray five = testsupport::RandomBytes(5 * 1024 * 1024, 7);
    WriteFile(FtpOnDisk(dir + s("/five.bin")), five);
    WriteFile(FtpOnDisk(dir + s("/empty")), QByteArray());
    WriteFile(FtpOnDisk(dir + s("/x")), "new x");
    WriteFile(local.filePath(s("x")), "old x");
    WriteFile(local.filePath(s("x2")), "the user's own x2");

    // The folder given without a separator still holds the files.
    Run({{dir + s("/five.bin"), s("five.bin")}, {dir + s("/empty"), s("empty")}, {dir + s("/x"), s("x")}},
        local.path(), s("DOWNLOAD"));
    EXPECT_EQ(ReadFile(local.filePath(s("five.bin"))), five);
    EXPECT_TRUE(QFileInfo(local.filePath(s("empty"))).isFile());
    EXPECT_EQ(QFileInfo(local.filePath(s("empty"))).size(), 0);
    EXPECT_EQ(ReadFile(local.filePath(s("x"))), QByteArray("new x"));
    EXPECT_EQ(ReadFile(local.filePath(s("x2"))), QByteArray("the user's own x2"));
    EXPECT_EQ(ReadFile(local.filePath(s("x2_1"))), QByteArray("old x"));
    EXPECT_EQ(LocalNames(), (QStringList{s("empty"), s("five.bin"), s("x"), s("x2"), s("x2_1")}));
    EXPECT_TRUE(boxes.isEmpty());
}

// A long queue of small files: each arrives whole under its name while the
// ones before it are still being written out, the files that fail are named
// in the queue's order, and a second file of the same name, right after the
// first, keeps the first one's copy.
TEST_F(FtpTransferWindowTest, AQueueOfSmallFilesArrivesWholeAndInOrder) {
    const QString dir = testsupport::FreshFtpFolder(s("many"));
    const QString other = testsupport::FreshFtpFolder(s("many2"));
    std::vector<std::pair<QString, QString>> rows;
    std::map<QString, QByteArray> expected;
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i, 2, 10, QLatin1Char('0'));
        const QByteArray bytes = testsupport::RandomBytes(1024 + i, 100 + i);
        WriteFile(FtpOnDisk(dir + s("/") + name), bytes);
        rows.push_back({dir + s("/") + name, name});
        expected[name] = bytes;
        if (i == 20) rows.push_back({dir + s("/gone1.bin"), s("gone1.bin")});
        if (i == 40) rows.push_back({dir + s("/gone2.bin"), s("gone2.bin")});
    }
    WriteFile(FtpOnDisk(other + s("/f59.bin")), "the second f59");
    rows.push_back({other + s("/f59.bin"), s("f59.bin")});

    Run(rows, local.path(), s("DOWNLOAD"));
    expected[s("f59.bin2")] = expected[s("f59.bin")];
    expected[s("f59.bin")] = "the second f59";
    QStringList names;
    for (const auto& [name, bytes] : expected) names << name;
    EXPECT_EQ(LocalNames(), names);
    for (const auto& [name, bytes] : expected) EXPECT_EQ(ReadFile(local.filePath(name)), bytes) << name.toStdString();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], s("These files were not transferred:\n") + dir + s("/gone1.bin\n") + dir + s("/gone2.bin"));
}

TEST_F(FtpTransferWindowTest, FailedFilesAreNamedAndLeaveNothingBehind) {
    const QString dir = testsupport::FreshFtpFolder(s("fail"));
    WriteFile(FtpOnDisk(dir + s("/ok.txt")), "fine");
    WriteFile(FtpOnDisk(dir + s("/evil.txt")), "evil");
    WriteFile(FtpOnDisk(dir + s("/d.txt")), "dir");
    WriteFile(FtpOnDisk(dir + s("/l.txt")), "through the link");
    QDir().mkpath(local.filePath(s("sub")));
    QDir().mkpath(local.filePath(s("d.txt")));  // a folder where the file should go
    WriteFile(local.filePath(s("sub/linked")), "link target");
    ASSERT_TRUE(QFile::link(local.filePath(s("sub/linked")), local.filePath(s("l.txt"))));
    const QString sub = local.filePath(s("sub"));

    Run({{dir + s("/missing.txt"), s("missing.txt")},
         {dir + s("/evil.txt"), s("../../evil.txt")},
         {dir + s("/ok.txt"), s("ok.txt")},
         {dir + s("/d.txt"), s("d.txt")},
         {dir + s("/l.txt"), s("l.txt")}},
        local.path() + s("/"), s("DOWNLOAD"));

    // Names stay inside the folder; the link is replaced, its target untouched.
    EXPECT_EQ(ReadFile(local.filePath(s("ok.txt"))), QByteArray("fine"));
    EXPECT_FALSE(QFileInfo::exists(QDir(local.path()).absoluteFilePath(s("../../evil.txt"))));
    EXPECT_EQ(ReadFile(local.filePath(s("sub/linked"))), QByteArray("link target"));
    EXPECT_FALSE(QFileInfo(local.filePath(s("l.txt"))).isSymLink());
    EXPECT_EQ(ReadFile(local.filePath(s("l.txt"))), QByteArray("through the link"));
    EXPECT_TRUE(QFileInfo(local.filePath(s("d.txt"))).isDir());
    for (const QString& name : LocalNames()) EXPECT_FALSE(name.endsWith(s(".part"))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local.filePath(s("missing.txt"))));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], s("These files were not transferred:\n") + dir + s("/missing.txt\n") + dir + s("/d.txt"));

    // A folder that does not exist: failed and named.
    boxes.clear();
    Run({{dir + s("/ok.txt"), s("ok.txt")}}, local.filePath(s("no such folder")), s("DOWNLOAD"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], s("These files were not transferred:\n") + dir + s("/ok.txt"));
}

// A disk that fills during a download: nothing is left under the file's
// name, the queue ends there, and the one box at the end names every file
// not transferred, the folder and the cause.
TEST_F(FtpTransferWindowTest, FullDiskEndsTheQueueAndSaysWhy) {
    const QString dir = testsupport::FreshFtpFolder(s("full"));
    WriteFile(FtpOnDisk(dir + s("/five.bin")), testsupport::RandomBytes(5 * 1024 * 1024, 11));
    WriteFile(FtpOnDisk(dir + s("/small.txt")), "small");
    {
        testsupport::FileSizeLimit limit(1024 * 1024);
        Run({{dir + s("/five.bin"), s("five.bin")}, {dir + s("/small.txt"), s("small.txt")}}, local.path(),
            s("DOWNLOAD"));
    }
    EXPECT_EQ(LocalNames(), QStringList());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], s("These files were not transferred:\n") + dir + s("/five.bin\n") + dir +
                            s("/small.txt\n\nCould not write to the folder '") + QDir::cleanPath(local.path()) +
                            s("/': File too large"));
}

TEST_F(FtpTransferWindowTest, UploadsToTheRootAndAFolder) {
    const QString dir = testsupport::FreshFtpFolder(s("up"));
    const QByteArray bytes = testsupport::RandomBytes(300000, 3);
    WriteFile(local.filePath(s("u.bin")), bytes);
    QFile::remove(FtpOnDisk(s("/u.bin")));
    Run({{QString(), local.filePath(s("u.bin"))}}, s("/"), s("UPLOAD"));
    EXPECT_EQ(ReadFile(FtpOnDisk(s("/u.bin"))), bytes);
    Run({{QString(), local.filePath(s("u.bin"))}}, dir, s("UPLOAD"));
    EXPECT_EQ(ReadFile(FtpOnDisk(dir + s("/u.bin"))), bytes);
    // A folder given with its "/" names the file after a double "/".
    QFile::remove(FtpOnDisk(dir + s("/u.bin")));
    Run({{QString(), local.filePath(s("u.bin"))}}, dir + s("/"), s("UPLOAD"));
    EXPECT_EQ(ReadFile(FtpOnDisk(dir + s("/u.bin"))), bytes);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FtpTransferWindowTest, QuitCancelAndCloseStopTheQueue) {
    const QString dir = testsupport::FreshFtpFolder(s("stop"));
    for (const char* n : {"a", "b"}) WriteFile(FtpOnDisk(dir + s("/") + s(n)), "data");

    // "Quit After This File" before the start: nothing is transferred.
    {
        ListView list;
        Fill(list, {{dir + s("/a"), s("a")}, {dir + s("/b"), s("b")}});
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        w->chkQuitTrasAfterThisFile->setChecked(true);
        w->FillFilesArray(list, local.path(), s("DOWNLOAD"));
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.isNull();
        }));
        EXPECT_TRUE(LocalNames().isEmpty());
    }
    // Cancel and the close box while a big file arrives: the file is not
    // kept, nothing is named.
    ASSERT_TRUE(testsupport::MakeFtpFile(dir + s("/big"), 512LL * 1024 * 1024));
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        ListView list;
        Fill(list, {{dir + s("/big"), s("big")}, {dir + s("/a"), s("a")}});
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        w->show();
        w->FillFilesArray(list, local.path(), s("DOWNLOAD"));
        ASSERT_TRUE(WaitFor([&] { return w && w->ProgressBarTrans->value() > 0; }));
        if (closeBox)
            w->close();
        else
            QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.isNull();
        }));
        EXPECT_TRUE(LocalNames().isEmpty()) << LocalNames().join(s(",")).toStdString();
        EXPECT_TRUE(boxes.isEmpty());
    }
}

namespace {

// A dial-up component that counts its hang-ups.
class CountingDialUp : public DialUpConnection {
public:
    int hangUps = 0;
    void SetConnected(bool& wanted) override { hangUps += !wanted; }
    bool IsConnected() const override { return true; }
};

// The queue's window over a server that sends about 400,000 bytes a second,
// so that a file is still arriving when the user acts.
class PacedTransferTest : public FtpTransferWindowTest {
protected:
    void SetUp() override {
        FtpTransferWindowTest::SetUp();
        testsupport::FtpServerOptions options;
        options.writeLimit = 400000;
        paced = std::make_unique<testsupport::FtpServer>(user(), password(), options);
        ASSERT_TRUE(paced->ok()) << paced->error().toStdString();
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(paced->port());
    }
    void Put(const QString& name, const QByteArray& bytes) { WriteFile(paced->root() + s("/") + name, bytes); }

    // A window running the queue; the list stays with the test.
    QPointer<fFTPTransfer> Start(ListView& list, const std::vector<std::pair<QString, QString>>& rows) {
        Fill(list, rows);
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        w->show();
        w->FillFilesArray(list, local.path(), s("DOWNLOAD"));
        return w;
    }
    static bool Gone(const QPointer<fFTPTransfer>& w) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }

    std::unique_ptr<testsupport::FtpServer> paced;
};

}  // namespace

TEST_F(PacedTransferTest, SkipAndQuitAfterThisFileDuringAFile) {
    const QByteArray slow = testsupport::RandomBytes(1200000, 5);
    Put(s("slow.bin"), slow);
    Put(s("small.txt"), "small");
    Put(s("later.txt"), "later");

    // Skip while the slow file arrives: it is not kept, the next one comes.
    {
        ListView list;
        QPointer<fFTPTransfer> w = Start(list, {{s("/slow.bin"), s("slow.bin")}, {s("/small.txt"), s("small.txt")}});
        ASSERT_TRUE(WaitFor([&] { return w && w->ProgressBarTrans->value() > 0; }));
        QTest::mouseClick(w->btnSkipFile, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return Gone(w); }, std::chrono::seconds(30)));
        EXPECT_EQ(LocalNames(), QStringList{s("small.txt")});
        EXPECT_EQ(ReadFile(local.filePath(s("small.txt"))), QByteArray("small"));
        EXPECT_TRUE(boxes.isEmpty());  // skipped is not failed
    }
    QFile::remove(local.filePath(s("small.txt")));

    // "Quit After This File" checked during a file: that file completes,
    // the next is not fetched.
    {
        ListView list;
        QPointer<fFTPTransfer> w = Start(list, {{s("/slow.bin"), s("slow.bin")}, {s("/later.txt"), s("later.txt")}});
        ASSERT_TRUE(WaitFor([&] { return w && w->ProgressBarTrans->value() > 0; }));
        QTest::mouseClick(w->chkQuitTrasAfterThisFile, Qt::LeftButton);
        ASSERT_TRUE(w->chkQuitTrasAfterThisFile->isChecked());
        ASSERT_TRUE(WaitFor([&] { return Gone(w); }, std::chrono::seconds(30)));
        EXPECT_EQ(LocalNames(), QStringList{s("slow.bin")});
        EXPECT_EQ(ReadFile(local.filePath(s("slow.bin"))), slow);
        EXPECT_TRUE(boxes.isEmpty());
    }
}

TEST_F(PacedTransferTest, TwoWindowsAtOnceAndAClosedMainWindow) {
    const QByteArray one = testsupport::RandomBytes(1600000, 1), two = testsupport::RandomBytes(1600000, 2);
    Put(s("one.bin"), one);
    Put(s("two.bin"), two);
    // The main window shows the FTP viewer, then closes while both queues run.
    mMail::FTPInitFolder = s("/");
    fMail* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);
    main->FTPViewer();
    ListView firstList, secondList;
    QPointer<fFTPTransfer> first = Start(firstList, {{s("/one.bin"), s("one.bin")}});
    QPointer<fFTPTransfer> second = Start(secondList, {{s("/two.bin"), s("two.bin")}});
    // Both under way at once.
    ASSERT_TRUE(WaitFor([&] {
        return first && second && first->ProgressBarTrans->value() > 0 && second->ProgressBarTrans->value() > 0 &&
               first->ProgressBarTrans->value() < 100 && second->ProgressBarTrans->value() < 100;
    }));
    mainwindowtest::CloseAllMainWindows();
    EXPECT_EQ(fMail::Existing(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Gone(first) && Gone(second); }, std::chrono::seconds(30)));
    EXPECT_EQ(ReadFile(local.filePath(s("one.bin"))), one);
    EXPECT_EQ(ReadFile(local.filePath(s("two.bin"))), two);
    EXPECT_TRUE(boxes.isEmpty());
}

// Every title the window shows while a file arrives from a server that gives
// its final reply a while after the last byte: 100 % and "Trasferred" only
// once a 226 came; a failing reply shows the failure.
TEST_F(FtpTransferWindowTest, TheTitleReachesOneHundredPercentOnlyWithTheFinalReply) {
    const struct {
        const char* finalReply;
        bool succeeds;
        const char* lastTitle;
    } cases[] = {
        {"", true, "100% 'late.bin'  Trasferred"},
        {"451 Local error in processing", false, "'late.bin'  not transferred"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finalReply);
        testsupport::FtpServerOptions options;
        options.finalDelaySeconds = 1.5;
        options.finalReply = s(c.finalReply);
        testsupport::FtpServer late(user(), password(), options);
        ASSERT_TRUE(late.ok()) << late.error().toStdString();
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(late.port());
        const QByteArray bytes = testsupport::RandomBytes(300000, 11);
        WriteFile(late.root() + s("/late.bin"), bytes);
        QFile::remove(local.filePath(s("late.bin")));
        boxes.clear();

        ListView list;
        Fill(list, {{s("/late.bin"), s("late.bin")}});
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        // Every title in order, and where the server's final reply arrived.
        QStringList titles;
        const QString ended = s("<final reply>");
        QObject::connect(w, &QWidget::windowTitleChanged, w, [&](const QString& title) { titles << title; });
        QObject::connect(w->oMail, &cMail::FTPTransferEnded, w, [&](bool, const QString&) { titles << ended; });
        w->show();
        w->FillFilesArray(list, local.path(), s("DOWNLOAD"));
        ASSERT_TRUE(WaitUntilGone(w));

        const qsizetype end = titles.indexOf(ended);
        ASSERT_GE(end, 1) << titles.join(s(" | ")).toStdString();
        // The last byte came before the reply: the window showed it waiting.
        EXPECT_TRUE(titles.at(end - 1).startsWith(s("99% 'late.bin'"))) << titles.join(s(" | ")).toStdString();
        for (qsizetype i = 0; i < end; ++i) EXPECT_FALSE(titles.at(i).startsWith(s("100%"))) << titles.at(i).toStdString();
        EXPECT_EQ(titles.last(), s(c.lastTitle)) << titles.join(s(" | ")).toStdString();
        for (qsizetype i = end + 1; i < titles.size() && !c.succeeds; ++i)
            EXPECT_FALSE(titles.at(i).contains(s("Trasferred"))) << titles.at(i).toStdString();
        EXPECT_EQ(QFileInfo::exists(local.filePath(s("late.bin"))), c.succeeds);
        EXPECT_EQ(boxes.size(), c.succeeds ? 0 : 1);
    }
}

// An upload the server cuts short (it keeps part and refuses the rest with a
// 452, or closes the data connection with a 426), or refuses once every byte
// arrived: the box names the file with the server's reply and says what the
// server holds, as the server tells it when asked afterwards; where it cannot
// tell (SIZE refused, never answered), only that the copy may be incomplete.
// The copy there stays as the server kept it.
TEST_F(FtpTransferWindowTest, AnUploadCutByTheServerIsNamedWithWhatEndedIt) {
    const QString full = s("452 Insufficient storage space in the file system.");
    const QString closed = s("426 Connection closed; transfer aborted.");
    const QString unknown = s("How much of it the server kept is not known: its copy there may be incomplete.");
    const struct {
        const char* what;
        qint64 size;
        qint64 cutAfter;  // -1: every byte is taken, then finalReply
        QString cutReply, finalReply;
        QString sizeReply;
        bool sizeSilent;
        bool cutRemoves;
        QString note;
    } cases[] = {
        {"452 after 256 KiB", 4 << 20, 262144, full, {}, {}, false, false,
         s("The server kept part of it: its copy there has 262,144 of 4,194,304 bytes.")},
        {"426 after 64 KiB", 2 << 20, 65536, closed, {}, {}, false, false,
         s("The server kept part of it: its copy there has 65,536 of 2,097,152 bytes.")},
        {"452 after every byte", 11, -1, {}, full, {}, false, false,
         s("The server kept all of it: its copy there has 11 of 11 bytes.")},
        {"426 after every byte", 11, 11, closed, {}, {}, false, false,
         s("The server kept all of it: its copy there has 11 of 11 bytes.")},
        {"452 after every byte of 4 MiB", 4 << 20, -1, {}, full, {}, false, false,
         s("The server kept all of it: its copy there has 4,194,304 of 4,194,304 bytes.")},
        {"SIZE refused", 4 << 20, 262144, full, {}, s("502 Command not implemented."), false, false, unknown},
        {"SIZE never answered", 4 << 20, 65536, closed, {}, {}, true, false, unknown},
        {"the server removes what it kept", 2 << 20, 65536, closed, {}, {}, false, true,
         s("The server kept none of it: it answers that there is no such file.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::FtpServerOptions options;
        options.cutUploadAfter = c.cutAfter;
        options.cutUploadReply = c.cutReply;
        options.cutUploadRemoves = c.cutRemoves;
        options.finalReply = c.finalReply;
        options.sizeReply = c.sizeReply;
        options.sizeSilent = c.sizeSilent;
        testsupport::FtpServer cutting(user(), password(), options);
        ASSERT_TRUE(cutting.ok()) << cutting.error().toStdString();
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(cutting.port());
        // A server that never answers is given up by the window itself, not
        // by the session's time limit.
        mMail::TimeOutFTP = c.sizeSilent ? 0 : 20;
        const QString file = local.filePath(s("big.bin"));
        const QByteArray bytes = testsupport::RandomBytes(c.size, 5);
        WriteFile(file, bytes);
        boxes.clear();

        Run({{QString(), file}}, s("/"), s("UPLOAD"));

        const QString named = c.cutAfter >= 0 ? c.cutReply : c.finalReply;
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].toStdString(),
                  (s("These files were not transferred:\n") + file + s(": ") + named + s("\n    ") + c.note).toStdString());
        // What the server kept: the first bytes, or nothing at all.
        const QString kept = cutting.root() + s("/big.bin");
        if (c.cutRemoves) {
            EXPECT_FALSE(QFileInfo::exists(kept));
        } else {
            EXPECT_EQ(ReadFile(kept), bytes.left(c.cutAfter >= 0 ? c.cutAfter : c.size));
        }
    }
    mMail::TimeOutFTP = 20;
}

// Skip or Cancel while the server is being asked about a cut upload's copy:
// the question stops, Skip goes on with the next file and Cancel ends the
// queue, and the box says the copy may be incomplete.
TEST_F(FtpTransferWindowTest, SkipOrCancelStopTheQuestionAboutACutUpload) {
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "Skip" : "Cancel");
        testsupport::FtpServerOptions options;
        options.cutUploadAfter = 65536;
        options.sizeSilent = true;
        testsupport::FtpServer cutting(user(), password(), options);
        ASSERT_TRUE(cutting.ok()) << cutting.error().toStdString();
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(cutting.port());
        mMail::TimeOutFTP = 0;
        const QString big = local.filePath(s("big.bin")), small = local.filePath(s("small.txt"));
        WriteFile(big, testsupport::RandomBytes(1 << 20, 9));
        WriteFile(small, "small");
        boxes.clear();

        ListView list;
        Fill(list, {{QString(), big}, {QString(), small}});
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        w->show();
        w->FillFilesArray(list, s("/"), s("UPLOAD"));
        // The question waits inside the window: the click comes from a timer,
        // once the server heard it.
        bool clicked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clicked || w.isNull() || !cutting.log().contains("<- SIZE ")) return;
            clicked = true;
            QTest::mouseClick(skip ? w->btnSkipFile : w->btnCancel, Qt::LeftButton);
        });
        poll.start(20);
        ASSERT_TRUE(WaitUntilGone(w));
        EXPECT_TRUE(clicked);

        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].toStdString(), (s("These files were not transferred:\n") + big +
                                           s(": 426 Connection closed; transfer aborted.\n    How much of it the "
                                             "server kept is not known: its copy there may be incomplete."))
                                              .toStdString());
        EXPECT_EQ(QFileInfo(cutting.root() + s("/big.bin")).size(), 65536);
        EXPECT_EQ(QFileInfo::exists(cutting.root() + s("/small.txt")), skip);
        if (skip) EXPECT_EQ(ReadFile(cutting.root() + s("/small.txt")), QByteArray("small"));
    }
    mMail::TimeOutFTP = 20;
}

// The server's reply that ends an upload, in UTF-8, of two lines, with an
// escape sequence in it: the box reads it as UTF-8, keeps both lines and
// shows the escape as a blank.
TEST_F(FtpTransferWindowTest, TheServersReplyIsShownReadably) {
    testsupport::FtpServerOptions options;
    options.finalReply = s("452-Speicher voll: Gr\u00f6\u00dfe \x1b[31m\u00fcberschritten\r\n452 \u65e5\u672c");
    testsupport::FtpServer refusing(user(), password(), options);
    ASSERT_TRUE(refusing.ok()) << refusing.error().toStdString();
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(refusing.port());
    const QString file = local.filePath(s("small.bin"));
    WriteFile(file, "eleven byte");

    Run({{QString(), file}}, s("/"), s("UPLOAD"));

    ASSERT_EQ(boxes.size(), 1);
    const QString reply = s("452 Speicher voll: Gr\u00f6\u00dfe  [31m\u00fcberschritten\r\n\u65e5\u672c");
    EXPECT_TRUE(boxes[0].startsWith(s("These files were not transferred:\n") + file + s(": ") + reply))
        << boxes[0].toStdString();
}

TEST_F(FtpTransferWindowTest, TheMainWindowListsAgainUnlessTheLineWasHungUp) {
    const QString dir = testsupport::FreshFtpFolder(s("again"));
    WriteFile(local.filePath(s("new.txt")), "new");
    auto dial = std::make_unique<CountingDialUp>();
    CountingDialUp* counting = dial.get();
    mMail::gDialUp = std::move(dial);
    mMail::FTPInitFolder = dir;
    fMail* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);
    main->FTPViewer();
    main->FTPViewRefresh(QString());
    ASSERT_EQ(main->ListViewFiles->Count(), 0);

    // "Disconnect Internet": the line is hung up and the viewer left as it is.
    {
        ListView list;
        Fill(list, {{QString(), local.filePath(s("new.txt"))}});
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        w->chkDisconnectInternet->setChecked(true);
        w->FillFilesArray(list, dir, s("UPLOAD"));
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.isNull();
        }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(counting->hangUps, 1);
        EXPECT_EQ(main->ListViewFiles->Count(), 0);
    }
    // Without it the viewer lists its folder again, showing the new file.
    Run({{QString(), local.filePath(s("new.txt"))}}, dir, s("UPLOAD"));
    ASSERT_TRUE(WaitFor([&] { return main->ListViewFiles->Count() == 1; }));
    EXPECT_EQ(main->ListViewFiles->Item(1).Text(), s("new.txt"));
    EXPECT_EQ(counting->hangUps, 1);

    // An empty selection: nothing sent, nothing named, no listing asked.
    const QByteArray logBefore = testsupport::FtpSuiteServer().log();
    ListView none;
    Fill(none, {{QString(), local.filePath(s("new.txt"))}});
    none.SelectAll(false);
    QPointer<fFTPTransfer> w = new fFTPTransfer;
    w->FillFilesArray(none, dir, s("UPLOAD"));
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(testsupport::FtpSuiteServer().log().count("LIST"), logBefore.count("LIST"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FtpTransferWindowTest, NamesThatWouldLeaveTheFolderStayInside) {
    const QString dir = testsupport::FreshFtpFolder(s("names"));
    WriteFile(FtpOnDisk(dir + s("/file")), "content");
    WriteFile(FtpOnDisk(dir + s("/other")), "other");
    QDir().mkpath(local.filePath(s("in")));
    const QString folder = local.filePath(s("in"));
    const QStringList before = QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Run({{dir + s("/file"), s("a/b")}, {dir + s("/other"), s("..")}}, folder, s("DOWNLOAD"));
    // Each lands inside the folder as one name; the folder's parent is unchanged.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{s("_"), s("a_b")}));
    EXPECT_EQ(ReadFile(folder + s("/a_b")), QByteArray("content"));
    EXPECT_EQ(ReadFile(folder + s("/_")), QByteArray("other"));
    EXPECT_EQ(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FtpTransferWindowTest, ShowsBothSidesOfTheQueue) {
    ListView none;
    QPointer<fFTPTransfer> w = new fFTPTransfer;
    ASSERT_FALSE(w->ImageFrom->pixmap().isNull());
    ASSERT_FALSE(w->ImageTo->pixmap().isNull());
    const QImage server = w->ImageFrom->pixmap().toImage();
    EXPECT_NE(server, w->ImageTo->pixmap().toImage());
    // Uploads: the server is the target. (An empty queue ends at once.)
    w->FillFilesArray(none, s("/"), s("UPLOAD"));
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->ImageTo->pixmap().toImage(), server);
    EXPECT_NE(w->ImageFrom->pixmap().toImage(), server);
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
}
