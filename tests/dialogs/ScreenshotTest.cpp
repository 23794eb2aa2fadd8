// Every dialog on a real X display (Xvfb), one screenshot each: this program
// runs itself again on that display to show them one after the other.

#include "DialogsFixture.h"

#include "DialogLayout.h"
#include "ListBox.h"
#include "ListView.h"
#include "Screenshots.h"
#include "RichTextBox.h"
#include "fAccountProps.h"
#include "fAutoSignature.h"
#include "fContactProps.h"
#include "fContacts.h"
#include "fMessageFind.h"
#include "fProps.h"
#include "fSplash.h"
#include "mContacts.h"
#include "Database.h"
#include "Runtime.h"
#include "ThreeDCommand.h"

#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// This variable ties two tests into one run. ScreenshotsUnderXvfb hands it, a filter and the list
// of windows to ScreenshotsOfChild; in the child, OnTheDisplayOfTheParent fills a database, opens
// the windows in turn and stops at each in shown() until its picture is taken. Both sides have to
// use this same variable, or the child test skips itself. EveryCaptionFitsItsControl needs neither
// variable nor child: it builds the dialogs and measures them without showing them.
constexpr char kShowVar[] = "ORV_DIALOGS_SHOW_UNTIL";
// These names and their order match the shown() calls in the child test one for one. A window
// added there needs its entry here at the same place.
const QStringList kWindows = {QStringLiteral("accounts"), QStringLiteral("options"), QStringLiteral("contacts"),
                              QStringLiteral("contact-editor"), QStringLiteral("find"), QStringLiteral("splash"),
                              QStringLiteral("auto-signature"), QStringLiteral("font-box")};

// Tells the parent that window `name` is on screen and waits until it has
// taken its picture.
void shown(const QString& name) {
    pump();
    testsupport::ShownForScreenshot(kShowVar, name);
}

// Runs only in the child started below.
TEST(DialogsShown, OnTheDisplayOfTheParent) {
    // An ordinary run of the whole test program finds this test too. Without the skip it would
    // open modal dialogs and report to a parent that is not there.
    if (!testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP() << "runs only as the child of the screenshot test";
    testsupport::ProgramFolder pf;
    testsupport::MsgBoxRecorder boxes;
    mMail::ResetForTesting();
    mMail::GlobalsDefaults();
    pf.exec(QStringLiteral("INSERT INTO Accounts (ID, Name, EmailAddress, MailServerAddres, SMTPServerAddress, MailUserName, "
                           "MailUserPassword, FTPAddress, FTPUserName, PortNumber, Description) VALUES "
                           "(1, 'Home', 'dana@example.org', 'pop.example.org', 'smtp.example.org', 'dana', 'x', "
                           "'ftp.example.org', 'dana', 21, 'The family account'), (2, 'Work', 'dana@work.example', "
                           "'', '', '', '', '', '', 21, '')"));
    // The number is padded to two digits, so contact 7 gets the phone 04-555-0107 and contact 12
    // gets 04-555-0112.
    for (int i = 1; i <= 12; ++i)
        pf.exec(QStringLiteral("INSERT INTO Contacts (ID, Name, EmailAddress1, City, Phone1) VALUES (?,?,?,?,?)"),
                {i, QStringLiteral("Contact number %1").arg(i), QStringLiteral("c%1@example.org").arg(i),
                 QStringLiteral("Haifa"), QStringLiteral("04-555-01%1").arg(i, 2, 10, QLatin1Char('0'))});
    mMail::AcountDefaultID = 1;

    {
        fAccountProps* w = fAccountProps::Instance();
        // The callback has to be registered before exec(), because exec() does not return until
        // the dialog closes. It runs while the dialog is open, and its click on btnCancel is what
        // lets exec() return; the same pattern serves the other modal dialogs below.
        dialogstest::OnModal<fAccountProps>([&](fAccountProps* d) {
            d->move(20, 20);
            shown(QStringLiteral("accounts"));
            d->btnCancel->click();
        });
        w->exec();
        fAccountProps::Release();
    }
    {
        dialogstest::OnModal<fProps>([&](fProps* d) {
            d->move(20, 20);
            shown(QStringLiteral("options"));
            d->close();
        });
        fProps::Instance()->exec();
    }
    {
        fContacts picker;
        dialogstest::OnModal<fContacts>([&](fContacts* d) {
            d->move(20, 20);
            d->lstOptional->SetSelected(1, true);
            d->lstOptional->SetSelected(2, true);
            d->btnOptAdd->click();
            shown(QStringLiteral("contacts"));
            d->btnCancel->click();
        });
        picker.mShow(QString(), QString());
    }
    {
        auto db = Database::Open(pf.databasePath());
        ContactsRecordset rs(*db);
        // MoveFirst raises an error on an empty table, so this relies on the contacts inserted
        // above. The editor holds only a pointer to rs, and rs works on *db; the order of
        // declaration destroys the editor first and the database last.
        rs.MoveFirst();
        fContactProps editor;
        editor.oRS = &rs;
        dialogstest::OnModal<fContactProps>([&](fContactProps* d) {
            d->move(20, 20);
            shown(QStringLiteral("contact-editor"));
            d->btnExit->click();
        });
        editor.exec();
    }
    {
        ListView list;
        list.AddColumn(QStringLiteral("FROM"), QStringLiteral("From"));
        list.AddColumn(QStringLiteral("SUBJECT"), QStringLiteral("Subject"));
        list.Add(QString(), QStringLiteral("ann@example.org")).SetSubItem(1, QStringLiteral("Hello"));
        fMessageFind find;
        find.oListViewControl = &list;
        find.txtFind->setText(QStringLiteral("hello"));
        find.move(20, 20);
        // This window is shown without a modal loop, so no callback is needed: the code waits
        // until it is visible and then reports it directly.
        find.show();
        testsupport::WaitFor([&] { return find.isVisible(); });
        shown(QStringLiteral("find"));
    }
    {
        fSplash::Instance()->show();
        shown(QStringLiteral("splash"));
        fSplash::Release();
    }
    {
        mMail::AutoSignatureMode = 2;
        fAutoSignature editor;
        dialogstest::OnModal<fAutoSignature>([&](fAutoSignature* d) {
            d->move(20, 20);
            d->txtSignatureText->SetText(QStringLiteral("Dana Levi\r\nThe family account"));
            // Counted from the start of the text, nine characters are exactly "Dana Levi", so the
            // bold ends before the line break.
            d->txtSignatureText->SetSelLength(9);
            d->txtSignatureText->SetSelBold(true);
            d->txtSignatureText->SetSelBullet(true);
            shown(QStringLiteral("auto-signature"));
            // The font box it opens, with its effects and colour button.
            testsupport::WhenShown(
                [] { return static_cast<QWidget*>(qobject_cast<QFontDialog*>(QApplication::activeModalWidget())); },
                [](QWidget* box) {
                    box->move(20, 20);
                    shown(QStringLiteral("font-box"));
                    static_cast<QDialog*>(box)->reject();
                });
            // This click stays inside the font box until the box is rejected, so the watcher above
            // must already be waiting. Only afterwards can the editor itself be cancelled.
            d->btnFonts->click();
            d->btnCancel->click();
        });
        editor.mShow();
    }
}

TEST(Dialogs, ScreenshotsUnderXvfb) {
    if (testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP();
    std::vector<std::pair<QString, QString>> windows;
    // The second name is that of the picture: "accounts" becomes "dialog-accounts".
    for (const QString& name : kWindows) windows.emplace_back(name, QStringLiteral("dialog-") + name);
    testsupport::ScreenshotsOfChild(kShowVar, QStringLiteral("DialogsShown.*"), windows);
}

}  // namespace

namespace {

// Every caption fits its control at the font in use, and every control lies
// inside its window.
TEST(Dialogs, EveryCaptionFitsItsControl) {
    testsupport::ProgramFolder pf;
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<fContacts>());
    windows.push_back(std::make_unique<fContactProps>());
    windows.push_back(std::make_unique<fMessageFind>());
    windows.push_back(std::make_unique<fAutoSignature>());
    QList<QWidget*> all;
    for (const auto& w : windows) all << w.get();
    all << fAccountProps::Instance() << fProps::Instance();
    for (QWidget* w : all) {
        EXPECT_DOUBLE_EQ(DialogLayout::WideningNeeded(w), 1.0) << w->objectName().toStdString();
        // Only direct children are checked, because their geometry is in the window's own
        // coordinates and can be compared with its rect(). The test asks isHidden() and not
        // isVisible(): the windows are never shown, so isVisible() would be false for every
        // control and nothing would be compared.
        for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->isHidden())
                EXPECT_TRUE(w->rect().contains(child->geometry()))
                    << w->objectName().toStdString() << " " << child->objectName().toStdString();
    }
    fAccountProps::Release();
}

}  // namespace
