// A "Toolbars.Mdb" that cannot serve as the toolbar database: the main window
// names it once, runs on without the toolbars, and leaves the file's bytes
// as they were.

#include "MainWindowFixture.h"

#include "Database.h"
#include "TestSupport.h"
#include "TrovToolBar.h"

#include <QFile>

using namespace mainwindowtest;

TEST_F(MainWindowTest, AnUnusableToolbarFileIsNamedOnceAndLeftAsItIs) {
    const struct {
        const char* name;
        bool present;
        QByteArray bytes;
        const char* problem;
    } cases[] = {
        {"missing", false, QByteArray(), "it does not exist"},
        {"empty", true, QByteArray(), "it is empty (0 bytes)"},
        {"damaged", true, testsupport::RandomBytes(3 * 4096 + 17, 43), "it is not a database of this program"},
    };
    const QString path = folder().file(QStringLiteral("Toolbars.Mdb"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Database::ClearRefusedForTesting();
        QFile::remove(path);
        if (c.present) testsupport::WriteFile(path, c.bytes);
        testsupport::MsgBoxRecorder boxes;
        QPointer<fMail> w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->TrovToolBarMain->Count(), 0);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(QLatin1Char('"') + path + QLatin1Char('"')))
            << boxes.shown()[0].prompt.toStdString();
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(QLatin1String(c.problem))) << boxes.shown()[0].prompt.toStdString();

        // Once: a window opened later says nothing more.
        CloseAllMainWindows();
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(boxes.shown().size(), 1u);
        CloseAllMainWindows();

        EXPECT_EQ(QFile::exists(path), c.present);
        if (c.present) EXPECT_EQ(testsupport::ReadFile(path), c.bytes);
    }
    Database::ClearRefusedForTesting();
}
