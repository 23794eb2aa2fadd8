// The splash window: its version line, and the three ways it goes.

#include "DialogsFixture.h"

#include "../mainwindow/MainWindowFixture.h"

#include "ControlProps.h"
#include "Runtime.h"
#include "fSplash.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

namespace {

class Splash : public dialogstest::DialogTest {
protected:
    void TearDown() override {
        fSplash::Release();
        DialogTest::TearDown();
    }
};

TEST_F(Splash, TheVersionLineEndsInsideThePicture) {
    fSplash* s = fSplash::Instance();
    s->show();
    EXPECT_EQ(s->lblVersion->text(), QStringLiteral("Version 1.0.0"));
    EXPECT_EQ(s->lblProductName->text(), QStringLiteral("Orvane"));
    EXPECT_EQ(s->lblProductDesc->text(), QStringLiteral("Internet Communication Services"));
    // The picture's right edge is at 120 + 7005 twips; the line ends 100 before it.
    const int right = s->lblVersion->geometry().right() + 1;
    EXPECT_NEAR(right, TwipsToPixels(120 + 7005 - 100), 1);
    // Wide enough for its text (plus the 50 twips of room).
    const int textWidth = QFontMetrics(s->lblVersion->font()).horizontalAdvance(s->lblVersion->text());
    EXPECT_GE(s->lblVersion->width(), textWidth);
    EXPECT_EQ(s->size(), QSize(TwipsToPixels(7245), TwipsToPixels(4905)));
    // Every label fits inside the window.
    for (const QLabel* l : {s->lblProductName, s->lblProductDesc, s->lblVersion})
        EXPECT_TRUE(s->rect().contains(l->geometry())) << l->text().toStdString();
}

TEST_F(Splash, AKeyPressClosesItAndALaterReleaseDoesNothing) {
    fSplash::Instance()->show();
    ASSERT_TRUE(fSplash::Exists());
    QTest::keyClick(fSplash::Instance(), Qt::Key_Space);
    EXPECT_FALSE(fSplash::Exists());
    fSplash::Release();
    EXPECT_FALSE(fSplash::Exists());
}

TEST_F(Splash, TheMainWindowsLoadReleasesIt) {
    QFile::copy(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb"), pf.file(QStringLiteral("Toolbars.Mdb")));
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    dialogstest::RegisterWindows();
    WindowServicesGet()->SplashShow();
    ASSERT_TRUE(fSplash::Exists());
    WindowServicesGet()->MainWindowShow();
    EXPECT_FALSE(fSplash::Exists());
    mainwindowtest::CloseAllMainWindows();
}

TEST_F(Splash, StartUpReleasesItWhenTheSettingsFailToLoad) {
    // The default account's row is missing: Main ends the start-up.
    pf.exec(QStringLiteral("INSERT INTO Globals (AcountDefaultID, InboxFolder, SentItemsFolder) VALUES (5, ?, ?)"),
            {pf.path() + QStringLiteral("/Inbox/"), pf.path() + QStringLiteral("/SentItems/")});
    dialogstest::RegisterWindows();
    EXPECT_FALSE(mMail::Main());
    EXPECT_FALSE(fSplash::Exists());
}

}  // namespace
