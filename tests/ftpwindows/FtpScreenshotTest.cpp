// Pictures to look at: the FTP viewer in the real main window, shown and
// activated as the program shows it, and a transfer window in the middle of
// a file. This program runs itself again on a private X display for them.

#include "FtpWindowFixture.h"
#include "ListView.h"
#include "Screenshots.h"
#include "StatusBar.h"
#include "TreeView.h"
#include "fFTPTransfer.h"

#include <QDir>
#include <QLabel>
#include <QTreeWidget>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace ftpwindowstest;
using testsupport::FtpOnDisk;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

constexpr char kShowVar[] = "ORV_FTPWINDOWS_SHOW_UNTIL";

class FtpPictureTest : public FtpWindowTest {};

// Runs only in the child started below.
TEST_F(FtpPictureTest, ShownOnTheDisplayOfTheParent) {
    if (!testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP() << "runs only as the child of the screenshot test";
    const QString dir = testsupport::FreshFtpFolder(s("pub"));
    for (const char* folder : {"docs", "images", "releases v1.2"}) QDir().mkpath(FtpOnDisk(dir + s("/") + s(folder)));
    WriteFile(FtpOnDisk(dir + s("/README")), QByteArray(1234, 'r'));
    WriteFile(FtpOnDisk(dir + s("/café-ñ menu.txt")), QByteArray(87, 'c'));
    WriteFile(FtpOnDisk(dir + s("/orvane-2.4.1-linux-x86_64.tar.gz")), QByteArray(456789, 'o'));
    ASSERT_TRUE(testsupport::MakeFtpFile(dir + s("/big.iso"), Q_INT64_C(3) << 30));
    WriteFile(FtpOnDisk(dir + s("/docs/guide.pdf")), QByteArray(2048, 'g'));

    mMail::FTPInitFolder = dir;
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->FTPViewer();
    w->FTPViewRefresh(QString());
    TreeNode docs = w->TreeViewDirectories->Find(dir + s("/docs"));
    ASSERT_TRUE(docs.IsValid());
    QTest::mouseClick(w->TreeViewDirectories->Widget()->viewport(), Qt::LeftButton, {},
                      w->TreeViewDirectories->NodeRect(docs).center());
    ASSERT_TRUE(WaitFor([&] { return w->ListViewFiles->Count() == 1; }));
    QTest::mouseClick(w->TreeViewDirectories->Widget()->viewport(), Qt::LeftButton, {},
                      w->TreeViewDirectories->NodeRect(w->TreeViewDirectories->Node(1)).center());
    ASSERT_TRUE(WaitFor([&] { return w->ListViewFiles->Count() == 7; }));
    w->StatusBarState->repaint();
    testsupport::ShownForScreenshot(kShowVar, QStringLiteral("viewer"));

    // A folder gone from the server: the list stays on /pub and the status
    // bar says why.
    QDir(FtpOnDisk(dir + s("/images"))).removeRecursively();
    QTest::mouseClick(w->TreeViewDirectories->Widget()->viewport(), Qt::LeftButton, {},
                      w->TreeViewDirectories->NodeRect(w->TreeViewDirectories->Find(dir + s("/images"))).center());
    ASSERT_TRUE(WaitFor([&] { return w->PanelText(s("TEXT")).contains(s("not listed")); }));
    w->StatusBarState->repaint();
    testsupport::ShownForScreenshot(kShowVar, QStringLiteral("refused"));

    // A folder of 2,000 files with sizes of every width, under a scroll bar.
    const QString many = testsupport::FreshFtpFolder(s("many files"));
    const int sizes[] = {5, 96, 123, 4567, 89012, 345678, 9012345};
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(testsupport::MakeFtpFile(many + QStringLiteral("/file%1.dat").arg(i, 4, 10, QLatin1Char('0')), sizes[i % 7]));
    mMail::FTPInitFolder = many;
    w->FTPViewRefresh(QString());
    ASSERT_TRUE(WaitFor([&] { return w->ListViewFiles->Count() == 2000; }));
    testsupport::ShownForScreenshot(kShowVar, QStringLiteral("sizes"));

    // A transfer window in the middle of a file, over a server that sends
    // slowly, with its rate shown.
    testsupport::FtpServerOptions options;
    options.writeLimit = 200000;
    testsupport::FtpServer paced(user(), password(), options);
    ASSERT_TRUE(paced.ok());
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(paced.port());
    QFile big(paced.root() + s("/orvane-2.4.1-linux-x86_64.tar.gz"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(40 * 1000 * 1000));
    big.close();
    QTemporaryDir local;
    ListView list;
    list.SetMultiSelect(true);
    list.AddColumn(s("NAME"), s("Name"));
    list.Add(s("/orvane-2.4.1-linux-x86_64.tar.gz"), s("orvane-2.4.1-linux-x86_64.tar.gz")).SetSelected(true);
    QPointer<fFTPTransfer> t = new fFTPTransfer;
    t->show();
    t->activateWindow();
    t->FillFilesArray(list, local.path(), s("DOWNLOAD"));
    ASSERT_TRUE(WaitFor([&] { return t && !t->lblTransferRate->text().isEmpty() && t->ProgressBarTrans->value() > 0; }));
    testsupport::ShownForScreenshot(kShowVar, QStringLiteral("transfer"));
    QTest::mouseClick(t->btnCancel, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return t.isNull();
    }));
}

TEST(FtpWindowPictures, ViewerAndTransferUnderXvfb) {
    if (testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP();
    testsupport::ScreenshotsOfChild(kShowVar, QStringLiteral("FtpPictureTest.ShownOnTheDisplayOfTheParent"),
                                    {{QStringLiteral("viewer"), QStringLiteral("ftp-viewer-xvfb")},
                                     {QStringLiteral("refused"), QStringLiteral("ftp-refused-xvfb")},
                                     {QStringLiteral("sizes"), QStringLiteral("ftp-sizes-xvfb")},
                                     {QStringLiteral("transfer"), QStringLiteral("ftp-transfer-xvfb")}});
}

}  // namespace
