/*
 * Runs toolbar loading, saving and picture lookup against an SQLite layout file and checks both
 * the live objects and the stored rows. A test builds a LayoutFile, fills its tables with SQL and
 * lets a TrovToolBar read it, mostly through ToolBarsLoad. Saving is reached through Properties(),
 * where a handler set with SetDesigner plays the user's editing and returns true to have the
 * result written; the rows are then read back with plain SQL. The designer handler and the list of
 * refused files are shared by the whole process, so a test that changes them puts them back.
 */
#include "ControlProps.h"
#include "Database.h"
#include "Runtime.h"
#include "ToolbarFixture.h"
#include "TrovToolBar.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using toolbartest::LayoutFile;

namespace {

// Keeps the order of ToolBars(), so a comparison checks the load order as well as which toolbars
// are there.
QStringList toolbarKeys(const TrovToolBar& bar) {
    QStringList out;
    for (const cToolBar* t : bar.ToolBars()) out << t->Key();
    return out;
}

// Separators do not show up here: the fixture's "-" row of ONE is absent from the expected lists
// and is reached through SeperatorItem instead.
QStringList itemKeys(const cToolBar* t) {
    QStringList out;
    for (const cButton* b : t->Items()) out << b->Key();
    return out;
}

// Three toolbars of two hosts: ONE and TWO for this one, OTHER for another.
void fillFixture(const LayoutFile& f) {
    // The rows are chosen for their edge cases: a caption with blanks around it, heights of 0, 500
    // and NULL, one hidden toolbar. TWO has the lower ID, so ID order differs from the order of
    // the keys in the filter "ONE;TWO;".
    f.addToolbar(1, QStringLiteral("TWO"), QStringLiteral("  Second  "), 0);
    f.addToolbar(2, QStringLiteral("ONE"), QStringLiteral("First"), 500, false);
    f.addToolbar(3, QStringLiteral("OTHER"), QStringLiteral("Other host"), QVariant());
    // A left or width of 0 asks for the next free place or the default size, while a top of 0 is a
    // real position. COPY, stored with left 0 and width 0, comes out at 10 and 370 wide.
    f.addItem(2, 1, QStringLiteral("COPY"), ControlButton, 15, 0, 0, 0, QStringLiteral("Copy it"));
    // The key "-" makes this row a separator, although its type is that of a button.
    f.addItem(2, 2, QStringLiteral("-"), ControlButton, 0, 0);
    f.addItem(2, 3, QStringLiteral("FONT"), ControlComboBox, 30, 600, 2000);
    // The null tooltip is stored as NULL; the load then derives a text from the key, giving
    // "O'neil".
    f.addItem(2, 4, QStringLiteral("O'NEIL"), ControlButton, 0, 0, 0, 0, QString());
    f.addItem(1, 1, QStringLiteral("PASTE"), ControlButton);
    f.addItem(3, 1, QStringLiteral("FOREIGN"), ControlButton, 0, 0, 0, 0, QStringLiteral("Kept"));
}

TEST(ToolbarStore, LoadsTheListedToolbarsInIdOrder) {
    LayoutFile f(true);
    fillFixture(f);
    TrovToolBar bar;
    QSignalSpy heights(&bar, &TrovToolBar::HeightChanged);
    // The closing semicolon adds no third key: the clause checked below has two conditions.
    bar.ToolBarsLoad(f.path(), QStringLiteral("ONE;TWO;"));
    EXPECT_FALSE(IsHourglass());
    EXPECT_EQ(bar.DataBaseFileName, f.path());
    EXPECT_EQ(bar.SQLWhere(), QStringLiteral("WHERE (Key='ONE' OR Key='TWO')"));
    // Stops here unless both toolbars loaded, because the pointers taken next are used without a
    // check.
    ASSERT_EQ(toolbarKeys(bar), (QStringList{"TWO", "ONE"}));
    cToolBar* two = bar.Item(QStringLiteral("TWO"));
    cToolBar* one = bar.Item(QStringLiteral("ONE"));
    // The stored caption "  Second  " loses its outer blanks.
    EXPECT_EQ(two->Caption, QStringLiteral("Second"));
    EXPECT_EQ(two->ID, 1);
    EXPECT_EQ(one->ID, 2);
    EXPECT_EQ(two->Height(), 400);  // 0 keeps the default
    // The band is 20 higher than its toolbar: 400 + 20 here and 500 + 20 for ONE.
    EXPECT_EQ(bar.BandHeight(QStringLiteral("TWO")), 420);
    EXPECT_EQ(one->Height(), 500);
    EXPECT_EQ(bar.BandHeight(QStringLiteral("ONE")), 520);
    EXPECT_FALSE(one->Visible());
    EXPECT_TRUE(two->Visible());

    EXPECT_EQ(itemKeys(one), (QStringList{"COPY", "FONT", "O'NEIL"}));
    const cButton* copy = one->Item(QStringLiteral("COPY"));
    EXPECT_EQ(copy->Top, 15);
    EXPECT_EQ(copy->Left, 10);
    EXPECT_EQ(copy->ToolTip, QStringLiteral("Copy it"));
    EXPECT_FALSE(copy->Picture().isNull());  // stock picture
    // Read from the widget itself, to show that the item's position reached its control.
    EXPECT_EQ(Twips::Top(copy->Control), 15);
    // The separator after COPY: 10 + 370 + 100.
    EXPECT_EQ(one->SeperatorItem(1)->X1(), 480);
    // One separator has two lines, the second 15 to the right of the first: 480 + 15.
    EXPECT_EQ(one->SeperatorItem(2)->X1(), 495);
    const cButton* font = one->Item(QStringLiteral("FONT"));
    EXPECT_EQ(font->Left, 600);
    EXPECT_EQ(font->Width, 2000);
    EXPECT_EQ(Twips::Width(font->Control), 2000);
    EXPECT_EQ(font->Top, 30);
    const cButton* oneil = one->Item(QStringLiteral("O'NEIL"));
    EXPECT_EQ(oneil->Left, 2610);  // 600 + 2000 + 10
    EXPECT_EQ(oneil->Top, 0);      // a stored 0 is the top edge
    EXPECT_EQ(oneil->ToolTip, QStringLiteral("O'neil"));
}

// Each block needs its own TrovToolBar, because a bar remembers its filter and file name from one
// load to the next.
TEST(ToolbarStore, FilterRulesOfRepeatedLoads) {
    LayoutFile f(true);
    fillFixture(f);
    {
        TrovToolBar bar;
        bar.ToolBarsLoad(f.path());  // the first load with no list reads everything
        EXPECT_EQ(toolbarKeys(bar), (QStringList{"TWO", "ONE", "OTHER"}));
        EXPECT_TRUE(bar.SQLWhere().isEmpty());
    }
    {
        TrovToolBar bar;
        bar.ToolBarsLoad(f.path(), QStringLiteral("OTHER;"));
        bar.Clear();
        // The empty path likewise keeps the file of the last load. Clear() removed the toolbars
        // first, so OTHER can only come from this second load.
        bar.ToolBarsLoad(QString(), QString());  // the filter of the last load stays
        EXPECT_EQ(toolbarKeys(bar), QStringList{"OTHER"});
    }
    {
        TrovToolBar bar;
        // A list without a key differs from no list: it gives an empty condition that selects
        // nothing, where an absent list on a first load selects everything.
        bar.ToolBarsLoad(f.path(), QStringLiteral(";"));
        EXPECT_EQ(bar.SQLWhere(), QStringLiteral("WHERE ()"));
        EXPECT_EQ(bar.Count(), 0);
        EXPECT_FALSE(IsHourglass());
    }
    {
        TrovToolBar bar;  // a key with a quote is only a value
        // Were the key pasted in raw, its quote would end the literal and '1'='1' would match
        // every row; a count of 0 shows that it was compared as text.
        bar.ToolBarsLoad(f.path(), QStringLiteral("X' OR '1'='1;"));
        EXPECT_EQ(bar.Count(), 0);
    }
    {
        TrovToolBar bar;  // a missing file loads nothing and is named once
        // Has to be in place before the first load, which raises the one box counted below.
        testsupport::MsgBoxRecorder boxes;
        bar.ToolBarsLoad(f.folder() + QStringLiteral("/missing.Mdb"), QStringLiteral("ONE;"));
        bar.ToolBarsLoad(QString(), QStringLiteral("ONE;"));
        EXPECT_EQ(bar.Count(), 0);
        EXPECT_EQ(boxes.shown().size(), 1u);
        // SQLite by default creates a missing database when it opens one, so this checks that the
        // load left no new file behind.
        EXPECT_FALSE(QFileInfo::exists(f.folder() + QStringLiteral("/missing.Mdb")));
    }
}

// The bad row sits second in the second of three toolbars, with a good row after it and a whole
// toolbar after that. What remains shows where the load stopped: FIRST and the part of SECOND
// built so far stay, while AFTER and THIRD do not appear.
TEST(ToolbarStore, ABadRowEndsTheLoadKeepingWhatWasBuilt) {
    struct Bad {
        // Printed with a failed check to tell which case it was.
        const char* what;
        int type;
        const char* key;
        int left;
        QStringList kept;  // items of SECOND after the load
    };
    // In the last case WIDE itself is built, and the failure comes from working out where its
    // successor would go: 32600 + 370 + 10 = 32980, more than the 32767 a signed 16-bit number
    // holds. That is why WIDE is among the kept items, while ODD and the repeated GOOD add
    // nothing.
    const Bad cases[] = {
        {"kind outside 1 to 4", 9, "ODD", 0, {"GOOD"}},
        {"key used twice", ControlButton, "GOOD", 0, {"GOOD"}},
        {"next place out of range", ControlButton, "WIDE", 32600, {"GOOD", "WIDE"}},
    };
    for (const Bad& c : cases) {
        LayoutFile f(true);
        f.addToolbar(1, QStringLiteral("FIRST"), QStringLiteral("First"));
        f.addToolbar(2, QStringLiteral("SECOND"), QStringLiteral("Second"));
        f.addToolbar(3, QStringLiteral("THIRD"), QStringLiteral("Third"));
        f.addItem(1, 1, QStringLiteral("A"), ControlButton);
        f.addItem(2, 1, QStringLiteral("GOOD"), ControlButton);
        f.addItem(2, 2, QString::fromLatin1(c.key), c.type, 0, c.left);
        f.addItem(2, 3, QStringLiteral("AFTER"), ControlButton);
        f.addItem(3, 1, QStringLiteral("NEVER"), ControlButton);
        TrovToolBar bar;
        // An empty list on a first load sets no filter, so all three toolbars are candidates.
        bar.ToolBarsLoad(f.path(), QString());
        EXPECT_EQ(toolbarKeys(bar), (QStringList{"FIRST", "SECOND"})) << c.what;
        EXPECT_EQ(itemKeys(bar.Item(QStringLiteral("SECOND"))), c.kept) << c.what;
        EXPECT_EQ(bar.ButtonObject(QStringLiteral("NEVER")), nullptr);
        EXPECT_FALSE(IsHourglass());
        // No orphan control acts for an item.
        EXPECT_EQ(bar.Item(QStringLiteral("SECOND"))->Control->findChildren<ThreeDCommand*>().size(), c.kept.size()) << c.what;
    }
}

TEST(ToolbarStore, ALoadOfEverythingSavesOnlyWhatItLoaded) {
    LayoutFile f(true);
    fillFixture(f);
    // SetDesigner replaces a handler shared by all bars and returns the old one, which is put back
    // below. This one edits nothing and returns true, so Properties() goes on to save.
    auto previous = TrovToolBar::SetDesigner([](TrovToolBar&, int) { return true; });
    {
        TrovToolBar bar;
        bar.ToolBarsLoad(f.path());
        // Another host adds its toolbar meanwhile.
        f.addToolbar(9, QStringLiteral("LATE"), QStringLiteral("Late host"));
        f.addItem(9, 1, QStringLiteral("LATEKEY"), ControlButton);
        // OTHER, with ID 3, was loaded and is then removed here, so its rows must go. LATE, with
        // ID 9, is absent from the bar too, but only because it came after the load; the save must
        // tell the two apart.
        bar.RemoveItem(QStringLiteral("OTHER"));
        bar.Properties();
    }
    TrovToolBar::SetDesigner(previous);
    EXPECT_EQ(f.rows(QStringLiteral("SELECT ID, \"Key\" FROM TV_ToolBars ORDER BY ID")),
              (QStringList{"1|TWO", "2|ONE", "9|LATE"}));
    // The removed toolbar's item rows go with it.
    EXPECT_EQ(f.rows(QStringLiteral("SELECT ToolBarID, ButtonKey FROM TV_ToolBarsButtons WHERE ToolBarID IN (3, 9)")),
              QStringList{"9|LATEKEY"});
}

TEST(ToolbarStore, SaveRoundTripKeepsOtherHostsAndStoredColumns) {
    LayoutFile f(true);
    fillFixture(f);
    // Another host's toolbar with ID 4 that a new toolbar here must not take.
    f.addToolbar(4, QStringLiteral("FAR"), QStringLiteral("Far host"));
    f.addItem(4, 1, QStringLiteral("FARKEY"), ControlButton);

    bool ok = true;
    auto previous = TrovToolBar::SetDesigner([&](TrovToolBar& bar, int) {
        // The designer's work: move COPY to the end, drop nothing, add a toolbar.
        cToolBar* one = bar.Item(QStringLiteral("ONE"));
        // Setting a key, even to the value it already has, moves the item to the end, so the order
        // becomes FONT, O'NEIL, COPY.
        one->Item(QStringLiteral("COPY"))->SetKey(QStringLiteral("COPY"));
        // The quote in the key checks that the save stores it as plain text.
        cToolBar* fresh = bar.AddToolbar(QStringLiteral("NEW'ONE"), QStringLiteral("Fresh"));
        fresh->AddButton(QStringLiteral("HELP"), ControlButton);
        return ok;
    });
    {
        TrovToolBar bar;
        bar.ToolBarsLoad(f.path(), QStringLiteral("ONE;TWO;"));
        bar.Item(QStringLiteral("ONE"))->Item(QStringLiteral("FONT"))->ObjectToControl();
        bar.Properties();
        // The filtered load saw only IDs 1 and 2, yet 3 and 4 are taken in the file as well. The
        // new toolbar ends up with 5, one past the highest stored ID.
        EXPECT_NE(bar.Item(QStringLiteral("NEW'ONE"))->ID, 4);
    }
    TrovToolBar::SetDesigner(previous);

    // Other hosts' rows are untouched.
    EXPECT_EQ(f.rows(QStringLiteral("SELECT ID, Caption FROM TV_ToolBars WHERE \"Key\" IN ('OTHER','FAR') ORDER BY ID")),
              (QStringList{"3|Other host", "4|Far host"}));
    EXPECT_EQ(f.rows(QStringLiteral("SELECT ButtonKey, ToolTip FROM TV_ToolBarsButtons WHERE ToolBarID IN (3,4) ORDER BY ToolBarID")),
              (QStringList{"FOREIGN|Kept", "FARKEY|NULL"}));
    // ONE keeps its Visible; items renumbered, separator keeps its Order, tooltips kept.
    EXPECT_EQ(f.rows(QStringLiteral("SELECT ID, Caption, Height, Visible FROM TV_ToolBars WHERE \"Key\"='ONE'")),
              QStringList{"2|First|500|0"});
    // Before the save the orders were COPY 1, separator 2, FONT 3, O'NEIL 4. The items are
    // renumbered 1 to 3 without counting the separator, which stays at 2 and so shares that number
    // with O'NEIL; sorting by key as well makes the listing definite. The tooltip derived for
    // O'NEIL is not written: its column is still NULL.
    EXPECT_EQ(f.rows(QStringLiteral("SELECT \"Order\", ButtonKey, ToolTip FROM TV_ToolBarsButtons WHERE ToolBarID=2 "
                                    "ORDER BY \"Order\", ButtonKey")),
              (QStringList{"1|FONT|NULL", "2|-|NULL", "2|O'NEIL|NULL", "3|COPY|Copy it"}));
    // SQL writes a quote inside a literal as two quotes.
    const QStringList fresh = f.rows(QStringLiteral("SELECT ID, Visible FROM TV_ToolBars WHERE \"Key\"='NEW''ONE'"));
    // Guards the index used on the next line.
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(fresh[0], QStringLiteral("5|1"));
    EXPECT_EQ(f.rows(QStringLiteral("SELECT ButtonKey FROM TV_ToolBarsButtons WHERE ToolBarID=5")), QStringList{"HELP"});

    // Loading again gives the saved layout.
    TrovToolBar again;
    again.ToolBarsLoad(f.path(), QStringLiteral("ONE;TWO;NEW'ONE;"));
    EXPECT_EQ(toolbarKeys(again), (QStringList{"TWO", "ONE", "NEW'ONE"}));
    // COPY now comes last by its stored order, and its tooltip has survived the move.
    EXPECT_EQ(itemKeys(again.Item(QStringLiteral("ONE"))), (QStringList{"FONT", "O'NEIL", "COPY"}));
    EXPECT_EQ(again.Item(QStringLiteral("ONE"))->Item(QStringLiteral("COPY"))->ToolTip, QStringLiteral("Copy it"));
}

TEST(ToolbarStore, AFailedSaveLeavesTheFileAsItWas) {
    LayoutFile f(true);
    fillFixture(f);
    // Taken before the load and in a fixed order, so that the two listings can be compared as
    // text.
    const QStringList before = f.rows(QStringLiteral("SELECT * FROM TV_ToolBarsButtons ORDER BY ToolBarID, \"Order\""));
    auto previous = TrovToolBar::SetDesigner([&](TrovToolBar&, int) {
        // A statement of the save fails part-way: the item rows are locked away.
        f.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TV_ToolBarsButtons WHEN NEW.ButtonKey='FONT' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // Returning true starts the save, which meets the trigger when it writes the FONT row. The
        // load is over by now and has not been disturbed.
        return true;
    });
    testsupport::MsgBoxRecorder boxes;
    {
        TrovToolBar bar;
        bar.ToolBarsLoad(f.path(), QStringLiteral("ONE;TWO;"));
        bar.Properties();
    }
    TrovToolBar::SetDesigner(previous);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The trigger refuses FONT alone, so whatever the save changed before reaching that row has to
    // be undone for the listings to match.
    EXPECT_EQ(f.rows(QStringLiteral("SELECT * FROM TV_ToolBarsButtons ORDER BY ToolBarID, \"Order\"")), before);
    EXPECT_EQ(f.rows(QStringLiteral("SELECT COUNT(*) FROM TV_ToolBars")), QStringList{"3"});
}

TEST(ToolbarStore, PictureGetLooksInImageListsThenTheCatalogue) {
    LayoutFile f(true);
    // Picture files in the folder: a red one for CONNECT, a blue one claimed by COPY.
    auto write = [&](const QString& name, Qt::GlobalColor colour) {
        QPixmap p(16, 16);
        p.fill(colour);
        // An ASSERT ends only the function it stands in, here the lambda; the test itself would go
        // on.
        ASSERT_TRUE(p.save(f.folder() + QLatin1Char('/') + name, "PNG"));
    };
    write(QStringLiteral("red.png"), Qt::red);
    write(QStringLiteral("blue.png"), Qt::blue);
    // CONNECT alone is to be found through this table, by its key or by its ID 40. COPY and
    // HOSTKEY are also in image lists, which are asked first, so their blue.png must not appear.
    // The remaining rows have no file that may be used.
    f.exec(QStringLiteral("INSERT INTO TV_Buttons (ID, \"Key\", PictureFileName) VALUES "
                          "(40, 'CONNECT', 'red.png'), (8, 'COPY', 'blue.png'), (9, 'ESCAPE', '../red.png'), "
                          "(10, 'GONE', 'missing.png'), (11, 'EMPTY', NULL), (12, 'HOSTKEY', 'blue.png')"));
    TrovToolBar bar;
    // Set directly, because this test looks up pictures without loading a toolbar.
    bar.DataBaseFileName = f.path();
    bar.PictureFilesFolder = f.folder();
    ImageList host;
    QPixmap green(16, 16);
    green.fill(Qt::green);
    host.Add(QStringLiteral("HOSTKEY"), green);
    bar.SetImageList(&host);

    // The test pictures are one plain colour, so the middle pixel of 16 by 16 identifies them. A
    // null picture gives an invalid QColor, which is how the checks below see that nothing was
    // found.
    auto colour = [&](const QVariant& index) {
        const QPixmap p = bar.PictureGet(index);
        return p.isNull() ? QColor() : p.toImage().pixelColor(8, 8);
    };
    EXPECT_EQ(colour(QStringLiteral("CONNECT")), QColor(Qt::red));
    EXPECT_EQ(colour(40), QColor(Qt::red));  // a number beyond the image lists looks up ID
    EXPECT_EQ(bar.PictureGet(7).toImage(), bar.ImageListMain()->Item(7)->Picture().toImage());  // within: by position
    EXPECT_NE(colour(QStringLiteral("COPY")), QColor(Qt::blue));  // the control's own list wins
    EXPECT_TRUE(colour(QStringLiteral("COPY")).isValid());
    EXPECT_EQ(colour(QStringLiteral("HOSTKEY")), QColor(Qt::green));  // then the host's list
    EXPECT_FALSE(colour(QStringLiteral("ESCAPE")).isValid());  // a name leaving the folder is refused
    EXPECT_FALSE(colour(QStringLiteral("GONE")).isValid());
    EXPECT_FALSE(colour(QStringLiteral("EMPTY")).isValid());
    EXPECT_FALSE(colour(QStringLiteral("NOKEY")).isValid());
    EXPECT_FALSE(colour(QString()).isValid());
    EXPECT_EQ(bar.ListImageItemGet(QString()), nullptr);
    // CONNECT was red a moment ago. The lookup follows the file name as it is set now, and an
    // absent file gives no picture.
    bar.DataBaseFileName = f.folder() + QStringLiteral("/none.Mdb");
    EXPECT_FALSE(colour(QStringLiteral("CONNECT")).isValid());
}

// A load reads the pictures of all its buttons at once; each button still gets
// the first catalogue row of its key (by ID, letter case ignored), and a
// picture asked for after the load is read afresh.
TEST(ToolbarStore, ALoadGivesEachButtonTheFirstCatalogueRowOfItsKey) {
    LayoutFile f(true);
    for (const auto& [name, colour] : {std::pair{"red.png", Qt::red}, std::pair{"blue.png", Qt::blue}}) {
        QPixmap p(16, 16);
        p.fill(colour);
        ASSERT_TRUE(p.save(f.folder() + QLatin1Char('/') + QLatin1String(name), "PNG"));
    }
    // LATER matches two rows. The one with ID 50 is inserted first and is blue, so a red button
    // shows that the lower ID, 41, won.
    f.exec(QStringLiteral("INSERT INTO TV_Buttons (ID, \"Key\", PictureFileName) VALUES "
                          "(50, 'later', 'blue.png'), (41, 'Later', 'red.png'), (42, 'OTHER', 'blue.png')"));
    f.exec(QStringLiteral("INSERT INTO TV_ToolBars (ID, \"Key\", Caption, Height, Visible) VALUES (9, 'PICS', 'Pics', 400, 1)"));
    // The letter case differs from the catalogue: 'LATER' against 'Later', 'other' against
    // 'OTHER'. 'NONE' has no catalogue row at all.
    f.exec(QStringLiteral("INSERT INTO TV_ToolBarsButtons (ToolBarID, \"Order\", ButtonKey, ControlType, Top, \"Left\", "
                          "Width, Height, ToolTip) VALUES (9, 1, 'LATER', 1, 15, 10, 370, 370, 'a'), "
                          "(9, 2, 'other', 1, 15, 390, 370, 370, 'b'), (9, 3, 'NONE', 1, 15, 770, 370, 370, 'c')"));
    TrovToolBar bar;
    // Set before the load, because that is when the pictures of the buttons are read.
    bar.PictureFilesFolder = f.folder();
    bar.ToolBarsLoad(f.path(), QStringLiteral("PICS;"));
    const auto colour = [](const QPixmap& p) { return p.isNull() ? QColor() : p.toImage().pixelColor(8, 8); };
    ASSERT_NE(bar.ButtonObject(QStringLiteral("LATER")), nullptr);
    EXPECT_EQ(colour(bar.ButtonObject(QStringLiteral("LATER"))->Picture()), QColor(Qt::red));
    EXPECT_EQ(colour(bar.ButtonObject(QStringLiteral("other"))->Picture()), QColor(Qt::blue));
    EXPECT_FALSE(colour(bar.ButtonObject(QStringLiteral("NONE"))->Picture()).isValid());

    // After the load: the catalogue as it is now.
    f.exec(QStringLiteral("UPDATE TV_Buttons SET PictureFileName='blue.png' WHERE ID=41"));
    // The row with ID 41 now names blue.png, so a red answer would come from what the load had
    // read.
    EXPECT_EQ(colour(bar.PictureGet(QStringLiteral("LATER"))), QColor(Qt::blue));
}

}  // namespace

// A window opened after another reads the layout file as it is now: what an
// earlier load read is used again only while the file is unchanged. Each
// change comes right after the first load, well within one tick of the
// file system's clock.
TEST(ToolbarStore, ALoadAfterTheFileChangedReadsWhatTheFileHoldsNow) {
    // One change made to the file between two loads, and what the second load must then give.
    struct Case {
        const char* name;
        std::function<void(const LayoutFile&)> change;
        // Empty means that nothing may load; the caption and items are then not compared.
        QStringList keys;      // toolbar keys of the second load
        QString caption;       // caption of its first toolbar
        QStringList items;     // item keys of its first toolbar
    };
    // The fixture's toolbar with ID 1 is TWO, so a change to ID 1 shows in the first toolbar of
    // the second load. With that row deleted, ONE moves to the front and its items are compared
    // instead.
    const std::vector<Case> cases = {
        {"unchanged", [](const LayoutFile&) {}, {"TWO", "ONE"}, "Second", {"PASTE"}},
        {"caption", [](const LayoutFile& f) { f.exec(QStringLiteral("UPDATE TV_ToolBars SET Caption='Renamed' WHERE ID=1")); },
         {"TWO", "ONE"}, "Renamed", {"PASTE"}},
        {"item added",
         [](const LayoutFile& f) { f.addItem(1, 2, QStringLiteral("CUT"), ControlButton); },
         {"TWO", "ONE"}, "Second", {"PASTE", "CUT"}},
        {"toolbar gone", [](const LayoutFile& f) { f.exec(QStringLiteral("DELETE FROM TV_ToolBars WHERE ID=1")); },
         {"ONE"}, "First", {"COPY", "FONT", "O'NEIL"}},
        {"file removed", [](const LayoutFile& f) { ASSERT_TRUE(QFile::remove(f.path())); }, {}, {}, {}},
        {"file refused", [](const LayoutFile& f) { Database::Refuse(f.path(), QStringLiteral("damaged")); }, {}, {}, {}},
        {"file replaced",
         [](const LayoutFile& f) {
             // The other file is moved to the old path before its own temporary folder is deleted
             // at the end of this lambda. QFile::rename does not overwrite, which is why the old
             // file is removed first.
             LayoutFile other(true);
             other.addToolbar(7, QStringLiteral("ONE"), QStringLiteral("Replaced"), 0);
             ASSERT_TRUE(QFile::remove(f.path()));
             ASSERT_TRUE(QFile::rename(other.path(), f.path()));
         },
         {"ONE"}, "Replaced", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFile f(true);
        fillFixture(f);
        {
            // This bar is gone before the change is made, so anything still remembered about the
            // file lives outside it.
            TrovToolBar first;
            first.ToolBarsLoad(f.path(), QStringLiteral("ONE;TWO;"));
            ASSERT_EQ(toolbarKeys(first), (QStringList{"TWO", "ONE"}));
        }
        c.change(f);
        TrovToolBar second;
        {
            // A file gone is named in a box; a file already refused is not
            // named again.
            testsupport::MsgBoxRecorder boxes;
            second.ToolBarsLoad(f.path(), QStringLiteral("ONE;TWO;"));
            EXPECT_EQ(boxes.shown().size(), QLatin1String(c.name) == QLatin1String("file removed") ? 1u : 0u);
        }
        EXPECT_EQ(toolbarKeys(second), c.keys);
        if (!c.keys.isEmpty()) {
            const cToolBar* t = second.Item(c.keys.first());
            EXPECT_EQ(t->Caption, c.caption);
            EXPECT_EQ(itemKeys(t), c.items);
        }
        // A refusal belongs to the process and not to a bar, so it is dropped before the next
        // case.
        Database::ClearRefusedForTesting();
    }
}
