/*
 * Loads the toolbar layouts into real controls and checks that they hold what the windows rely on:
 * the bands, the keys in each band, pictures on the buttons and items that don't overlap. The
 * expectations stand in two Window tables, and one test runs the same checks over both. LayoutFile
 * supplies the path each control loads from. The last test writes images for viewing and is
 * skipped unless a folder is named.
 */
#include "ControlProps.h"
#include "ToolbarFixture.h"
#include "TrovToolBar.h"
#include "Runtime.h"
#include "TrovUtilsMdl.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using toolbartest::LayoutFile;

namespace {

// bands and keysOfBand run in parallel: entry i of one belongs to entry i of the other, so both
// must be changed together.
struct Window {
    const char* keys;
    QStringList bands;
    // The keys each band must hold (what the window enables with that band).
    QList<QStringList> keysOfBand;
    // Keys the window reaches through ButtonObject or ButtonControl.
    QStringList lookedUp;
};

// STOP and FIND belong to both bands. They can't be listed in lookedUp, where each key must occur
// exactly once in the control.
const Window kMain{"MESSAGES;BROWSE;",
                   {"MESSAGES", "BROWSE"},
                   {{"CONNECT", "DISCONNECT", "STOP", "DELETE", "DELETE_SERVER", "FIND", "MESSAGE_REPLY", "MESSAGE_FORWARD",
                     "MESSAGE_REPLY_ALL", "MESSAGES_RECIVE", "MESSAGES_SEND", "MESSAGES_SEND_RECIVE", "COPY", "PASTE"},
                    {"BACK", "NEXT", "BROWSE_HOME", "PRINT", "STOP", "FIND"}},
                   {"BACK", "NEXT"}};
const Window kMessage{"MESSAGE_GNR;MESSAGE_FORMAT;",
                      {"MESSAGE_GNR", "MESSAGE_FORMAT"},
                      {{"SEND", "SAVE", "MESSAGE_REPLY", "MESSAGE_REPLY_ALL", "MESSAGE_FORWARD", "ADD_ATTACHMENT"},
                       {"COPY", "PASTE", "LEFT_TO_RIGHT", "RIGHT_TO_LEFT", "INDENT_IN", "INDENT_OUT", "BOLD", "ITALIC",
                        "UNDERLINE", "STRIKETHRU", "BULLETS", "ALIGN_LEFT", "ALIGN_RIGHT", "ALIGN_CENTER", "FONTS", "COLORS",
                        "FONTS_COMBO", "FONTS_SIZES_COMBO"}},
                      {"SEND", "ADD_ATTACHMENT", "BOLD", "ITALIC", "UNDERLINE", "STRIKETHRU", "BULLETS", "FONTS_COMBO",
                       "FONTS_SIZES_COMBO"}};

TEST(ShippedLayouts, EveryKeyTheWindowsUseIsThere) {
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb")));
    LayoutFile f;
    for (const Window& w : {kMain, kMessage}) {
        TrovToolBar bar;
        bar.resize(900, 60);
        bar.ToolBarsLoad(f.path(), QString::fromLatin1(w.keys));
        // Stops the test if a band is missing, since the checks below fetch each band by key.
        ASSERT_EQ(bar.Count(), 2) << w.keys;
        for (int i = 0; i < w.bands.size(); ++i) {
            cToolBar* band = bar.Item(w.bands[i]);
            EXPECT_TRUE(band->Visible());
            QStringList held;
            for (const cButton* b : band->Items()) held << b->Key();
            // Checks one way only: a band may hold more keys than the table lists, but none fewer.
            for (const QString& key : w.keysOfBand[i]) EXPECT_TRUE(held.contains(key)) << key.toStdString() << " in " << w.keys;
            for (const cButton* b : band->Items()) {
                // Every button needs a picture. Anything else must be a plain combo box, so a
                // check box or sorted combo in the layout fails here.
                if (b->ControlType == ControlButton)
                    EXPECT_FALSE(b->Picture().isNull()) << b->Key().toStdString();
                else
                    EXPECT_EQ(b->ControlType, ControlComboBox) << b->Key().toStdString();
            }
            // No item sits on a separator or on another item.
            QList<QPair<int, int>> spans;
            // Each item becomes a pair of left and right edge, and each separator a span one twip
            // wide. Once sorted by left edge, comparing neighbours is enough. A button at 10 with
            // width 370 gives (10, 380), so the next span may start at 380 but not at 379.
            for (const cButton* b : band->Items()) spans << qMakePair(int(b->Left), b->Left + b->Width);
            for (int s = 1; s <= band->SeperatorsCount(); ++s)
                spans << qMakePair(band->SeperatorItem(s)->X1(), band->SeperatorItem(s)->X1() + 1);
            std::sort(spans.begin(), spans.end());
            for (int s = 1; s < spans.size(); ++s)
                EXPECT_LE(spans[s - 1].second, spans[s].first) << w.bands[i].toStdString() << " at " << spans[s].first;
        }
        for (const QString& key : w.lookedUp) {
            // ButtonObject and ButtonControl take no toolbar, so a key present in two bands would
            // leave it unclear which item a window gets.
            int copies = 0;
            for (const cToolBar* t : bar.ToolBars())
                for (const cButton* b : t->Items()) copies += b->Key() == key ? 1 : 0;
            EXPECT_EQ(copies, 1) << key.toStdString();
            ASSERT_NE(bar.ButtonControl(key), nullptr) << key.toStdString();
        }
    }
}

TEST(ShippedLayouts, PicturesComeFromTheLibraryFolder) {
    LayoutFile f;
    TrovToolBar bar;
    bar.DataBaseFileName = f.path();
    // Pointing the control at another layout file doesn't move its picture folder.
    EXPECT_EQ(bar.PictureFilesFolder, TrovToolBars::UtilsMdl::LibraryFolder());
    for (const char* key : {"CONNECT", "BACK", "SEND", "ADD_ATTACHMENT", "MESSAGES_SEND_RECIVE"})
        EXPECT_FALSE(bar.PictureGet(QString::fromLatin1(key)).isNull()) << key;
}

// Pictures of the control for a person to look at: written when
// ORV_SCREENSHOT_DIR names a folder.
TEST(ShippedLayouts, Screenshots) {
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    // The skip also leaves the test, so no window is built in an ordinary run.
    if (dir.isEmpty()) GTEST_SKIP() << "ORV_SCREENSHOT_DIR not set";
    LayoutFile f;
    QMainWindow host;
    host.setWindowTitle(QStringLiteral("Orvane"));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent, but addWidget hands both controls to central, and the host
    // destroys them with it.
    auto* main = new TrovToolBar;
    auto* message = new TrovToolBar;
    layout->addWidget(main);
    layout->addWidget(message);
    layout->addStretch();
    host.setCentralWidget(central);
    host.resize(760, 260);
    host.show();
    main->ToolBarsLoad(f.path(), QStringLiteral("MESSAGES;BROWSE;"));
    message->ToolBarsLoad(f.path(), QStringLiteral("MESSAGE_GNR;MESSAGE_FORMAT;"));
    // Fills the edit field without raising a click or needing the text in the list.
    qobject_cast<OldComboBox*>(message->ButtonControl(QStringLiteral("FONTS_COMBO")))->SetText(QStringLiteral("DejaVu Sans"));
    qobject_cast<OldComboBox*>(message->ButtonControl(QStringLiteral("FONTS_SIZES_COMBO")))->SetText(QStringLiteral("10"));
    message->ButtonObject(QStringLiteral("BOLD"))->SetPressed(true);
    // The grabs need a window that is up and has handled its pending layout and paint events.
    testsupport::WaitFor([&] { return host.isVisible(); });
    pump();
    // Saving fails when the folder doesn't exist, and that fails the test.
    EXPECT_TRUE(host.grab().save(dir + QStringLiteral("/toolbar-host.png")));
    EXPECT_TRUE(main->grab().save(dir + QStringLiteral("/toolbar-main.png")));
    // The menu has no parent, so the pointer has to delete it.
    std::unique_ptr<QMenu> menu(main->CreatePopupMenuWidget(nullptr));
    // popup returns at once, where exec would block until someone chose an entry.
    menu->popup(QPoint(100, 100));
    pump();
    EXPECT_TRUE(menu->grab().save(dir + QStringLiteral("/toolbar-menu.png")));
}

}  // namespace
