// The report-list helpers on real list widgets, and the parts of the list
// stand-in they stand on.

#include "ListRows.h"
#include "ListView.h"
#include "MainWindowDouble.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "mListView.h"
#include "mMail.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace mListView;
using testsupport::FillFindList;
using testsupport::RowKeys;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The message list: the rows' text, then From, Subject, Sent and Size (sub-item 4).
struct MessageRow {
    const char* key;
    const char* text;
    const char* from;
    const char* subject;
    const char* sent;
    const char* size;
};

void addMessageColumns(ListView& list) {
    list.AddColumn(s("Name"), s(""), 400);
    list.AddColumn(s("From"), s("From"), 2400);
    list.AddColumn(s("Subject"), s("Subject"), 3000);
    list.AddColumn(s("Sent"), s("Sent"), 2600);
    list.AddColumn(s("Size"), s("Size"), 1000, Qt::AlignRight);
}

void fill(ListView& list, const std::vector<MessageRow>& rows) {
    for (const MessageRow& r : rows) {
        ListItem row = list.Add(s(r.key), s(r.text));
        row.SetSubItem(1, s(r.from));
        row.SetSubItem(2, s(r.subject));
        row.SetSubItem(3, s(r.sent));
        row.SetSubItem(4, s(r.size));
    }
}

// A column's cells, top to bottom (0 the rows' text).
QStringList column(const ListView& list, int c) {
    QStringList out;
    for (int i = 1; i <= list.Count(); ++i) out << (c == 0 ? list.Item(i).Text() : list.Item(i).SubItem(c));
    return out;
}

QStringList split(const char* text) { return s(text).split(QLatin1Char('|')); }

const std::vector<MessageRow> kMessages = {
    {"a", "", "Ann", "Lunch", "Wed, 16/12/2026 10:00", "1,200"},
    {"b", "", "bob", "Minutes", "Mon, 02/03/2026 09:15", "300"},
    {"c", "", "Carl", "Plans", "Fri, 01/01/2027 00:05", "45,000"},
    {"d", "", "dana", "Budget", "Tue, 15/12/2026 23:59", "7"},
};

const QString kSentFormat = s("ddd, dd/MM/yyyy HH:mm");
const QString kNumberFormat = s("########0");

}  // namespace

TEST(ListViewSort, ByNumberByDateAndByTextTogglingTheOrder) {
    ListView list;
    addMessageColumns(list);
    fill(list, kMessages);
    list.SetMultiSelect(true);
    list.Item(s("c")).SetSelected(true);

    // The message list's kinds: 3 for "Sent", 2 for "Size", 1 otherwise.
    const auto click = [&](const char* key) {
        std::int32_t kind = key == std::string("Sent") ? SortDate : key == std::string("Size") ? SortNumber : SortText;
        ListViewSortByColumn(list, list.Column(s(key)), kind, kNumberFormat, kSentFormat);
        return kind;
    };
    const struct {
        const char* column;
        const char* order;  // keys, top to bottom
    } clicks[] = {
        {"Size", "c|a|b|d"},     // the first click sorts descending
        {"Size", "d|b|a|c"},     // the second ascending
        {"Sent", "c|a|d|b"},     // by date, not by the text of the date
        {"Sent", "b|d|a|c"},
        {"From", "d|c|b|a"},     // letter case ignored
        {"From", "a|b|c|d"},
    };
    for (const auto& c : clicks) {
        EXPECT_EQ(click(c.column), c.column == std::string("Sent") ? SortDate : c.column == std::string("Size") ? SortNumber : SortText);
        EXPECT_EQ(RowKeys(list), split(c.order)) << c.column;
    }
    EXPECT_EQ(list.SortKey(), 1);

    // The cells read as before, the sizes as plain whole numbers.
    EXPECT_EQ(column(list, 4), split("1200|300|45000|7"));
    EXPECT_EQ(column(list, 3), split("Wed, 16/12/2026 10:00|Mon, 02/03/2026 09:15|Fri, 01/01/2027 00:05|Tue, 15/12/2026 23:59"));
    EXPECT_EQ(column(list, 1), split("Ann|bob|Carl|dana"));
    // Rows keep their selection, and rows added later are not sorted.
    EXPECT_EQ(RowKeys(list, true), split("c"));
    list.Add(s("e"), s("")).SetSubItem(1, s("Aaron"));
    EXPECT_EQ(RowKeys(list), split("a|b|c|d|e"));
}

TEST(ListViewSort, CellsThatAreNoNumberOrDateStayAsTheyAre) {
    ListView list;
    addMessageColumns(list);
    fill(list, {{"a", "", "x", "y", "unknown", "n/a"},
                {"b", "", "x", "y", "Sat, 05/06/2021 08:00", "12"},
                {"c", "", "x", "y", "", ""}});
    std::int32_t kind = SortDate;
    ListViewSortByColumn(list, list.Column(s("Sent")), kind, kNumberFormat, kSentFormat);
    EXPECT_EQ(column(list, 3).count(s("Sat, 05/06/2021 08:00")), 1);
    EXPECT_TRUE(column(list, 3).contains(s("unknown")));
    kind = SortNumber;
    ListViewSortByColumn(list, list.Column(s("Size")), kind, kNumberFormat, kSentFormat);
    EXPECT_TRUE(column(list, 4).contains(s("n/a")));
    EXPECT_TRUE(column(list, 4).contains(s("12")));
}

TEST(ListViewSort, AColumnKeyedDateSortsByDateAndTheRowsTextCanBeADate) {
    // The attachment list: name, then DATE, SIZE and TYPE; its callers pass kind 1.
    ListView attachments;
    attachments.AddColumn(s("NAME"), s("Name"));
    attachments.AddColumn(s("DATE"), s("Date"));
    attachments.AddColumn(s("SIZE"), s("Size"));
    const char* rows[][3] = {{"a.txt", "Mon, 02/03/2026 09:15", "5"},
                             {"b.txt", "Fri, 01/01/2027 00:05", "40"},
                             {"c.txt", "Wed, 16/12/2026 10:00", "300"}};
    for (const auto& r : rows) {
        ListItem row = attachments.Add(s(r[0]), s(r[0]));
        row.SetSubItem(1, s(r[1]));
        row.SetSubItem(2, s(r[2]));
    }
    std::int32_t kind = SortText;
    ListViewSortByColumn(attachments, attachments.Column(2), kind, kNumberFormat, kSentFormat);
    EXPECT_EQ(kind, SortDate);
    EXPECT_EQ(RowKeys(attachments), split("b.txt|c.txt|a.txt"));
    kind = SortText;  // "SIZE" sorts as text
    ListViewSortByColumn(attachments, attachments.Column(3), kind, kNumberFormat, kSentFormat);
    EXPECT_EQ(kind, SortText);
    EXPECT_EQ(RowKeys(attachments), split("c.txt|b.txt|a.txt"));

    // The favourites list: kind 3 for every column, dates in the rows' text.
    ListView favourites;
    favourites.AddColumn(s("WHEN"), s("When"));
    favourites.AddColumn(s("NAME"), s("Name"));
    const char* favs[][2] = {{"02/03/2026 09:15", "zeta"}, {"01/01/2027 00:05", "Alpha"}, {"16/12/2026 10:00", "mid"}};
    for (const auto& f : favs) favourites.Add(s(f[1]), s(f[0])).SetSubItem(1, s(f[1]));
    kind = SortDate;
    ListViewSortByColumn(favourites, favourites.Column(1), kind, kNumberFormat, s("dd/MM/yyyy HH:mm"));
    EXPECT_EQ(RowKeys(favourites), split("Alpha|mid|zeta"));
    EXPECT_EQ(column(favourites, 0), split("01/01/2027 00:05|16/12/2026 10:00|02/03/2026 09:15"));
    ListViewSortByColumn(favourites, favourites.Column(2), kind, kNumberFormat, s("dd/MM/yyyy HH:mm"));
    EXPECT_EQ(RowKeys(favourites), split("Alpha|mid|zeta"));
    EXPECT_EQ(column(favourites, 1), split("Alpha|mid|zeta"));
}

TEST(DateMonthToNumber, ReplacesTheFirstMonthInCalendarOrderOnce) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"16 Mar 2026 and 2 Jan 2024", "16 Mar 2026 and 2 01 2024"},
        {"1 Jan 2 Jan", "1 01 2 Jan"},
        {"Wed, 16 Dec 2026 10:00:00", "Wed, 16 12 2026 10:00:00"},
        {"Jan 2026", "Jan 2026"},
        {"16 Jan2026", "16 Jan2026"},
        {"16 jan 2026", "16 jan 2026"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DateMonthToNumber(s(c.in)), s(c.out)) << c.in;
}

// ---------------------------------------------------------------- Finding

TEST(ListViewFind, SelectAllSelectsWhatBothSearchesMeet) {
    const struct {
        const char* text;
        std::int32_t where;
        std::int32_t partial;
        bool matchCase;
        std::int16_t column;
        std::int32_t result;
        const char* selected;
        const char* textAfter;
    } cases[] = {
        // the list's own search picks Ann (text), Bob (a sub-item's start) and
        // Dana (sub-item), each time from the row after the last one found, so
        // Carl's tag is passed over; the second search meets Ann, Bob and Dana
        {"Ann", FindEverywhere, 1, false, 0, 4, "Ann|Bob|Dana", "ANN"},
        // whole words: Ann (text), Dana (sub-item); with letter case the second
        // search meets Bob and Dana
        {"Ann", FindEverywhere, 0, true, 0, 4, "Ann|Bob|Dana", "Ann"},
        // a tag
        {"Annex", FindEverywhere, 1, true, 0, 0, "Carl", "Annex"},
        // the second search meets nothing: 0, and Carl stays selected
        {"Annex", FindEverywhere, 0, false, 0, 0, "Carl", "ANNEX"},
        // only column 2 is searched the second time
        {"ann", FindInText, 1, false, 2, 2, "Bob", "ANN"},
        // a tag found first is not selected, and is the result when the second search misses
        {"T1", FindInTags, 0, false, 0, 1, "", "T1"},
    };
    for (const auto& c : cases) {
        ListView list;
        list.SetMultiSelect(true);
        FillFindList(list);
        QString text = s(c.text);
        EXPECT_EQ(ListViewFind(list, text, c.where, c.partial, nullptr, c.matchCase, c.column, true), c.result) << c.text;
        EXPECT_EQ(RowKeys(list, true), c.selected[0] ? split(c.selected) : QStringList()) << c.text;
        EXPECT_EQ(text, s(c.textAfter)) << c.text;
    }
}

TEST(ListViewFind, InASingleSelectionListTheSelectionMovesToTheRowFound) {
    QWidget window;
    window.resize(400, 120);
    ListView list(&window);
    list.resize(400, 120);
    FillFindList(list);
    for (int i = 0; i < 40; ++i) list.Add(QStringLiteral("more%1").arg(i), QStringLiteral("More %1").arg(i)).SetSubItem(2, s("filler"));
    list.Item(s("more39")).SetSubItem(2, s("the last quarterly figures"));
    window.show();
    QApplication::setActiveWindow(&window);
    list.SetSelectedItem(list.Item(1));

    const struct {
        const char* text;
        std::int32_t where;
        bool matchCase;
        std::int32_t result;
        const char* selected;
    } cases[] = {
        {"report", FindInSubItems, false, 2, "Bob"},             // inside a sub-item only
        {"Carl", FindInText, false, 3, "Carl"},                  // where 0 searches the sub-items first
        {"Eve", FindEverywhere, false, 5, "Eve"},                // the rows' texts
        {"QUARTERLY", FindInSubItems, false, 45, "more39"},       // far down: scrolled into view
        {"QUARTERLY", FindInSubItems, true, 0, "more39"},         // letter case counts: found nowhere
        {"nowhere", FindEverywhere, false, 0, "more39"},
    };
    for (const auto& c : cases) {
        list.Widget()->clearFocus();
        QString text = s(c.text);
        EXPECT_EQ(ListViewFind(list, text, c.where, 1, nullptr, c.matchCase, 0, false), c.result) << c.text;
        EXPECT_EQ(RowKeys(list, true), split(c.selected)) << c.text;
        EXPECT_EQ(list.SelectedItem().Key(), s(c.selected)) << c.text;
        EXPECT_TRUE(list.Widget()->hasFocus()) << c.text;
    }
    QTreeWidget* tree = list.Widget();
    const QRect shown = tree->visualItemRect(tree->topLevelItem(44));
    EXPECT_TRUE(tree->viewport()->rect().contains(shown)) << shown.y();
    if (qEnvironmentVariableIsSet("ORV_SCREENSHOTS")) window.grab().save(qEnvironmentVariable("ORV_SCREENSHOTS") + s("/listview-find.png"));
}

TEST(ListViewFind, AMultiSelectListKeepsItsSelectionAndAStartRowIsUsed) {
    ListView list;
    list.SetMultiSelect(true);
    FillFindList(list);
    list.Item(5).SetSelected(true);
    QString text = s("Carl");
    EXPECT_EQ(ListViewFind(list, text, FindInText, 1, nullptr, false, 0, false), 3);
    EXPECT_EQ(RowKeys(list, true), split("Eve"));

    // A start row past the row of the list's own search: the second search finds it anyway.
    std::int32_t start = 4;
    text = s("bob@example.org");
    EXPECT_EQ(ListViewFind(list, text, FindEverywhere, 0, &start, true, 0, false), 2);
    EXPECT_EQ(start, 1);
    start = 1;
    text = s("Dana");
    EXPECT_EQ(ListViewFind(list, text, FindEverywhere, 0, &start, true, 0, false), 4);
    EXPECT_EQ(start, 1);

    // A column the list does not have ends the search with 0.
    text = s("zzz");
    EXPECT_EQ(ListViewFind(list, text, FindInSubItems, 1, nullptr, false, 7, false), 0);
}

// ---------------------------------------------------------------- Selection

TEST(ListViewSelection, CountsSumsAndSelectsAll) {
    ListView list;
    list.SetMultiSelect(true);
    addMessageColumns(list);
    fill(list, {{"a", "", "", "", "", "1,200"},
                {"b", "", "", "", "", "300"},
                {"c", "", "", "", "", "4,500"},
                {"d", "", "", "", "", "999"},
                {"e", "", "", "", "", ""}});
    for (const char* k : {"a", "b", "c"}) list.Item(s(k)).SetSelected(true);

    const struct {
        std::int16_t sizeColumn;
        bool state;
        std::int32_t count;
        qint64 total;  // -1: left as it was
    } cases[] = {
        {4, true, 3, 6000},
        {4, false, 2, 999},   // the unselected rows; an empty size adds nothing
        {-1, true, 3, 0},     // no size column: counted only
        {5, true, 0, -1},     // a column the list does not have
        {0, true, 0, -1},     // the rows' text is no sub-item
    };
    for (const auto& c : cases) {
        qint64 total = -1;
        EXPECT_EQ(ListViewSelectionCount(list, c.sizeColumn, total, 1, c.state), c.count) << c.sizeColumn;
        EXPECT_EQ(total, c.total) << c.sizeColumn;
    }

    // A total beyond 32 bits is counted in full.
    list.Item(s("a")).SetSubItem(4, s("2,000,000,000"));
    list.Item(s("b")).SetSubItem(4, s("3,000,000,000"));
    qint64 total = -1;
    EXPECT_EQ(ListViewSelectionCount(list, 4, total, 1, true), 3);
    EXPECT_EQ(total, Q_INT64_C(5000004500));

    // Select All on five rows, three selected: two change; Invert Selection (2)
    // and the listing (0) unselect every row.
    EXPECT_EQ(ListViewSelectAll(list, 1, 1), 2);
    EXPECT_EQ(RowKeys(list, true), split("a|b|c|d|e"));
    list.Item(s("a")).SetSelected(false);
    list.Item(s("b")).SetSelected(false);
    list.Item(s("c")).SetSelected(false);
    EXPECT_EQ(ListViewSelectAll(list, 2, 1), 2);
    EXPECT_EQ(RowKeys(list, true), QStringList());
    EXPECT_EQ(ListViewSelectAll(list, 0, 1), 0);
    EXPECT_EQ(ListViewSelectAll(list, 1, 1), 5);
}

TEST(StatusBarSelectionShow, ShowsCountAndSizeInTheMainWindow) {
    ListView list;
    list.SetMultiSelect(true);
    addMessageColumns(list);
    fill(list, {{"a", "", "", "", "", "1,200"}, {"b", "", "", "", "", "300"}, {"c", "", "", "", "", "4,500"}});
    {
        MainWindowDouble window;
        qint64 total = -1;
        EXPECT_EQ(mMail::StatusBarSelectionShow(list, 4, total), 0);
        EXPECT_EQ(total, 0);
        EXPECT_EQ(window.PanelText(s("ITEMS")), s("0 Items"));
        EXPECT_EQ(window.PanelText(s("TEXT")), s("Selected Items Size: 0 Bytes"));

        // Selecting all runs before the count: the count sees it at once.
        ListViewSelectAll(list, 1, 1);
        EXPECT_EQ(mMail::StatusBarSelectionShow(list, 4, total), 3);
        EXPECT_EQ(total, 6000);
        EXPECT_EQ(window.PanelText(s("ITEMS")), s("3 Items"));
        EXPECT_EQ(window.PanelText(s("TEXT")), s("Selected Items Size: 6,000 Bytes"));
    }
    // Without a main window: counted, and no window is made.
    ASSERT_EQ(MainWindowServices::Current(), nullptr);
    qint64 total = 0;
    EXPECT_EQ(mMail::StatusBarSelectionShow(list, 4, total), 3);
    EXPECT_EQ(total, 6000);
    EXPECT_EQ(MainWindowServices::Current(), nullptr);
}

