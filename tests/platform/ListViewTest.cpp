// The report list stand-in: keyed rows and their handles, icons, finding,
// selection, sorting and column clicks.

#include "ListRows.h"
#include "ListView.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }
QStringList split(const char* text) { return s(text).split(QLatin1Char('|')); }

using testsupport::ErrorNumber;
}  // namespace

TEST(ListView, RowsAreKeyedAndHandlesOutliveTheirRows) {
    ListView list;
    list.AddColumn(s("Name"), s("Name"), 2400);
    list.AddColumn(s("Date"), s("Date"), 1500);
    list.AddColumn(s("Size"), s("Size"), 900, Qt::AlignRight);
    EXPECT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(list.ColumnIndex(s("Size")), 3);
    EXPECT_EQ(list.ColumnWidth(1), 2400);
    EXPECT_EQ(list.ColumnLeft(3), 3900);

    ListItem a = list.Add(s("/a"), s("a.pdf"), s("FILE"));
    list.Add(QString(), s("no key"));
    ListItem first = list.Add(s("/b"), s("b.pdf"), QString(), 1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(first.Index(), 1);
    EXPECT_EQ(a.Index(), 2);
    EXPECT_EQ(list.Item(s("/a")).Text(), s("a.pdf"));
    EXPECT_EQ(ErrorNumber([&] { list.Add(s("/a"), s("again")); }), 35602);
    EXPECT_EQ(ErrorNumber([&] { list.Item(4); }), 35600);
    EXPECT_EQ(ErrorNumber([&] { list.Item(s("/none")); }), 35601);
    EXPECT_EQ(ErrorNumber([&] { a.SetSubItem(3, s("x")); }), 35600);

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

    // A new key moves the row's entry: the old key is free, a taken one refused.
    a.SetKey(s("/renamed"));
    EXPECT_EQ(list.Find(s("/renamed")).Index(), 2);
    EXPECT_FALSE(list.Find(s("/a")).IsValid());
    EXPECT_EQ(ErrorNumber([&] { a.SetKey(s("/b")); }), 35602);
    EXPECT_EQ(a.Key(), s("/renamed"));
    a.SetKey(s("/a"));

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

// Several rows removed in one step: the others keep their order, handles,
// states and keys; an index out of range removes nothing.
TEST(ListView, RemoveRowsTakesOutSeveralRowsAtOnce) {
    ListView list;
    list.SetMultiSelect(true);
    list.AddColumn(s("Name"), s("Name"));
    std::vector<ListItem> rows;
    for (const char* key : {"/a", "/b", "/c", "/d", "/e"}) rows.push_back(list.Add(s(key), s(key).mid(1)));
    rows[1].SetBold(true);
    rows[3].SetSelected(true);
    EXPECT_EQ(ErrorNumber([&] { list.RemoveRows({2, 6}); }), 35600);
    EXPECT_EQ(list.Count(), 5);

    list.RemoveRows({5, 1, 3});
    EXPECT_EQ(testsupport::RowKeys(list), split("/b|/d"));
    EXPECT_FALSE(rows[0].IsValid());
    EXPECT_FALSE(list.Find(s("/c")).IsValid());
    EXPECT_EQ(rows[1].Index(), 1);
    EXPECT_TRUE(rows[1].Bold());
    EXPECT_EQ(rows[3].Index(), 2);
    EXPECT_EQ(list.Find(s("/d")), rows[3]);
    // A key that left can be used again.
    EXPECT_TRUE(list.Add(s("/c"), s("c")).IsValid());
}

TEST(ListView, AColumnsTextsAreSetInOneStep) {
    ListView list;
    list.AddColumn(s("Name"), s("Name"));
    list.AddColumn(s("Date"), s("Date"));
    std::vector<ListItem> rows;
    for (const char* key : {"/a", "/b", "/c", "/d"}) rows.push_back(list.Add(s(key), s(key).mid(1)));
    rows[2].SetSelected(true);
    ListView other;
    other.AddColumn(s("Name"), s("Name"));
    other.AddColumn(s("Date"), s("Date"));
    const ListItem foreign = other.Add(s("/a"), s("a"));
    const ListItem gone = list.Add(s("/e"), s("e"));
    list.Remove(s("/e"));

    // A column the list lacks changes nothing.
    EXPECT_EQ(ErrorNumber([&] { list.SetColumnTexts(2, {{rows[0], s("x")}}); }), 35600);
    EXPECT_EQ(ErrorNumber([&] { list.SetColumnTexts(-1, {{rows[0], s("x")}}); }), 35600);
    EXPECT_EQ(rows[0].Text(), s("a"));

    list.SetColumnTexts(1, {{rows[3], s("Thu, 17/12/2026 10:00")}, {gone, s("lost")}, {foreign, s("other")},
                            {rows[0], s("Wed, 16/12/2026 09:00")}});
    list.SetColumnTexts(0, {{rows[1], s("b renamed")}});
    EXPECT_EQ(rows[3].SubItem(1), s("Thu, 17/12/2026 10:00"));
    EXPECT_EQ(rows[0].SubItem(1), s("Wed, 16/12/2026 09:00"));
    EXPECT_EQ(rows[1].SubItem(1), QString());
    EXPECT_EQ(rows[1].Text(), s("b renamed"));
    EXPECT_EQ(foreign.SubItem(1), QString());
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.SelectedItem(), rows[2]);
    // The list shows the new texts.
    list.resize(400, 200);
    list.show();
    QApplication::processEvents();
    const QTreeWidget* tree = list.Widget();
    EXPECT_EQ(tree->model()->index(0, 1).data().toString(), s("Wed, 16/12/2026 09:00"));
    EXPECT_EQ(tree->model()->index(1, 0).data().toString(), s("b renamed"));
}

TEST(ListView, HandleOfAClosedListIsHarmless) {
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
    EXPECT_NE(list.Widget()->topLevelItem(2)->foreground(0), list.Widget()->topLevelItem(0)->foreground(0));
    EXPECT_EQ(list.Widget()->topLevelItem(0)->textAlignment(2) & Qt::AlignRight, Qt::AlignRight);
    if (qEnvironmentVariableIsSet("ORV_SCREENSHOTS")) list.grab().save(qEnvironmentVariable("ORV_SCREENSHOTS") + s("/listview.png"));
}

TEST(ListViewStandIn, FindItemInTextsSubItemsAndTags) {
    ListView list;
    testsupport::FillFindList(list);
    const struct {
        const char* text;
        int where;
        int start;
        int match;
        const char* found;  // "" for none
    } cases[] = {
        {"Ann", ListView::FindText, 1, ListView::MatchWholeWord, "Ann"},
        {"An", ListView::FindText, 1, ListView::MatchWholeWord, ""},
        {"An", ListView::FindText, 1, ListView::MatchPartial, "Ann"},
        {"ann", ListView::FindText, 1, ListView::MatchPartial, ""},  // letter case counts
        {"Ann", ListView::FindText, 2, ListView::MatchWholeWord, ""},
        {"Ann", ListView::FindSubItem, 1, ListView::MatchWholeWord, "Dana"},
        {"Ann", ListView::FindSubItem, 1, ListView::MatchPartial, "Bob"},
        {"Ann", ListView::FindTag, 1, ListView::MatchWholeWord, "Bob"},
        {"Ann", ListView::FindTag, 3, ListView::MatchPartial, "Carl"},
        {"Eve", ListView::FindText, 6, ListView::MatchWholeWord, ""},  // past the last row
    };
    for (const auto& c : cases) {
        const ListItem found = list.FindItem(s(c.text), c.where, c.start, c.match);
        EXPECT_EQ(found.Key(), s(c.found)) << c.text << " " << c.where << " " << c.start;
    }
    EXPECT_THROW(list.FindItem(s("Ann"), ListView::FindText, 0), RuntimeError);
    EXPECT_THROW(list.FindItem(s("Ann"), 3, 1), RuntimeError);
}

TEST(ListViewStandIn, SelectionSortingAndColumnClicks) {
    ListView list;
    testsupport::FillFindList(list);
    list.resize(500, 200);
    list.show();

    // Single selection: selecting a row unselects the other and makes it current.
    list.Item(2).SetSelected(true);
    list.Item(4).SetSelected(true);
    EXPECT_EQ(testsupport::RowKeys(list, true), split("Dana"));
    EXPECT_EQ(list.SelectedItem().Key(), s("Dana"));
    // Multiple selection: rows add up; the current row moves without unselecting.
    list.SetMultiSelect(true);
    list.Item(2).SetSelected(true);
    list.SetSelectedItem(list.Item(5));
    EXPECT_EQ(testsupport::RowKeys(list, true), split("Bob|Dana|Eve"));
    EXPECT_EQ(list.SelectedItem().Key(), s("Eve"));

    // Sorted on sorts once by the sort column; rows keep their handles and selection.
    const ListItem dana = list.Item(s("Dana"));
    list.SetSortKey(2);
    list.SetSortOrder(ListView::SortAscending);
    list.SetSorted(true);
    EXPECT_EQ(testsupport::RowKeys(list), split("Bob|Eve|Ann|Carl|Dana"));
    list.SetSortKey(0);  // sorted again at once while the switch is on
    EXPECT_EQ(testsupport::RowKeys(list), split("Ann|Bob|Carl|Dana|Eve"));
    list.Add(s("Cy"), s("cy"));  // goes to its place while the switch is on
    EXPECT_EQ(testsupport::RowKeys(list), split("Ann|Bob|Carl|Cy|Dana|Eve"));
    list.SetSorted(false);
    list.SetSortOrder(ListView::SortDescending);
    list.Add(s("Amy"), s("Amy"));
    EXPECT_EQ(list.Item(list.Count()).Key(), s("Amy"));
    EXPECT_EQ(dana.Index(), list.Item(s("Dana")).Index());
    EXPECT_TRUE(dana.Selected());

    // A click on a header reports its column.
    std::vector<std::pair<int, QString>> clicked;
    QObject::connect(&list, &ListView::ColumnClick, [&](const ColumnHeader& h) { clicked.emplace_back(h.Index(), h.Key()); });
    QHeaderView* header = list.Widget()->header();
    const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QApplication::sendEvent(header->viewport(), &release);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], (std::pair<int, QString>(2, s("Address"))));
    EXPECT_EQ(list.Column(3).Text(), s("Subject"));
    EXPECT_THROW(list.Column(4), RuntimeError);
    EXPECT_THROW(list.Column(s("None")), RuntimeError);
    if (qEnvironmentVariableIsSet("ORV_SCREENSHOTS")) list.grab().save(qEnvironmentVariable("ORV_SCREENSHOTS") + s("/listview-sorted.png"));
}

// The events a user's keys and mouse raise, in the order the handlers rely on:
// key down before the move, the move's ItemClick, key up; mouse down before
// the press selects, ItemClick and then mouse up on the release.
TEST(ListViewStandIn, KeyAndMouseEventsCarryTheOldCodes) {
    ListView list;
    testsupport::FillFindList(list);
    list.SetMultiSelect(true);
    list.resize(500, 200);
    list.show();
    list.Item(1).SetSelected(true);
    list.SetSelectedItem(list.Item(1));
    list.setFocus();

    QStringList events;
    // The Shift and Ctrl keys raise their own events (16, 17); they are left out here.
    const auto modifierKey = [](std::int16_t k) { return k == 16 || k == 17; };
    QObject::connect(&list, &ListView::KeyDown, [&](std::int16_t k, std::int16_t sh) {
        if (!modifierKey(k)) events << s("down %1 %2 current %3").arg(k).arg(sh).arg(list.SelectedItem().Key());
    });
    QObject::connect(&list, &ListView::KeyUp, [&](std::int16_t k, std::int16_t sh) {
        if (!modifierKey(k)) events << s("up %1 %2").arg(k).arg(sh);
    });
    QObject::connect(&list, &ListView::ItemClick, [&](const ListItem& item) { events << s("click ") + item.Key(); });
    QObject::connect(&list, &ListView::MouseDown, [&](std::int16_t b, std::int16_t sh, float, float) {
        events << s("mousedown %1 %2 selected %3").arg(b).arg(sh).arg(testsupport::RowKeys(list, true).join(QLatin1Char('|')));
    });
    QObject::connect(&list, &ListView::MouseUp, [&](std::int16_t b, std::int16_t sh, float x, float y) {
        events << s("mouseup %1 %2").arg(b).arg(sh);
        EXPECT_GT(x, 0.0f);
        EXPECT_GT(y, 0.0f);
    });

    QWidget* keys = list.Widget();
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QStringList expected;
    };
    const KeyCase keyCases[] = {
        {Qt::Key_Down, Qt::NoModifier, {s("down 40 0 current Ann"), s("click Bob"), s("up 40 0")}},
        {Qt::Key_Down, Qt::ShiftModifier, {s("down 40 1 current Bob"), s("click Carl"), s("up 40 1")}},
        {Qt::Key_Up, Qt::ControlModifier, {s("down 38 2 current Carl"), s("click Bob"), s("up 38 2")}},
        {Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, {s("down 38 3 current Bob"), s("click Ann"), s("up 38 3")}},
        // At the first row the arrow moves nothing: no ItemClick.
        {Qt::Key_Up, Qt::NoModifier, {s("down 38 0 current Ann"), s("up 38 0")}},
        {Qt::Key_Delete, Qt::NoModifier, {s("down 46 0 current Ann"), s("up 46 0")}},
    };
    for (const KeyCase& c : keyCases) {
        events.clear();
        QTest::keyPress(keys, c.key, c.mods);
        QTest::keyRelease(keys, c.key, c.mods);
        EXPECT_EQ(events.join(s(" / ")), c.expected.join(s(" / "))) << c.key;
    }

    // A selection made from code raises nothing.
    events.clear();
    list.SetSelectedItem(list.Item(4));
    EXPECT_TRUE(events.isEmpty());

    // Mouse: left with Ctrl, then right; the down comes before the selection changes.
    list.SelectAll(false);
    list.Item(1).SetSelected(true);
    QTreeWidget* tree = list.Widget();
    const auto rowAt = [&](int row) { return tree->visualItemRect(tree->topLevelItem(row - 1)).center(); };
    events.clear();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(3));
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::ShiftModifier, rowAt(2));
    EXPECT_EQ(events.mid(0, 3).join(s(" / ")), s("mousedown 1 2 selected Ann / click Carl / mouseup 1 2"));
    ASSERT_GE(events.size(), 5);
    EXPECT_EQ(events.at(3), s("mousedown 2 1 selected Ann|Carl"));
    EXPECT_EQ(events.last(), s("mouseup 2 1"));
}

TEST(ListViewStandIn, LabelEditingFromCodeOnly) {
    ListView list;
    list.AddColumn(s("Name"), s("Name"), 2400);
    list.AddColumn(s("Size"), s("Size"), 900);
    list.SetMultiSelect(true);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.Add(s("/a"), s("a.txt"));
    ListItem b = list.Add(s("/b"), s("b.txt"));
    b.SetSubItem(1, s("12"));

    bool cancelBefore = true, cancelAfter = false;
    int afterCount = 0;
    QString offered;
    QObject::connect(&list, &ListView::BeforeLabelEdit, [&](bool* c) { *c = cancelBefore; });
    QObject::connect(&list, &ListView::AfterLabelEdit, [&](bool* c, const QString& t) {
        ++afterCount;
        offered = t;
        *c = cancelAfter;
    });

    // No current row: nothing to edit, and no question asked.
    EXPECT_FALSE(list.StartLabelEdit());
    // A double click on a row never opens an editor.
    ASSERT_TRUE(testsupport::DoubleClickListRow(list, 2));
    EXPECT_FALSE(testsupport::TypeIntoLabelEditor(list.Widget(), s("x")));
    ASSERT_EQ(list.SelectedItem(), b);
    EXPECT_FALSE(list.StartLabelEdit());  // cancelled before it starts
    EXPECT_FALSE(list.IsEditingLabel());

    struct Case {
        const char* typed;
        bool commit;
        bool cancelAfter;
        const char* text;  // the row's text afterwards
        int afterEvents;
    };
    const Case cases[] = {
        {"refused.txt", true, true, "b.txt", 1},
        {"renamed.txt", true, false, "renamed.txt", 1},
        {"given up", false, false, "renamed.txt", 0},  // Escape: no AfterLabelEdit
    };
    cancelBefore = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        afterCount = 0;
        offered.clear();
        cancelAfter = c.cancelAfter;
        ASSERT_TRUE(list.StartLabelEdit());
        EXPECT_TRUE(list.IsEditingLabel());
        ASSERT_TRUE(testsupport::TypeIntoLabelEditor(list.Widget(), s(c.typed), c.commit));
        EXPECT_FALSE(list.IsEditingLabel());
        EXPECT_EQ(afterCount, c.afterEvents);
        if (c.afterEvents) {
            EXPECT_EQ(offered, s(c.typed));
        }
        EXPECT_EQ(b.Text(), s(c.text));
        // The row keeps its key and sub-items, and is not left editable.
        EXPECT_EQ(list.Find(s("/b")), b);
        EXPECT_EQ(b.SubItem(1), s("12"));
        ASSERT_TRUE(testsupport::DoubleClickListRow(list, b.Index()));
        EXPECT_FALSE(testsupport::TypeIntoLabelEditor(list.Widget(), s("x")));
    }

    // A row removed while its editor is open ends the edit quietly.
    ASSERT_TRUE(list.StartLabelEdit());
    list.Remove(s("/b"));
    EXPECT_TRUE(testsupport::WaitFor([&] { return !list.IsEditingLabel(); }));
    EXPECT_EQ(afterCount, 0);
}

namespace {

// Everything a row shows and carries, through the list and through the rows'
// widget (texts, whether a cell has a text at all, look, picture).
std::string RowStates(const ListView& list) {
    QStringList out;
    const QTreeWidget* tree = list.Widget();
    for (int i = 1; i <= list.Count(); ++i) {
        const ListItem row = list.Item(i);
        QStringList cells{row.Key(), row.Text(), row.Tag(), row.SmallIcon(), row.Bold() ? s("bold") : s("plain"),
                          row.Ghosted() ? s("ghosted") : s("normal")};
        const QTreeWidgetItem* item = tree->topLevelItem(i - 1);
        for (int c = 0; c < list.ColumnCount(); ++c) {
            const QVariant shown = item->data(c, Qt::DisplayRole);
            cells << (shown.isValid() ? s("[") + shown.toString() + s("]") : s("-"));
            if (c > 0) cells << row.SubItem(c);
            cells << QString::number(item->font(c).bold()) << item->foreground(c).color().name()
                  << QString::number(int(item->textAlignment(c)));
        }
        const QIcon icon = item->icon(0);
        cells << (icon.isNull() ? s("no picture") : QString::number(icon.pixmap(16, 16).toImage().pixel(3, 3), 16));
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

struct BatchRow {
    const char* key;
    const char* text;
    const char* icon;
    std::vector<const char*> subItems;
    const char* tag;
    bool bold;
    bool ghosted;
};

// Rows of every kind: full, short of sub-items, without key, without icon,
// ghosted, and one whose key an earlier row holds.
const BatchRow kBatch[] = {
    {"/x/report.pdf", "report.pdf", "FILE", {"Wed, 16/12/2026 10:00", "48,213", "PDF"}, "T;1;", false, false},
    {"/x/notes.txt", "Notes.txt", "FILE", {"Thu, 17/12/2026 09:30"}, "", true, false},
    {"", "no key", "", {"", "7"}, "T;3;", false, false},
    {"/x/old.doc", "old.doc", "", {}, "", false, true},
    {"/x/report.pdf", "taken key", "FILE", {"Fri, 18/12/2026 08:00", "1"}, "T;5;", true, true},
    {"/x/ÄÖ.txt", "Ünïcode", "FILE", {"Sat, 19/12/2026 23:59", "0", "Text"}, "T;6;", false, false},
};

std::vector<ListRowData> BatchData() {
    std::vector<ListRowData> rows;
    for (const BatchRow& r : kBatch) {
        ListRowData data;
        data.key = s(r.key);
        data.text = s(r.text);
        data.smallIcon = s(r.icon);
        for (const char* sub : r.subItems) data.subItems << s(sub);
        data.tag = s(r.tag);
        data.bold = r.bold;
        data.ghosted = r.ghosted;
        rows.push_back(data);
    }
    return rows;
}

// The same rows as a batch gives them, added one at a time: a row whose key
// is taken goes in without key, with its text alone.
void AddOneByOne(ListView& list) {
    for (const BatchRow& r : kBatch) {
        if (list.Find(s(r.key)).IsValid()) {
            list.Add(QString(), s(r.text));
            continue;
        }
        ListItem row = list.Add(s(r.key), s(r.text), s(r.icon));
        for (size_t c = 0; c < r.subItems.size(); ++c) row.SetSubItem(static_cast<int>(c + 1), s(r.subItems[c]));
        row.SetTag(s(r.tag));
        row.SetBold(r.bold);
        row.SetGhosted(r.ghosted);
    }
}

void ReportColumns(ListView& list, const ImageList& icons) {
    list.resize(520, 200);
    list.SetSmallIcons(&icons);
    list.AddColumn(s("Name"), s("Name"), 2000);
    list.AddColumn(s("Date"), s("Date"), 2600);
    list.AddColumn(s("Size"), s("Size"), 900, Qt::AlignRight);
    list.AddColumn(s("Type"), s("Type"), 900);
}

}  // namespace

// Rows given as a batch (copied or handed over, sorted or not) show and carry
// what the same rows added one at a time do, before and after later changes,
// and a later change is reported for its own column (once, and not at all
// when nothing changes).
TEST(ListView, ABatchShowsWhatRowsAddedOneByOneShow) {
    ImageList icons;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    icons.Add(s("FILE"), pixmap);
    pixmap.fill(Qt::darkRed);
    icons.Add(s("OPEN"), pixmap);

    ListView single;
    ReportColumns(single, icons);

    enum Way { Copied, HandedOver, SortedCopied, SortedHandedOver };
    for (const Way way : {Copied, HandedOver, SortedCopied, SortedHandedOver}) {
        SCOPED_TRACE(way);
        const bool sorted = way == SortedCopied || way == SortedHandedOver;
        QStringList order;  // the keys to sort by: the rows stay where they are,
        for (int i = 0; i < 6; ++i) order << QString::number(i);
        // but for the one refused, which sorts by its text and goes last
        single.Clear();
        AddOneByOne(single);
        if (sorted) single.SortRowsByKeys(0, QStringList(order).replaceInStrings(s("4"), s("taken key")), ListView::SortAscending);
        const std::string expected = RowStates(single);
        ASSERT_EQ(single.Count(), 6);
        ListView list;
        ReportColumns(list, icons);
        std::vector<ListRowData> rows = BatchData();
        std::vector<int> refused;
        std::vector<ListItem> added;
        switch (way) {
        case Copied: added = list.AddRows(rows, &refused); break;
        case HandedOver: added = list.AddRows(std::move(rows), &refused); break;
        case SortedCopied: added = list.AddRowsSorted(rows, 0, order, ListView::SortAscending, &refused); break;
        case SortedHandedOver:
            added = list.AddRowsSorted(std::move(rows), 0, order, ListView::SortAscending, &refused);
            break;
        }
        EXPECT_EQ(refused, std::vector<int>{4});
        ASSERT_EQ(added.size(), 6u);
        EXPECT_EQ(RowStates(list), expected);

        // The same changes on both lists; each list reports the changed
        // column of the changed row.
        std::vector<std::pair<int, int>> reported;
        QObject::connect(list.Widget(), &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int column) {
            const std::pair<int, int> change(list.Widget()->indexOfTopLevelItem(item) + 1, column);
            if (reported.empty() || reported.back() != change) reported.push_back(change);
        });
        for (ListView* target : {&single, &list}) {
            ListItem first = target->Item(1), second = target->Item(2), fourth = target->Item(4);
            first.SetSubItem(1, s("Wed, 16/12/2026 10:00"));  // unchanged
            first.SetText(s("report.pdf"));                   // unchanged
            first.SetSubItem(2, s("48,214"));
            second.SetText(s("notes (1).txt"));
            second.SetSubItem(3, s("Text"));
            fourth.SetSubItem(1, s("Mon, 21/12/2026 12:00"));
            fourth.SetSmallIcon(s("OPEN"));
            first.SetSmallIcon(QString());
            target->Item(6).SetBold(true);
        }
        EXPECT_EQ(RowStates(list), RowStates(single));
        // (A change that redraws the whole row may be reported more than once.)
        const std::vector<std::pair<int, int>> changes{{1, 2}, {2, 0}, {2, 3}, {4, 1}, {4, 0}, {1, 0}, {6, 0}};
        EXPECT_EQ(reported, changes);
    }
}

// A batch sorted as it goes in takes the order the list's own sort gives the
// same rows added and then sorted: stable, letter case ignored, either way.
TEST(ListView, ABatchSortedAsItGoesInTakesTheListsOwnOrder) {
    const std::vector<QStringList> keySets{
        split("2024/01/02 10:00:00|2024/01/01 09:00:00|2024/01/02 10:00:00|2023/12/31 23:59:59|2024/01/01 09:00:00"),
        split("b|A|a|B|ab|Ab|aB"),
        split("é|E|e|É|ê|Z|1"),
        split("10|9|010|9 |"),
    };
    for (const QStringList& keys : keySets) {
        for (const int order : {ListView::SortAscending, ListView::SortDescending}) {
            SCOPED_TRACE((keys.join(QLatin1Char(',')) + QString::number(order)).toStdString());
            std::vector<ListRowData> rows;
            for (int i = 0; i < keys.size(); ++i) {
                ListRowData data;
                data.key = QString::number(i);
                data.text = s("row ") + QString::number(i);
                data.subItems << s("shown ") + QString::number(i);
                rows.push_back(data);
            }
            ListView sortedIn, sortedAfter;
            for (ListView* list : {&sortedIn, &sortedAfter}) {
                list->AddColumn(s("Name"), s("Name"));
                list->AddColumn(s("Sent"), s("Sent"));
            }
            sortedIn.AddRowsSorted(rows, 1, keys, order);
            sortedAfter.AddRows(rows);
            sortedAfter.SortRowsByKeys(1, keys, order);
            EXPECT_EQ(testsupport::RowKeys(sortedIn), testsupport::RowKeys(sortedAfter));
            EXPECT_EQ(sortedIn.SortKey(), 1);
            EXPECT_EQ(sortedIn.SortOrder(), order);
            EXPECT_EQ(sortedIn.Item(1).SubItem(1), s("shown ") + sortedIn.Item(1).Key());
        }
    }
}

// A large batch takes the same order, with letters of either case among its
// keys and a row refused for a key already taken (which sorts by the text it
// shows: none in that column).
TEST(ListView, ALargeBatchSortedAsItGoesInTakesTheListsOwnOrder) {
    for (const bool withRefused : {false, true}) {
        SCOPED_TRACE(withRefused);
        constexpr int kRows = 2500;
        QStringList keys;
        std::vector<ListRowData> rows;
        for (int i = 0; i < kRows; ++i) {
            ListRowData data;
            data.key = i == 1234 && withRefused ? s("7") : QString::number(i);
            data.text = s("row ") + QString::number(i);
            data.subItems << s("shown ") + QString::number(i);
            rows.push_back(data);
            keys << QString::number((i * 7919) % 1000) + (i % 3 == 0 ? s("a") : s("B"));
        }
        QStringList keysAfter = keys;
        if (withRefused) keysAfter[1234] = QString();
        for (const int order : {ListView::SortAscending, ListView::SortDescending}) {
            SCOPED_TRACE(order);
            ListView sortedIn, sortedAfter;
            for (ListView* list : {&sortedIn, &sortedAfter}) {
                list->AddColumn(s("Name"), s("Name"));
                list->AddColumn(s("Sent"), s("Sent"));
            }
            std::vector<int> refused;
            sortedIn.AddRowsSorted(rows, 1, keys, order, &refused);
            EXPECT_EQ(refused, withRefused ? std::vector<int>{1234} : std::vector<int>{});
            sortedAfter.AddRows(rows);
            sortedAfter.SortRowsByKeys(1, keysAfter, order);
            ASSERT_EQ(sortedIn.Count(), kRows);
            QStringList textsIn, textsAfter;
            for (int i = 1; i <= kRows; ++i) {
                textsIn << sortedIn.Item(i).Text();
                textsAfter << sortedAfter.Item(i).Text();
            }
            EXPECT_EQ(textsIn, textsAfter);
            EXPECT_EQ(testsupport::RowKeys(sortedIn), testsupport::RowKeys(sortedAfter));
        }
    }
}

// A list emptied aside is empty at once, as Clear leaves it: its rows and
// keys are gone, their handles find nothing, and the same keys can be taken
// again; what it held is handed back.
TEST(ListView, AListEmptiedAsideIsEmptyAndItsKeysFree) {
    ListView list;
    list.AddColumn(s("Name"), s("Name"));
    list.AddColumn(s("Sent"), s("Sent"));
    ListItem first = list.Add(s("k1"), s("one"));
    first.SetSubItem(1, s("Mon"));
    list.Add(s("k2"), s("two"));
    list.SetSelectedItem(first);
    ListView::ClearedRows aside = list.ClearAside();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(list.Find(s("k1")).IsValid());
    EXPECT_FALSE(list.SelectedItem().IsValid());
    EXPECT_TRUE(aside.texts.size() >= 4u);
    const ListItem again = list.Add(s("k1"), s("one again"));
    EXPECT_EQ(list.Item(s("k1")).Text(), s("one again"));
    EXPECT_EQ(again.Index(), 1);
    aside = {};
    EXPECT_EQ(list.Count(), 1);
}
