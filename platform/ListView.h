#pragma once

// The report list view: rows with a text, a unique key, sub-items, a tag, a
// small icon chosen by key from an image list, bold and greyed looks and a
// selection; columns with keys and widths in twips.
//
// Rows and columns count from 1. The list sorts only when asked: SetSorted(true)
// sorts the rows once by the text of column SortKey() in SortOrder(), and rows
// added while Sorted() is on go to their place; with it off they are appended.
// Selection changes made from code take effect at once (the selection getters
// see them in the next statement).
//
// Events: ItemClick follows a click on a row and a key that moves the current
// row (arrows, Page Up, Home, ...), not a change made from code. The key and
// mouse events carry the old codes (ControlProps.h); MouseDown comes before
// the press changes the selection, MouseUp after the release's ItemClick.
// Mouse positions are twips from the top left of the rows' area.
//
// A ListItem is a handle (list and row identity), never a pointer: it stays
// safe after the row is removed or the list is closed, and then reports
// IsValid() false while every setter does nothing and getters return empty.
//
// Label editing is started from code only (StartLabelEdit, on the current
// row): BeforeLabelEdit may cancel it; when the user commits the edit,
// AfterLabelEdit may cancel the new text, which is kept otherwise. An edit
// given up (Escape) ends without AfterLabelEdit.

#include "Export.h"
#include "ImageList.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

class QListView;
class QTreeWidget;
class QTreeWidgetItem;

class ListView;

class ORV_PLATFORM_API ListItem {
public:
    ListItem() = default;

    bool IsValid() const;
    ListView* View() const { return m_view.data(); }
    // Position in the list, from 1; 0 for a removed row.
    int Index() const;

    QString Text() const;
    void SetText(const QString& text);
    QString Key() const;
    // Gives the row another key (empty: none). RuntimeError 35602 when
    // another row has that key.
    void SetKey(const QString& key);
    // Sub-items count from 1 (column 2 of the list); an unset one reads "".
    QString SubItem(int index) const;
    void SetSubItem(int index, const QString& text);
    QString Tag() const;
    void SetTag(const QString& tag);
    QString SmallIcon() const;
    void SetSmallIcon(const QString& key);
    bool Bold() const;
    void SetBold(bool bold);
    bool Ghosted() const;
    void SetGhosted(bool ghosted);
    // The row's check box (lists with Checkboxes on).
    bool Checked() const;
    void SetChecked(bool checked);
    bool Selected() const;
    // In a single-selection list, selecting a row unselects the others and
    // makes it the SelectedItem.
    void SetSelected(bool selected);
    // Scrolls the list so that the row is shown.
    void EnsureVisible() const;

    bool operator==(const ListItem& other) const { return m_view == other.m_view && m_id == other.m_id; }

private:
    friend class ListView;
    ListItem(ListView* view, quint64 id) : m_view(view), m_id(id) {}
    QTreeWidgetItem* row() const;

    QPointer<ListView> m_view;
    quint64 m_id = 0;
};

// A row for ListView::AddRows: everything a row shows, given at once.
struct ORV_PLATFORM_API ListRowData {
    QString key;
    QString text;
    QString smallIcon;
    QStringList subItems;  // sub-items 1, 2, ...
    QString tag;
    bool bold = false;
    bool ghosted = false;
};

// A column header of a list view: a handle like ListItem.
class ORV_PLATFORM_API ColumnHeader {
public:
    ColumnHeader() = default;
    bool IsValid() const;
    ListView* View() const { return m_view.data(); }
    // Position from 1; 0 for a handle of no column.
    int Index() const;
    QString Key() const;
    QString Text() const;

private:
    friend class ListView;
    ColumnHeader(ListView* view, int index) : m_view(view), m_index(index) {}
    QPointer<ListView> m_view;
    int m_index = 0;
};

class ORV_PLATFORM_API ListView : public QWidget {
    Q_OBJECT
public:
    // Where FindItem looks, and how it matches.
    enum FindWhere { FindText = 0, FindSubItem = 1, FindTag = 2 };
    enum FindMatch { MatchWholeWord = 0, MatchPartial = 1 };
    enum SortOrderKind { SortAscending = 0, SortDescending = 1 };

    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    // Columns. Widths are twips; column indexes count from 1.
    void AddColumn(const QString& key, const QString& text, int widthTwips = 1440,
                   Qt::Alignment alignment = Qt::AlignLeft);
    void ClearColumns();
    int ColumnCount() const;
    // 1-based index of the column with that key, 0 when there is none.
    int ColumnIndex(const QString& key) const;
    QString ColumnKey(int index) const;
    QString ColumnText(int index) const;
    int ColumnWidth(int index) const;
    void SetColumnWidth(int index, int widthTwips);
    // The column's left edge in twips.
    int ColumnLeft(int index) const;
    // The header of a column (1-based); RuntimeError 35600 out of range.
    ColumnHeader Column(int index) const;
    ColumnHeader Column(const QString& key) const;  // RuntimeError 35601 when no column has that key

    // Rows. A non-empty key must be unique (RuntimeError 35602 otherwise).
    // index 0 appends; otherwise the row goes to that 1-based position.
    ListItem Add(const QString& key, const QString& text, const QString& smallIcon = QString(), int index = 0);
    // Appends the rows in one operation, the list painted once. A row whose
    // key is taken (by a row of the list or an earlier row of the batch) is
    // added without key, with its text alone; its position in rows (from 0)
    // goes to refused. A row with more sub-items than the list has columns
    // for raises RuntimeError 35600 before any row is added. Returns the new
    // rows' handles in order.
    std::vector<ListItem> AddRows(const std::vector<ListRowData>& rows, std::vector<int>* refused = nullptr);
    // The same, taking the rows' texts over: rows is left with texts unspecified.
    std::vector<ListItem> AddRows(std::vector<ListRowData>&& rows, std::vector<int>* refused = nullptr);
    // AddRows and then SortRowsByKeys(column, keys, order) in one step, the
    // rows going in at their places: keys holds one text per row of rows (a
    // refused row sorts by the text it shows in column; rows listed before
    // by their texts in column). Returns the new rows' handles in the order
    // of rows.
    std::vector<ListItem> AddRowsSorted(const std::vector<ListRowData>& rows, int column, const QStringList& keys, int order,
                                        std::vector<int>* refused = nullptr);
    std::vector<ListItem> AddRowsSorted(std::vector<ListRowData>&& rows, int column, const QStringList& keys, int order,
                                        std::vector<int>* refused = nullptr);
    int Count() const;
    ListItem Item(int index) const;           // 1-based; RuntimeError 35600 out of range
    ListItem Item(const QString& key) const;  // RuntimeError 35601 when no row has that key
    ListItem Find(const QString& key) const;  // an invalid handle when no row has that key
    void Remove(int index);
    void Remove(const QString& key);
    // Removes the rows with these indexes (from 1, any order) in one step;
    // the other rows keep their order, handles and states. Raises 35600 when
    // an index is out of range, before anything is removed.
    void RemoveRows(const std::vector<int>& indexes);
    void Clear();
    // What a list emptied by ClearAside held that can be let go of on any
    // thread: the rows' texts and the list's look-up tables.
    struct ClearedRows {
        std::vector<QString> texts;
        std::vector<QStringList> lists;
        QHash<quint64, QTreeWidgetItem*> rows;  // of rows no longer there: never followed
        QHash<size_t, quint64> keys;
        QMultiHash<size_t, quint64> moreKeys;
    };
    // Clear(), with the rows' texts and the tables handed back rather than
    // freed here: for a large list, freeing them is most of the work.
    [[nodiscard]] ClearedRows ClearAside();

    void SetSmallIcons(const ImageList* images);
    const ImageList* SmallIcons() const { return m_smallIcons; }
    void SetMultiSelect(bool on);
    bool MultiSelect() const;
    // A check box in every row; the user's clicks on it raise ItemCheck.
    void SetCheckboxes(bool on);
    bool Checkboxes() const { return m_checkboxes; }
    // The current row (invalid handle when none); setting it selects it.
    ListItem SelectedItem() const;
    void SetSelectedItem(const ListItem& item);

    // The first row from the 1-based start row on whose text (FindText), any
    // sub-item (FindSubItem) or tag (FindTag) equals the text (MatchWholeWord)
    // or begins with it (MatchPartial); letter case counts. An invalid handle
    // when none does or start lies past the last row; RuntimeError 35600 for a
    // start below 1 and 5 for an unknown where or match.
    ListItem FindItem(const QString& text, int where = FindText, int start = 1, int match = MatchWholeWord) const;

    // Sorting: the 0-based sort column (0 the rows' text, c the sub-item c),
    // the order, and the switch that sorts (see above).
    int SortKey() const { return m_sortKey; }
    void SetSortKey(int key);
    int SortOrder() const { return m_sortOrder; }
    void SetSortOrder(int order);
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);
    // Sorts the rows once as if column held the given texts (one per row, in
    // the rows' present order; compared as the rows' texts are) and makes
    // column and order the list's SortKey and SortOrder. The cells keep their
    // texts; rows keep their selection. One operation, painted once.
    void SortRowsByKeys(int column, const QStringList& keys, int order);
    // Sets the texts of a column (0 the rows' text, c the sub-item c) of the
    // given rows in one operation, painted once. Invalid handles are passed
    // over; RuntimeError 35600 when the list has no such column.
    void SetColumnTexts(int column, const std::vector<std::pair<ListItem, QString>>& cells);

    // Starts editing the current row's text; False when there is none or
    // BeforeLabelEdit cancelled.
    bool StartLabelEdit();
    bool IsEditingLabel() const { return m_editing != 0; }

    // The widget that shows the rows (for layouts and screenshots).
    QTreeWidget* Widget() const { return m_tree; }

    // Selects (true) or unselects (false) every row in one step; returns the
    // number of rows whose state changed. A single-selection list selects
    // only its first row.
    int SelectAll(bool selected);

    // How the rows are shown: 0 large icons, 1 small icons, 2 list, 3 report
    // (the columns). The three icon modes show the rows' text only.
    enum ViewCode { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };
    int View() const { return m_viewMode; }
    // Codes outside 0 to 3 raise error 380 (invalid property value).
    void SetView(int view);
    // The widget showing the rows in the icon and list modes.
    QListView* IconWidget() const { return m_iconView; }

Q_SIGNALS:
    void ItemClick(const ListItem& item);
    void DblClick();
    // A click on a column header.
    void ColumnClick(const ColumnHeader& column);
    // The user checked or unchecked a row's box (not raised for SetChecked).
    void ItemCheck(const ListItem& item);
    // A key pressed in the list: the old key code and shift code.
    void KeyDown(std::int16_t KeyCode, std::int16_t Shift);
    // A key released in the list.
    void KeyUp(std::int16_t KeyCode, std::int16_t Shift);
    // A mouse button pressed or released over the rows: button code (1 left,
    // 2 right, 4 middle), shift code, position in twips.
    void MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void BeforeLabelEdit(bool* cancel);
    void AfterLabelEdit(bool* cancel, const QString& newText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ListItem;
    QTreeWidgetItem* rowById(quint64 id) const { return m_rows.value(id, nullptr); }
    QTreeWidgetItem* rowAt(int index) const;
    QIcon iconFor(const QString& key) const;
    void applyIcon(QTreeWidgetItem* row) const;
    // New rows, not yet in the list, their keys and ids taken; the positions
    // (from 0) of rows whose key was taken go to refused. With take, the
    // rows' texts are moved out of rows (which the caller handed over).
    QList<QTreeWidgetItem*> makeRows(const std::vector<ListRowData>& rows, bool take, std::vector<int>& refused,
                                     std::vector<ListItem>& handles);
    std::vector<ListItem> addRows(const std::vector<ListRowData>& rows, bool take, std::vector<int>* refused);
    std::vector<ListItem> addRowsSorted(const std::vector<ListRowData>& rows, bool take, int column,
                                        const QStringList& keys, int order, std::vector<int>* refused);
    void forget(QTreeWidgetItem* row);
    // The row with that key (not empty), 0 when none has it.
    quint64 idOfKey(const QString& key) const;
    quint64 idOfKey(const QString& key, size_t hash) const;  // hash: keyHash(key)
    static size_t keyHash(const QString& key);
    void keyTaken(const QString& key, quint64 id);
    void keyTaken(size_t hash, quint64 id);  // hash: keyHash(key)
    void keyFreed(const QString& key, quint64 id);
    void sortRows();
    // The key and mouse events of the rows' widget.
    void wireInputEvents();
    void labelChanged(QTreeWidgetItem* row, int column);
    void labelEditClosed();

    QTreeWidget* m_tree = nullptr;
    QListView* m_iconView = nullptr;  // created when an icon mode is first set
    int m_viewMode = lvwReport;
    QPointer<const ImageList> m_smallIcons;
    QStringList m_columnKeys;
    QHash<quint64, QTreeWidgetItem*> m_rows;
    // The rows' keys by their hashes: a row for each hash, and any other row
    // whose key has a hash already there (a hash may stand for several keys).
    QHash<size_t, quint64> m_keys;
    QMultiHash<size_t, quint64> m_moreKeys;
    mutable QHash<qint64, QIcon> m_icons;  // by the picture's cache key
    quint64 m_nextId = 1;
    int m_sortKey = 0;
    int m_sortOrder = SortAscending;
    bool m_sorted = false;
    bool m_checkboxes = false;
    bool m_settingCheck = false;
    quint64 m_editing = 0;  // the row whose text is being edited
    QString m_textBeforeEdit;
};
