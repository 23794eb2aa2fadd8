// The options dialog on a real "Mail.Mdb": what OK stores and sets going,
// what it refuses, and what Cancel leaves alone.

#include "DialogsFixture.h"

#include "../mainwindow/MainWindowFixture.h"

#include "CommonDialog.h"
#include "FolderPicker.h"
#include "OldComboBox.h"
#include "Secrets.h"
#include "Servers.h"
#include "UtilsMdl.h"
#include "XTFtp.h"
#include "cMail.h"
#include "fMail.h"
#include "fProps.h"
#include "mMailStore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

using dialogstest::OnModal;

// Opens the options dialog modally, works its controls and checks what reaches the settings in
// mMail, the database, the dial-up object, the main window's timer and the next FTP connection.
// SetUp stores the default settings and loads them back, so every test starts from a filled
// database. run arms an action and then opens the dialog; the action has to close it by OK, Cancel
// or the close box. The settings are global variables, so the base fixture resets them before and
// after each test.
class Options : public dialogstest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dialogstest::RegisterWindows();
        // The settings the program starts with, stored.
        mMail::GlobalsSave(QString());
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // settings that were not loaded.
        ASSERT_TRUE(mMail::GlobalsLoad());
        // The tests read gDialUp without a null check, so it is created for each of them.
        mMail::gDialUp = std::make_unique<DialUpConnection>();
        mMail::DialUpConfigure();
    }
    // Both handlers are global and may hold lambdas that refer to a test's local variables. They
    // are cleared here so that the next test cannot call them.
    void TearDown() override {
        FolderPicker::Set({});
        SetOpenDialogHandler({});
        DialogTest::TearDown();
    }
    // Opens the dialog as the View menu does and runs action in it.
    void run(const std::function<void(fProps*)>& action) {
        // Armed before exec, which does not return until the dialog is closed. The flag then tells
        // a dialog that was worked from one that closed without the action running.
        auto ran = OnModal<fProps>(action);
        fProps::Instance()->exec();
        EXPECT_TRUE(*ran);
    }
    QString folder(const char* name) const { return pf.path() + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/'); }
    // Goes through key strokes, so the box sees the text grow letter by letter. Typing an empty
    // text would press no key and leave the old text selected, hence the Delete key.
    static void typeInto(QLineEdit* box, const QString& text) {
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, text);
    }
};

TEST_F(Options, OkStoresEverySettingAndSetsItGoing) {
    // OK refuses folders that are not on disk, so both are made before the dialog opens.
    QDir(pf.path()).mkpath(QStringLiteral("New/In"));
    QDir(pf.path()).mkpath(QStringLiteral("New/Out"));
    const QString sound = pf.file(QStringLiteral("ding.wav"));
    // OK asks only that the sound file exists; four bytes are enough.
    testsupport::WriteFile(sound, "RIFF");
    run([&](fProps* w) {
        typeInto(w->txtFolderInbox, folder("New/In"));
        typeInto(w->txtFolderOutbox, pf.path() + QStringLiteral("/New/Out"));  // without "/"
        typeInto(w->txtSoundFileEmailCome, sound);
        typeInto(w->txtTimeOutMails, QStringLiteral("45"));
        typeInto(w->txtTimeOutFTP, QStringLiteral("7"));
        typeInto(w->txtCheckMailInterval, QStringLiteral("3"));
        typeInto(w->txtDialupUserName, QStringLiteral("dialer"));
        typeInto(w->txtDialupPassword, QStringLiteral("DialPw-789"));
        typeInto(w->txtDialupPhoneNumber, QStringLiteral("555-0100"));
        typeInto(w->txtProfileName, QStringLiteral("Work profile"));
        // button() looks up the id given to the button in its group, not its position, and the id
        // is the value stored: 4 here and 2 for the dial-up source.
        w->optDownloadType->button(4)->click();
        w->optDialupSource->button(2)->click();
        // A click toggles. The first three boxes start unchecked and end as 1, while
        // DialUpAutoConnect starts checked and ends as 0.
        w->chkSilent->click();
        w->chkServerDelete->click();
        w->chkSendImmediately->click();
        w->chkDialUpAutoConnect->click();
        EXPECT_EQ(w->txtDialupPassword->echoMode(), QLineEdit::Password);
        w->btnOK->click();
    });
    EXPECT_TRUE(boxes.shown().empty()) << prompts().join(QLatin1Char('|')).toStdString();
    // Read before the reset below, to show that OK changes the running settings and the live
    // dial-up object at once, without a reload.
    EXPECT_EQ(mMail::DialUpUserName, QStringLiteral("dialer"));
    EXPECT_EQ(mMail::gDialUp->DialPassword, QStringLiteral("DialPw-789"));
    EXPECT_EQ(mMail::gDialUp->DialSource, 2);
    EXPECT_FALSE(mMail::gDialUp->DialAutoConnect);

    // The password is sealed in the file.
    EXPECT_FALSE(testsupport::ReadFile(pf.databasePath()).contains("DialPw-789"));
    // That the plain text is absent could also mean that nothing was stored. The marker shows that
    // a sealed value is there, and the reload below shows that it opens again to the same
    // password.
    EXPECT_TRUE(pf.scalar(QStringLiteral("SELECT DialUpPassword FROM Globals")).toString().startsWith(QLatin1String(kProtectedMarker)));

    // Empties the settings in memory, so the values compared below can come only from the
    // database.
    mMail::ResetForTesting();
    ASSERT_TRUE(mMail::GlobalsLoad());
    // Everything is compared as text, so one table serves strings, numbers and flags, with true as
    // "1". SentItemsFolder and DialUpPhoneEntryIndex were not touched in the dialog and must keep
    // their defaults. The Outbox, typed without a slash, comes back with one.
    const struct {
        const char* setting;
        QString value;
        QString expected;
    } cases[] = {
        {"InboxFolder", mMail::InboxFolder, folder("New/In")},
        {"OutboxFolder", mMail::OutboxFolder, folder("New/Out")},
        {"SentItemsFolder", mMail::SentItemsFolder, folder("SentItems")},
        {"SoundFileEmailCome", mMail::SoundFileEmailCome, sound},
        {"TimeOutMails", QString::number(mMail::TimeOutMails), QStringLiteral("45")},
        {"TimeOutFTP", QString::number(mMail::TimeOutFTP), QStringLiteral("7")},
        {"CheckMailInterval", QString::number(mMail::CheckMailInterval), QStringLiteral("3")},
        {"DialUpUserName", mMail::DialUpUserName, QStringLiteral("dialer")},
        {"DialUpPassword", mMail::DialUpPassword, QStringLiteral("DialPw-789")},
        {"DialUpPhoneNumber", mMail::DialUpPhoneNumber, QStringLiteral("555-0100")},
        {"ProfileName", mMail::ProfileName, QStringLiteral("Work profile")},
        {"DownloadMessageType", QString::number(mMail::DownloadMessageType), QStringLiteral("4")},
        {"DialUpSource", QString::number(mMail::DialUpSource), QStringLiteral("2")},
        {"gSilent", QString::number(UtilsMdl::gSilent), QStringLiteral("1")},
        {"ServerDeleteMessageDefault", QString::number(mMail::ServerDeleteMessageDefault), QStringLiteral("1")},
        {"SendImmediately", QString::number(mMail::SendImmediately), QStringLiteral("1")},
        {"DialUpAutoConnect", QString::number(mMail::DialUpAutoConnect), QStringLiteral("0")},
        {"DialUpPhoneEntryIndex", QString::number(mMail::DialUpPhoneEntryIndex), QStringLiteral("0")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.setting;

    // A header file of the Inbox typed without "/" lies inside it.
    const QString header = mMail::EMailInboxHeaderFileName(mMail::InboxFolder + QStringLiteral("INBX"),
                                                           QStringLiteral("16122026100500"), 1);
    // folder() ends in a slash, so a path such as "New/InINBX", joined without one, would not
    // pass.
    EXPECT_TRUE(header.startsWith(folder("New/In"))) << header.toStdString();
}

TEST_F(Options, TheCheckIntervalSwitchesTheMainWindowsTimer) {
    // The fixture's SetUp supplies neither this database nor the file system object, so both are
    // put in place before the main window is shown.
    QFile::copy(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb"), pf.file(QStringLiteral("Toolbars.Mdb")));
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    WindowServicesGet()->MainWindowShow();
    fMail* main = fMail::Existing();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->TimerCheckMailInterval->isActive());
    // Opens the dialog afresh for each value and leaves it by OK or Cancel. setText delivers the
    // number in one piece.
    const auto interval = [&](const char* typed, bool ok) {
        run([&](fProps* w) {
            w->txtCheckMailInterval->setText(QLatin1String(typed));
            (ok ? w->btnOK : w->btnCancel)->click();
        });
    };
    interval("3", true);
    EXPECT_TRUE(main->TimerCheckMailInterval->isActive());
    // The timer ticks once a minute whatever the setting: 3 gives 60000 ms and not 180000. The
    // setting only decides here whether the timer runs.
    EXPECT_EQ(main->TimerCheckMailInterval->interval(), 60000);
    interval("0", true);
    EXPECT_FALSE(main->TimerCheckMailInterval->isActive());
    // Cancel must leave both the stopped timer and the stored 0 alone.
    interval("5", false);
    EXPECT_FALSE(main->TimerCheckMailInterval->isActive());
    EXPECT_EQ(mMail::CheckMailInterval, 0);
    // Without a main window OK still stores the setting.
    mainwindowtest::CloseAllMainWindows();
    // Existing() is null once the windows are closed. main must not be used from here on.
    ASSERT_EQ(fMail::Existing(), nullptr);
    interval("2", true);
    EXPECT_EQ(mMail::CheckMailInterval, 2);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Options, TheNextFtpConnectionWaitsAsLongAsSet) {
    testsupport::FtpServer server(QStringLiteral("u"), QStringLiteral("p"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    // The time-out is stored before the FTP control exists, so the 9 can reach the control only by
    // way of the stored setting.
    run([&](fProps* w) {
        typeInto(w->txtTimeOutFTP, QStringLiteral("9"));
        w->btnOK->click();
    });
    // The server chooses its port, so it is passed along in the address. User name and password
    // must be those given to the server above.
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::FTPUserName = QStringLiteral("u");
    mMail::FTPPassword = QStringLiteral("p");
    // Declared before mail, which keeps a pointer to it, so that mail is destroyed first.
    XTFtp ftp;
    cMail mail;
    mail.oFTPControl = &ftp;
    ASSERT_TRUE(mail.FTPTransfer(12, QString(), QString(), true, false));
    EXPECT_EQ(ftp.TimeOut, 9);
    mail.FTPTransfer(8, QString(), QString(), true, false);
}

TEST_F(Options, FoldersAreCheckedInOrderAndOnlyTheFirstFaultIsReported) {
    const QString file = pf.file(QStringLiteral("plain.txt"));
    testsupport::WriteFile(file, "x");
    const QString missing = pf.path() + QStringLiteral("/Missing/");
    run([&](fProps* w) {
        // Two faults at once: a missing folder and an empty one. Only the first may be reported,
        // and the dialog has to stay open for the correction.
        typeInto(w->txtFolderSentItems, missing);
        typeInto(w->txtFolderAttachments, QString());
        w->btnOK->click();
        EXPECT_TRUE(w->isVisible());
        // Corrected, the next fault is reported.
        typeInto(w->txtFolderSentItems, folder("SentItems"));
        w->btnOK->click();
        // An existing file is refused where a folder is wanted.
        typeInto(w->txtFolderAttachments, file);
        w->btnOK->click();
        typeInto(w->txtFolderAttachments, folder("Attachments"));
        typeInto(w->txtSoundFileEmailCome, pf.file(QStringLiteral("none.wav")));
        w->btnOK->click();
        // The reverse case: an existing folder is refused where the sound file is wanted.
        typeInto(w->txtSoundFileEmailCome, folder("Inbox"));
        w->btnOK->click();
        EXPECT_TRUE(w->isVisible());
        w->btnCancel->click();
    });
    // Five clicks on OK give five prompts, one each. A path typed without a closing slash is
    // reported with one, as with the plain file, while an empty path stays empty. The sound file
    // is reported in the same words as a folder.
    EXPECT_EQ(prompts(), QStringList({QStringLiteral("The folder '") + missing + QStringLiteral("' not exist on disk"),
                                      QStringLiteral("The folder '' not exist on disk"),
                                      QStringLiteral("The folder '") + file + QStringLiteral("/' not exist on disk"),
                                      QStringLiteral("The folder '") + pf.file(QStringLiteral("none.wav")) +
                                          QStringLiteral("' not exist on disk"),
                                      QStringLiteral("The folder '") + folder("Inbox") + QStringLiteral("' not exist on disk")}));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(mMail::SentItemsFolder, folder("SentItems"));
}

TEST_F(Options, NumberBoxesAndTheirBarsKeepInStep) {
    mMail::TimeOutMails = 40000;  // beyond the bar: shown empty
    run([&](fProps* w) {
        EXPECT_EQ(w->txtTimeOutMails->text(), QString());
        EXPECT_EQ(w->txtTimeOutFTP->text(), QStringLiteral("25"));
        EXPECT_EQ(w->ScrollTimeOutFTP->value(), 25);
        // A number out of range or a text without a number empties the box and leaves the bar at
        // 25. "12x" stays as typed, and the bar takes its leading 12.
        const struct {
            const char* typed;
            const char* shown;
            int bar;
        } cases[] = {{"40000", "", 25}, {"-1", "", 25}, {"0", "", 25}, {"abc", "", 25}, {"300", "300", 300}, {"12x", "12x", 12}};
        // Each text arrives at once, as a paste does.
        for (const auto& c : cases) {
            // Puts box and bar back to 25, so the bar value expected after a refused text does not
            // depend on the case before.
            w->txtTimeOutFTP->setText(QStringLiteral("25"));
            w->txtTimeOutFTP->setText(QLatin1String(c.typed));
            EXPECT_EQ(w->txtTimeOutFTP->text(), QLatin1String(c.shown)) << c.typed;
            EXPECT_EQ(w->ScrollTimeOutFTP->value(), c.bar) << c.typed;
        }
        // The upper arrow raises the number, the lower one lowers it.
        w->txtTimeOutFTP->setText(QStringLiteral("25"));
        QScrollBar* bar = w->ScrollTimeOutFTP;
        // The bar does not publish where its arrows are, and its own method for filling this
        // option is protected. The option is therefore filled by hand from the bar's state, and
        // the style is asked for the two rectangles.
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = Qt::Vertical;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.upsideDown = bar->invertedAppearance();
        const QRect up = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, bar);
        const QRect down = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar);
        // Which of the two arrows lies on top depends on the bar's appearance, so they are told
        // apart by their position on screen.
        const QPoint top = up.top() < down.top() ? up.center() : down.center();
        const QPoint bottom = up.top() < down.top() ? down.center() : up.center();
        QTest::mouseClick(bar, Qt::LeftButton, {}, top);
        EXPECT_EQ(w->txtTimeOutFTP->text(), QStringLiteral("26"));
        // Two clicks on the lower arrow take 26 to 24, one step each, and the box follows the bar.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bottom);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bottom);
        EXPECT_EQ(w->txtTimeOutFTP->text(), QStringLiteral("24"));
        EXPECT_EQ(bar->value(), 24);
        // Emptied time-outs keep their settings; an emptied interval is 0.
        typeInto(w->txtTimeOutFTP, QString());
        typeInto(w->txtCheckMailInterval, QString());
        w->btnOK->click();
    });
    // The box was shown empty because 40000 does not fit the bar. OK must not turn that empty box
    // into a new value.
    EXPECT_EQ(mMail::TimeOutMails, 40000);
    EXPECT_EQ(mMail::TimeOutFTP, 25);
    EXPECT_EQ(mMail::CheckMailInterval, 0);
}

TEST_F(Options, BrowseFillsTheBoxesFromThePickerAndTheOpenBox) {
    QStringList asked;
    // Stands in for the folder picker. It returns the path unchanged for the Outbox, as a
    // cancelled picker does, and a fixed folder for the others.
    FolderPicker::Set([&](const QString& path, const QString& prompt, const QString& title, int top, int left) {
        asked << path + QLatin1Char('|') + prompt + QLatin1Char('|') + title + QStringLiteral("|%1|%2").arg(top).arg(left);
        return prompt.contains(QLatin1String("Outbox")) ? path : QStringLiteral("/chosen/");
    });
    QStringList filters;
    SetOpenDialogHandler([&](const CommonDialog& d) -> std::optional<QString> {
        filters << d.Filter + QLatin1Char('|') + d.DialogTitle;
        return std::nullopt;  // Cancel
    });
    run([&](fProps* w) {
        // Filled first, so that the emptying by a cancelled open box can be seen.
        w->txtSoundFileEmailCome->setText(QStringLiteral("/some.wav"));
        // Buttons 1, 3 and 6 go to the folder picker; 7 goes to the open box.
        w->btnPathBrowse[1]->click();
        w->btnPathBrowse[3]->click();
        w->btnPathBrowse[6]->click();
        w->btnPathBrowse[7]->click();
        EXPECT_EQ(w->txtFolderInbox->text(), QStringLiteral("/chosen/"));
        EXPECT_EQ(w->txtFolderOutbox->text(), folder("Outbox"));
        EXPECT_EQ(w->txtFolderDownloads->text(), QStringLiteral("/chosen/"));
        // Cancel in the open box empties the sound file.
        EXPECT_EQ(w->txtSoundFileEmailCome->text(), QString());
        w->btnCancel->click();
    });
    // The picker starts at the folder in the box, with a prompt of its own for each button, one
    // common title and 0 for both top and left.
    EXPECT_EQ(asked, QStringList({folder("Inbox") + QStringLiteral("|Set the Inbox Folder|Folder Choose|0|0"),
                                  folder("Outbox") + QStringLiteral("|Set the Outbox Folder|Folder Choose|0|0"),
                                  folder("Downloads") + QStringLiteral("|Set the FTP Files Download Folder|Folder Choose|0|0")}));
    EXPECT_EQ(filters, QStringList({QStringLiteral("Sound Files (WAV)|*.Wav||All Files (*.*)|*.*|Sound file when Email recived")}));
}

TEST_F(Options, CancelChangesNothing) {
    // The whole file is compared byte for byte, which also covers settings not checked in memory
    // below, such as the download type.
    const QByteArray before = testsupport::ReadFile(pf.databasePath());
    const QString inbox = mMail::InboxFolder;
    run([&](fProps* w) {
        typeInto(w->txtFolderInbox, QStringLiteral("/elsewhere/"));
        typeInto(w->txtDialupPassword, QStringLiteral("changed"));
        typeInto(w->txtCheckMailInterval, QStringLiteral("5"));
        w->optDownloadType->button(1)->click();
        w->btnCancel->click();
    });
    // Leaves by the close box this time. The reopened dialog must show the stored folder and not
    // the text abandoned before.
    run([&](fProps* w) {
        EXPECT_EQ(w->txtFolderInbox->text(), inbox);
        typeInto(w->txtFolderInbox, QStringLiteral("/elsewhere/"));
        w->close();
    });
    EXPECT_EQ(testsupport::ReadFile(pf.databasePath()), before);
    EXPECT_EQ(mMail::InboxFolder, inbox);
    EXPECT_EQ(mMail::gDialUp->DialPassword, QString());
    EXPECT_EQ(mMail::CheckMailInterval, 0);
}

}  // namespace
