// The prompt, the folder picker and the FTP send and receive windows on a
// real X display (Xvfb), one picture each at the system font: this program
// runs itself again on that display to show them one after the other.

#include "FtpWindowFixture.h"
#include "DialogLayout.h"
#include "ListView.h"
#include "Screenshots.h"
#include "WindowDriver.h"
#include "fFTPRecive.h"
#include "fFTPSend.h"
#include "fGetFile.h"
#include "fGetPath.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The parent test, ScreenshotsUnderXvfb, hands this variable's name and a filter for
// FtpWindowsShown to ScreenshotsOfChild. In the child, that test opens the four windows in turn
// and reports each through Shown, under a name that the parent's list must also hold.
// EveryCaptionFitsItsControl stands apart: it measures the same four windows without showing them.
constexpr char kShowVar[] = "ORV_FTPWINDOWS_SHOW_UNTIL";

void Shown(const QString& name) {
    pump();
    testsupport::ShownForScreenshot(kShowVar, name);
}

// Photographs the modal window of type T as `name` once it is up, then cancels it.
template <class T>
void PhotographModal(const QString& name) {
    // The cast gives null while no modal window is active or the active one has another type.
    // Callers arm this before they open the window, since the click on Cancel has to come from
    // inside the modal call.
    testsupport::WhenShown([] { return static_cast<QWidget*>(qobject_cast<T*>(QApplication::activeModalWidget())); },
                           [name](QWidget* w) {
                               w->move(20, 20);
                               Shown(name);
                               static_cast<T*>(w)->btnCancel->click();
                           });
}

TEST(FtpWindowsShown, OnTheDisplayOfTheParent) {
    if (!testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP() << "runs only as the child of the screenshot test";
    testsupport::ProgramFolder pf;
    QTemporaryDir tmp;
    // mkpath also creates the missing parent, so Downloads exists with two subfolders for the
    // picker to list.
    QDir().mkpath(tmp.filePath(QStringLiteral("Downloads/Pictures")));
    QDir().mkpath(tmp.filePath(QStringLiteral("Downloads/Music")));

    PhotographModal<fGetFile>(QStringLiteral("prompt"));
    fGetFile::Instance()->mShow(QStringLiteral("Enter a New Folder Name"), QStringLiteral("Create New Folder"),
                                QStringLiteral("reports 2026"), true, QString());

    PhotographModal<fGetPath>(QStringLiteral("picker"));
    fGetPath::Show(tmp.filePath(QStringLiteral("Downloads")), QStringLiteral("Set the Download Folder"),
                   QStringLiteral("Download folder"), 0, 0);

    mMail::FTPInitFolder = QStringLiteral("/pub/incoming");
    fFTPSend* send = fFTPSend::Instance();
    for (const char* file : {"/home/dana/Documents/annual report.pdf", "/home/dana/Pictures/holiday.jpg"}) {
        ListItem row = send->ListViewFiles->Add(QString(), QString::fromUtf8(file), QStringLiteral("FILE"));
        row.SetSubItem(1, QStringLiteral("1048576"));
    }
    // This window is not modal: show() returns at once, so the picture is taken in line and
    // Unload() ends the window, with no PhotographModal.
    send->move(20, 20);
    send->show();
    Shown(QStringLiteral("send"));
    send->Unload();

    // filePath keeps the trailing slash, unlike the path given to the picker above.
    mMail::DownloadFolder = tmp.filePath(QStringLiteral("Downloads/"));
    fFTPRecive* receive = fFTPRecive::Instance();
    receive->move(20, 20);
    receive->show();
    Shown(QStringLiteral("receive"));
    receive->Unload();
}

TEST(FtpWindows, ScreenshotsUnderXvfb) {
    // Keeps a child run with a wider filter from starting a child of its own.
    if (testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP();
    testsupport::ScreenshotsOfChild(kShowVar, QStringLiteral("FtpWindowsShown.*"),
                                    {{QStringLiteral("prompt"), QStringLiteral("ftp-prompt")},
                                     {QStringLiteral("picker"), QStringLiteral("ftp-folder-picker")},
                                     {QStringLiteral("send"), QStringLiteral("ftp-send")},
                                     {QStringLiteral("receive"), QStringLiteral("ftp-receive")}});
}

}  // namespace

namespace {

// Every caption fits its control at the font in use, and every control lies
// inside its window.
TEST(FtpWindows, EveryCaptionFitsItsControl) {
    testsupport::ProgramFolder pf;
    const QList<QWidget*> windows = {fGetFile::Instance(), fGetPath::Instance(), fFTPSend::Instance(),
                                     fFTPRecive::Instance()};
    for (QWidget* w : windows) {
        EXPECT_DOUBLE_EQ(DialogLayout::WideningNeeded(w), 1.0) << w->objectName().toStdString();
        // geometry() is relative to the direct parent, so only direct children can be compared
        // with the window's rect(). A control at x 320 and 80 wide just fits a window 400 wide.
        // The test below uses isHidden() because isVisible() is false for every child of a window
        // not yet shown.
        for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->isHidden())
                EXPECT_TRUE(w->rect().contains(child->geometry()))
                    << w->objectName().toStdString() << " " << child->objectName().toStdString();
    }
    fFTPSend::Instance()->Unload();
    fFTPRecive::Instance()->Unload();
}

}  // namespace
