/*
 * Checks the list control through its own interface and, for looks, through the Qt tree widget
 * beneath it. Adding a row returns a handle that follows the row as its position changes and turns
 * invalid once the row is removed, the list is cleared or the list is destroyed. Misuse is
 * reported as a RuntimeError with a number, which the tests compare. Rows and columns count from 1
 * in the list but from 0 in the widget.
 */
#include "ListView.h"
#include "Runtime.h"
#include "RuntimeError.h"

#include <QPixmap>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }

// Gives the number of the RuntimeError thrown by the call, or 0 when it returns normally. Any
// other exception passes through and fails the test.
int errorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.Number();
    }
    return 0;
}
}  // namespace

TEST(ListView, RowsAreKeyedAndHandlesOutliveTheirRows) {
    ListView list;
    list.AddColumn(s("Name"), s("Name"), 2400);
    list.AddColumn(s("Date"), s("Date"), 1500);
    list.AddColumn(s("Size"), s("Size"), 900, Qt::AlignRight);
    EXPECT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(list.ColumnIndex(s("Size")), 3);
    EXPECT_EQ(list.ColumnWidth(1), 2400);
    // The left edge is the sum of the widths before it: 2400 + 1500.
    EXPECT_EQ(list.ColumnLeft(3), 3900);

    ListItem a = list.Add(s("/a"), s("a.pdf"), s("FILE"));
    list.Add(QString(), s("no key"));
    // The last argument is the position to insert at, so this row goes first and "a" moves from
    // index 1 to 2.
    ListItem first = list.Add(s("/b"), s("b.pdf"), QString(), 1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(first.Index(), 1);
    EXPECT_EQ(a.Index(), 2);
    EXPECT_EQ(list.Item(s("/a")).Text(), s("a.pdf"));
    // A key in use gives 35602, an index past the end 35600 and an unknown key 35601. Sub-items
    // start at the second column, so three columns allow 1 and 2, and 3 is out of range.
    EXPECT_EQ(errorNumber([&] { list.Add(s("/a"), s("again")); }), 35602);
    EXPECT_EQ(errorNumber([&] { list.Item(4); }), 35600);
    EXPECT_EQ(errorNumber([&] { list.Item(s("/none")); }), 35601);
    EXPECT_EQ(errorNumber([&] { a.SetSubItem(3, s("x")); }), 35600);

    a.SetSubItem(1, s("Wed, 16/12/2026 10:00"));
    a.SetSubItem(2, s("1,024"));
    a.SetTag(s("TRUE;MSG:3;"));
    a.SetBold(true);
    a.SetGhosted(true);
    EXPECT_EQ(list.Item(2).SubItem(2), s("1,024"));
    EXPECT_EQ(list.Item(2).Tag(), s("TRUE;MSG:3;"));
    EXPECT_TRUE(a.Bold());
    EXPECT_TRUE(a.Ghosted());
    EXPECT_EQ(a.SmallIcon(), s("FILE"));

    list.SetSelectedItem(a);
    EXPECT_TRUE(list.SelectedItem() == a);
    EXPECT_TRUE(a.Selected());

    list.Remove(s("/a"));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(a.Index(), 0);
    EXPECT_EQ(a.Text(), QString());
    a.SetText(s("ignored"));  // a removed row takes no changes
    EXPECT_FALSE(list.Find(s("/a")).IsValid());
    list.Add(s("/a"), s("the key is free again"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(first.IsValid());
}

TEST(ListView, HandleOfAClosedListIsHarmless) {
    // Declared outside the block so that the handle outlives the list. Afterwards writes are
    // ignored and reads give empty values.
    ListItem row;
    {
        ListView list;
        list.AddColumn(s("Name"), s("Name"));
        row = list.Add(s("k"), s("t"));
        EXPECT_TRUE(row.IsValid());
    }
    EXPECT_FALSE(row.IsValid());
    row.SetBold(true);
    EXPECT_EQ(row.Key(), QString());
}

TEST(ListView, ShowsIconsBoldAndGreyedRows) {
    ImageList icons;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    icons.Add(s("FILE"), pixmap);
    ListView list;
    list.resize(480, 140);
    list.SetSmallIcons(&icons);
    list.AddColumn(s("Name"), s("Name"), 2600);
    list.AddColumn(s("Date"), s("Date"), 2600);
    list.AddColumn(s("Size"), s("Size"), 1000, Qt::AlignRight);
    list.AddColumn(s("Type"), s("Type"), 1500);
    ListItem r1 = list.Add(s("/x/report.pdf"), s("report.pdf"), s("FILE"));
    r1.SetSubItem(1, s("Wed, 16/12/2026 10:00"));
    r1.SetSubItem(2, s("48,213"));
    r1.SetSubItem(3, s("PDF document"));
    ListItem r2 = list.Add(s("/x/notes.txt"), s("notes.txt"), s("FILE"));
    r2.SetBold(true);
    r2.SetSubItem(2, s("12"));
    ListItem r3 = list.Add(s("/x/old.doc"), s("old.doc"), s("FILE"));
    r3.SetGhosted(true);
    list.show();
    EXPECT_FALSE(list.Widget()->topLevelItem(0)->icon(0).isNull());
    EXPECT_TRUE(list.Widget()->topLevelItem(1)->font(0).bold());
    // A greyed row is recognised by a text brush that differs from that of an ordinary row.
    EXPECT_NE(list.Widget()->topLevelItem(2)->foreground(0), list.Widget()->topLevelItem(0)->foreground(0));
    EXPECT_EQ(list.Widget()->topLevelItem(0)->textAlignment(2) & Qt::AlignRight, Qt::AlignRight);
    // The picture is saved only when the variable names a folder, so a normal run writes nothing.
    if (qEnvironmentVariableIsSet("ORV_SCREENSHOTS")) list.grab().save(qEnvironmentVariable("ORV_SCREENSHOTS") + s("/listview.png"));
}
