// The preview's attachment list: its columns and sorting, its status texts
// and menu, and saving the selected attachments into a folder the user picks.
// The messages come from the engine's MIME builder.

#include "MainWindowFixture.h"

#include "AtomicFile.h"
#include "FolderPicker.h"
#include "ListView.h"
#include "MailboxHelpers.h"
#include "MimeMessage.h"
#include "Screenshots.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "WindowDriver.h"
#include "mMailStore.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <csignal>
#include <optional>

using namespace mainwindowtest;
using A = fMailTestAccess;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

constexpr char kShowVar[] = "ORV_ATTACHMENTS_SHOW";

const QString kQuestion = s("The file allready exist.\rWould you like to overwrite the file ?");

struct Attachment {
    QString name;
    QByteArray bytes;
};

class AttachmentsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        mMail::MailUserName = s("bob");
        UtilsMdl::gSilent = false;
        oldPicker = FolderPicker::Set([this](const QString& def, const QString& caption, const QString& title, int, int) {
            ++pickerCalls;
            EXPECT_EQ(def, QString());
            EXPECT_EQ(caption, s("Choose Folder"));
            EXPECT_EQ(title, s("Folder for Attachments Files"));
            if (whilePicking) whilePicking();
            return pickedFolder;
        });
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        list = w->ListViewMessages;
        files = w->ListViewAttachments;
        pickedFolder = target.path() + s("/");
    }
    void TearDown() override {
        FolderPicker::Set(oldPicker);
        MainWindowTest::TearDown();
    }

    // A stored Inbox message with these attachments, built as the message
    // window builds one; its row is listed. Returns the content path.
    QString storedMessage(int number, const QString& subject, const std::vector<Attachment>& attachments) {
        const QString header = mMail::InboxFolder + s("INBX_H_bob_0201202410000%1_%1.822").arg(number);
        EXPECT_TRUE(mMail::EMailInboxHeaderWrite(
            header,
            s("From: ann@x.test\r\nTo: bob@x.test\r\nSubject: %1\r\nDate: Tue, 02 Jan 2024 10:00:0%2 +0000\r\n"
              "Content-Type: multipart/mixed\r\n").arg(subject).arg(number),
            1000));
        const QString content = mMail::EMailHeaderFileName(header, 2);
        QDir(sources.path()).mkdir(QString::number(number));
        MimeMessage builder;
        builder.SetFrom(s("ann@x.test"));
        builder.ToList().Add(s("bob@x.test"));
        builder.SetSubject(subject);
        builder.SubParts().Add().SetContentData(s("Body of ") + subject);
        for (const Attachment& a : attachments) {
            const QString path = sources.path() + s("/%1/").arg(number) + a.name;
            testsupport::WriteFile(path, a.bytes);
            builder.SubParts().Add().SetContentFile(path);
        }
        EXPECT_TRUE(builder.Encode(content));
        return content;
    }
    void listInbox() { w->EMailFolderView(s("INBOX")); }
    // Clicks the message's row and waits for its preview.
    void preview(const QString& content, Qt::KeyboardModifiers mods = {}) {
        const ListItem row = list->Find(content);
        ASSERT_TRUE(row.IsValid());
        ASSERT_TRUE(testsupport::ClickListRow(*list, row.Index(), mods));
        ASSERT_TRUE(testsupport::WaitFor([&] { return !w->TimerSpeedShow->isActive() && A::MailState(*w) == 0; }));
    }
    // Selects the attachment rows with these names, as Ctrl+clicks.
    void selectFiles(const QStringList& names) {
        files->SelectAll(false);
        for (int i = 1; i <= files->Count(); ++i)
            if (names.contains(files->Item(i).Text()))
                ASSERT_TRUE(testsupport::ClickListRow(*files, i, Qt::ControlModifier));
    }
    // "Save Attachments" from the attachment list's right-click menu.
    void saveFromMenu() {
        PopupPicker menu;
        menu.pick(s("mnuRCMessageSaveAttachments"));
        ASSERT_TRUE(testsupport::RightClickListRow(*files, 1));
        ASSERT_EQ(menu.shown(), 1);
    }
    QString saved(const QString& name) const { return target.path() + s("/") + name; }
    QString extracted(const QString& name) const { return mMail::AttachmentsFolder + name; }
    QStringList targetEntries() const {
        return QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QByteArray errorLog() const { return testsupport::ReadFile(folder().file(s("Errors.Txt"))); }

    fMail* w = nullptr;
    ListView* list = nullptr;
    ListView* files = nullptr;
    QTemporaryDir sources, target;
    FolderPicker::Function oldPicker;
    QString pickedFolder;
    int pickerCalls = 0;
    std::function<void()> whilePicking;
    testsupport::MsgBoxRecorder boxes;
};

const std::vector<Attachment> kThree = {
    {s("a.txt"), "plain text\r\n"},
    {s("with blanks.pdf"), "%PDF-1.4\n%%EOF\n"},
    {s("naïve ü.bin"), QByteArray("\x00\x01\xff binary", 10)},
};

// The selected files move into the folder picked; a name already there asks
// each time: No keeps the old file and the attachment, Yes replaces, Cancel
// ends the saving.
TEST_F(AttachmentsTest, SavesTheSelectionAndAsksBeforeReplacingAnyFile) {
    const QString content = storedMessage(1, s("three"), kThree);
    listInbox();
    preview(content);
    ASSERT_EQ(files->Count(), 3);
    EXPECT_EQ(files->Item(1).Text(), s("a.txt"));
    EXPECT_EQ(files->Item(3).Text(), s("naïve ü.bin"));

    testsupport::WriteFile(saved(s("with blanks.pdf")), "old");
    selectFiles({s("a.txt"), s("with blanks.pdf"), s("naïve ü.bin")});
    boxes.answerWith({7});
    saveFromMenu();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, kQuestion);
    EXPECT_EQ(boxes.shown()[0].style, 35);  // Yes, No, Cancel; a question
    EXPECT_EQ(testsupport::ReadFile(saved(s("a.txt"))), kThree[0].bytes);
    EXPECT_EQ(testsupport::ReadFile(saved(s("with blanks.pdf"))), QByteArray("old"));
    EXPECT_EQ(testsupport::ReadFile(saved(s("naïve ü.bin"))), kThree[2].bytes);
    EXPECT_FALSE(QFileInfo::exists(extracted(s("a.txt"))));
    EXPECT_FALSE(QFileInfo::exists(extracted(s("naïve ü.bin"))));
    EXPECT_EQ(testsupport::ReadFile(extracted(s("with blanks.pdf"))), kThree[1].bytes);
    EXPECT_EQ(targetEntries().size(), 3);  // no temporary file left behind

    // Yes to every question replaces each file.
    for (const Attachment& a : kThree) testsupport::WriteFile(saved(a.name), "old");
    boxes.answerWith({6, 6, 6});
    saveFromMenu();
    EXPECT_EQ(boxes.shown().size(), 4u);
    for (const Attachment& a : kThree) {
        EXPECT_EQ(testsupport::ReadFile(saved(a.name)), a.bytes) << a.name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(extracted(a.name)));
    }

    // Cancel at the first question ends it: nothing after is touched.
    for (const Attachment& a : kThree) testsupport::WriteFile(saved(a.name), "old");
    boxes.answerWith({2});
    saveFromMenu();
    EXPECT_EQ(boxes.shown().size(), 5u);
    for (const Attachment& a : kThree) EXPECT_EQ(testsupport::ReadFile(saved(a.name)), QByteArray("old"));
    EXPECT_EQ(targetEntries().size(), 3);
}

// The attachments folder itself, reached directly or through a link, is no
// target: every file stays where it is. A cancelled picker and an empty
// selection save nothing; a link at a target name is replaced, not written
// through.
TEST_F(AttachmentsTest, FoldersThatAreTheAttachmentsFolderAndLinksAreSafe) {
    const QString content = storedMessage(1, s("three"), kThree);
    listInbox();
    preview(content);
    selectFiles({s("a.txt"), s("with blanks.pdf")});

    QTemporaryDir linkHome;
    const QString link = linkHome.path() + s("/attachments-link");
    ASSERT_TRUE(QFile::link(mMail::AttachmentsFolder, link));
    for (const QString& folder : {mMail::AttachmentsFolder, link + s("/")}) {
        SCOPED_TRACE(folder.toStdString());
        pickedFolder = folder;
        saveFromMenu();
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(testsupport::ReadFile(extracted(s("a.txt"))), kThree[0].bytes);
        EXPECT_EQ(testsupport::ReadFile(extracted(s("with blanks.pdf"))), kThree[1].bytes);
    }

    // Cancelled picker.
    pickedFolder.clear();
    const int calls = pickerCalls;
    saveFromMenu();
    EXPECT_EQ(pickerCalls, calls + 1);
    EXPECT_EQ(targetEntries(), QStringList{});

    // No attachment selected: no folder is asked for.
    files->SelectAll(false);
    ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuFileAttachmentsSaveAs")));
    EXPECT_EQ(pickerCalls, calls + 1);

    // A link named as the attachment: the link goes, the file it named stays.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + s("/victim");
    testsupport::WriteFile(victim, "keep me");
    ASSERT_TRUE(QFile::link(victim, saved(s("a.txt"))));
    pickedFolder = target.path() + s("/");
    selectFiles({s("a.txt")});
    boxes.answerWith({6});
    saveFromMenu();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(QFileInfo(saved(s("a.txt"))).isSymLink());
    EXPECT_EQ(testsupport::ReadFile(saved(s("a.txt"))), kThree[0].bytes);
    EXPECT_EQ(testsupport::ReadFile(victim), QByteArray("keep me"));
}

// A copy that fails (the file-size limit reached) leaves the old target and
// the attachment as they were, logs the failure and leaves no partial file.
TEST_F(AttachmentsTest, AFailedCopyKeepsBothFiles) {
    const QByteArray big = testsupport::RandomBytes(256 * 1024, 7);
    const QString content = storedMessage(1, s("big"), {{s("big.bin"), big}});
    listInbox();
    preview(content);
    selectFiles({s("big.bin")});
    testsupport::WriteFile(saved(s("big.bin")), "old");
    std::optional<testsupport::FileSizeLimit> limit;
    whilePicking = [&] { limit.emplace(64 * 1024); };  // after the message's files are extracted
    boxes.answerWith({6, 1});
    saveFromMenu();
    limit.reset();
    EXPECT_EQ(testsupport::ReadFile(saved(s("big.bin"))), QByteArray("old"));
    EXPECT_EQ(testsupport::ReadFile(extracted(s("big.bin"))), big);
    EXPECT_EQ(targetEntries(), QStringList{s("big.bin")});
    ASSERT_EQ(boxes.shown().size(), 2u);  // the question, then the failure
    EXPECT_TRUE(errorLog().contains("EmailMessageSaveAttachments")) << errorLog().toStdString();
    // The failure names the folder and the cause.
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(AtomicFile::FailureText(saved(s("big.bin")), EFBIG)))
        << boxes.shown()[1].prompt.toStdString();
}

// Rows of a hand-made ".Att" list never name a file outside the folder
// picked, nor a file the message does not hold.
TEST_F(AttachmentsTest, RowsNotNamingAFileOfTheMessageAreSkipped) {
    const QString content = storedMessage(1, s("att"), {kThree[0]});
    testsupport::WriteFile(mMail::EMailCompanionFileName(content, mMail::kAttExtension),
                           "..;;5;File;\r\na/b;;5;File;\r\na.txt;;12;Txt;\r\n");
    listInbox();
    preview(content);
    ASSERT_EQ(files->Count(), 3);
    selectFiles({s(".."), s("b"), s("a.txt")});
    saveFromMenu();
    EXPECT_EQ(targetEntries(), QStringList{s("a.txt")});
    EXPECT_EQ(testsupport::ReadFile(saved(s("a.txt"))), kThree[0].bytes);
    for (const auto& b : boxes.shown()) ADD_FAILURE() << b.prompt.toStdString();
    const QByteArray log = errorLog();
    EXPECT_TRUE(log.contains("\"..\"")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"b\"")) << log.toStdString();
}

// After a Ctrl+click on another row the list still shows the message
// previewed before, and its files are the ones saved.
TEST_F(AttachmentsTest, SavesTheFilesOfThePreviewedMessage) {
    const QString x = storedMessage(1, s("x"), {{s("same.txt"), "from x"}});
    const QString y = storedMessage(2, s("y"), {{s("same.txt"), "from y"}});
    listInbox();
    preview(x);
    preview(y, Qt::ControlModifier);
    ASSERT_EQ(A::PreviewedKey(*w), x);
    selectFiles({s("same.txt")});
    saveFromMenu();
    EXPECT_EQ(testsupport::ReadFile(saved(s("same.txt"))), QByteArray("from x"));
}

// Columns after the layout, each column sorted twice, the selection's status
// texts and the list's own menu.
TEST_F(AttachmentsTest, ColumnsSortingStatusAndMenu) {
    const QString content = storedMessage(1, s("sorts"), {kThree[0]});
    testsupport::WriteFile(mMail::EMailCompanionFileName(content, mMail::kAttExtension),
                           "b.txt;06/01/2024 10:00;300;\r\n"
                           "a.txt;15/01/2024 10:00;5;\r\n"
                           "c.txt;20/12/2023 10:00;40;\r\n");
    listInbox();
    preview(content);
    ASSERT_EQ(files->Count(), 3);

    const int width = PixelsToTwips(files->width());
    const auto shown = [](double twips) { return PixelsToTwips(TwipsToPixels(static_cast<int>(twips))); };
    EXPECT_EQ(files->ColumnWidth(1), shown(width * 1.9 / 4));
    EXPECT_EQ(files->ColumnWidth(2), shown(width * 0.8 / 4));
    EXPECT_EQ(files->ColumnWidth(3), shown(width * 0.45 / 4));
    EXPECT_EQ(files->ColumnWidth(4), shown(width - files->ColumnLeft(4) - 90));
    EXPECT_EQ(files->ColumnText(3), s("Size           "));
    EXPECT_EQ(files->ColumnText(1), s("File Name"));

    const auto names = [&] {
        QStringList out;
        for (int i = 1; i <= files->Count(); ++i) out << files->Item(i).Text();
        return out.join(QLatin1Char(' '));
    };
    const struct {
        int column;
        const char* order;  // one way; the second click gives the other
    } sorts[] = {{1, "a.txt b.txt c.txt"}, {2, "c.txt b.txt a.txt"}, {3, "b.txt c.txt a.txt"}};  // sizes as text
    for (const auto& c : sorts) {
        SCOPED_TRACE(c.column);
        QStringList reversed = QString::fromLatin1(c.order).split(QLatin1Char(' '));
        std::reverse(reversed.begin(), reversed.end());
        const QString down = reversed.join(QLatin1Char(' '));
        ASSERT_TRUE(testsupport::ClickListColumn(*files, c.column));
        const QString first = names();
        EXPECT_TRUE(first == QLatin1String(c.order) || first == down) << first.toStdString();
        ASSERT_TRUE(testsupport::ClickListColumn(*files, c.column));
        EXPECT_EQ(names(), first == QLatin1String(c.order) ? down : QString::fromLatin1(c.order));
    }

    // A left click shows the number and size of the selected attachments.
    files->SelectAll(false);
    int b = 0, a = 0;
    for (int i = 1; i <= files->Count(); ++i) {
        if (files->Item(i).Text() == QLatin1String("b.txt")) b = i;
        if (files->Item(i).Text() == QLatin1String("a.txt")) a = i;
    }
    ASSERT_TRUE(testsupport::ClickListRow(*files, b));
    ASSERT_TRUE(testsupport::ClickListRow(*files, a, Qt::ControlModifier));
    EXPECT_EQ(w->PanelText(s("ITEMS")), s("2 Items"));
    EXPECT_EQ(w->PanelText(s("TEXT")), s("Selected Items Size: 305 Bytes"));

    // Its menu offers only Delete and Save Attachments; the message list's shows all again.
    PopupPicker menu;
    ASSERT_TRUE(testsupport::RightClickListRow(*files, a));
    for (const char* name : {"mnuRCMessageOpen", "mnuRCMessageDeleteServer", "mnuRCMessageReply", "mnuRCMessageReplyAll",
                             "mnuRCMessageForward", "mnuRCMessageMarkAsRead", "mnuRCMessageCopyToFolder",
                             "mnuRCMessageMoveToFolder", "mnuRCMessageSep1", "mnuRCMessageSep2"})
        EXPECT_FALSE(menu.item(QLatin1String(name)).visible) << name;
    EXPECT_TRUE(menu.item(s("mnuRCMessageDelete")).visible);
    EXPECT_TRUE(menu.item(s("mnuRCMessageSaveAttachments")).visible);
    EXPECT_TRUE(menu.item(s("mnuRCMessageSaveAttachments")).enabled);
    ASSERT_TRUE(testsupport::RightClickListRow(*list, 1));
    EXPECT_TRUE(menu.item(s("mnuRCMessageOpen")).visible);
    EXPECT_TRUE(menu.item(s("mnuRCMessageSep1")).visible);
}

// The Inbox with a message's attachments listed, for its picture.
TEST_F(AttachmentsTest, InboxWithAttachmentsOnTheDisplayOfTheParent) {
    if (!testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP() << "runs only as the child of the screenshot test";
    const QString content = storedMessage(1, s("Quarterly report with figures"), kThree);
    listInbox();
    preview(content);
    ASSERT_EQ(files->Count(), 3);
    w->StatusBarState->repaint();
    testsupport::ShownForScreenshot(kShowVar, s("inbox"));
}

TEST(AttachmentsPicture, InboxWithAttachmentsUnderXvfb) {
    if (testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP();
    testsupport::ScreenshotsOfChild(kShowVar, s("AttachmentsTest.InboxWithAttachmentsOnTheDisplayOfTheParent"),
                                    {{s("inbox"), s("inbox-attachments")}});
}

}  // namespace

namespace {

constexpr char kKillFolderVar[] = "ORV_KILLED_SAVE_FOLDER";

// Bytes in the temporary files of a folder, but for those named in before.
qint64 TemporaryBytes(const QString& folder, const QStringList& before = {}) {
    qint64 n = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (AtomicFile::IsTemporaryName(f.fileName()) && !before.contains(f.fileName())) n += f.size();
    return n;
}

// Runs the save below in a second copy of this program, into folder, and
// kills it (kill -9) as soon as the first bytes of the copy are on disk.
void SaveKilled(const QString& folder) {
    // The killed copy cannot remove its own temporary folders (its message
    // store with the 64 MB attachment among them): it makes them in one of
    // ours, which goes when this returns.
    QTemporaryDir childTemp;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(s("QT_QPA_PLATFORM"), s("offscreen"));
    env.insert(s("TMPDIR"), childTemp.path());
    env.insert(s(kKillFolderVar), folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {s("--gtest_also_run_disabled_tests"), s("--gtest_filter=AttachmentsTest.DISABLED_SaveToBeKilled")});
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (TemporaryBytes(folder, before) == 0 && child.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        // Watched closely: the copy takes a fraction of a second.
        if (child.bytesAvailable() == 0) QThread::usleep(100);
        child.readAll();
    }
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().constData();
    ASSERT_GT(TemporaryBytes(folder, before), 0);  // killed in the middle of the copy
}

}  // namespace

// The save the test below kills: a large attachment into the folder it is
// given, replacing a file there.
TEST_F(AttachmentsTest, DISABLED_SaveToBeKilled) {
    const QString into = qEnvironmentVariable(kKillFolderVar);
    if (into.isEmpty()) GTEST_SKIP();
    pickedFolder = into + s("/");
    const QString content = storedMessage(1, s("big"), {{s("big.bin"), testsupport::RandomBytes(64 * 1024 * 1024, 11)}});
    listInbox();
    preview(content);
    selectFiles({s("big.bin")});
    boxes.answerWith({6});
    saveFromMenu();
}

// A save killed in the middle of the copy leaves nothing under the file's
// name (an old file there stays whole); the next save into that folder removes
// the cut copy.
TEST_F(AttachmentsTest, KilledSaveLeavesNoCutFileAndTheNextSaveClearsUp) {
    SaveKilled(target.path());
    EXPECT_FALSE(QFileInfo::exists(saved(s("big.bin"))));

    testsupport::WriteFile(saved(s("big.bin")), "old");
    SaveKilled(target.path());
    EXPECT_EQ(testsupport::ReadFile(saved(s("big.bin"))), QByteArray("old"));

    const QString content = storedMessage(2, s("small"), {{s("small.txt"), "small\r\n"}});
    listInbox();
    preview(content);
    selectFiles({s("small.txt")});
    saveFromMenu();
    EXPECT_EQ(TemporaryBytes(target.path()), 0);
    EXPECT_EQ(targetEntries(), (QStringList{s("big.bin"), s("small.txt")})) << targetEntries().join(s(" ")).toStdString();
    EXPECT_EQ(testsupport::ReadFile(saved(s("small.txt"))), QByteArray("small\r\n"));
}
