/*
 * Shows a list of rows and columns on a QTreeWidget, with a QListView over the same model for the
 * icon and list modes. Callers hold small handles made of the list and a row id; each use looks
 * the row up again, so a handle to a removed row reads as empty or zero. Rows enter singly through
 * Add or in batches through makeRows, and both register them in the id map and the key index,
 * which forget and ClearAside must keep in step with the tree. User actions come back from the
 * tree as this widget's signals; m_settingCheck, m_editing and blocked signals keep changes made
 * by code from being taken for the user's. Positions given to callers count from 1 for rows and
 * columns, while the tree, the sort column and the batch positions count from 0.
 */
#include "ListView.h"

#include "ControlProps.h"
#include "Runtime.h"
#include "RuntimeError.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelection>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <numeric>
#include <utility>

namespace {

// Row::data and Row::setData do not treat these roles specially, so CheckedRole lives in the tree
// item's own store.
enum Role : int {
    AlignmentRole = Qt::UserRole + 1,  // a column's alignment, on the header
    CheckedRole = Qt::UserRole + 7,    // the state ItemCheck last reported
};

// Being noreturn, it works as a guard: the code after a range test may rely on the index being
// inside the range.
[[noreturn]] void indexOutOfBounds() { throw RuntimeError(Err::IndexOutOfBounds, QStringLiteral("Index out of bounds")); }

// True when no character of text changes under case folding (ASCII without
// capitals): such texts order the same with letter case counted or ignored.
bool foldsToItself(const QString& text) {
    // An empty text passes. "2024-01-05" and "abc" pass, "Abc" does not, and a character from 0x80
    // up fails whether or not it has letter case, because its folding is not worked out here.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x80 && !(u >= u'A' && u <= u'Z');
    });
}

class Row;

// How a row looks, read when it is drawn: the list's font, in bold for a bold
// row; the list's greyed text colour for a ghosted row; each column's
// alignment as its header gives it.
QVariant rowLook(const QTreeWidgetItem& row, bool bold, bool ghosted, int column, int role) {
    const QTreeWidget* tree = row.treeWidget();
    // A row outside a tree has no list to take its look from. Column 0 is answered even when the
    // tree has no columns, hence the 1.
    if (!tree || column < 0 || column >= std::max(1, tree->columnCount())) return QVariant();
    switch (role) {
    case Qt::FontRole: {
        if (!bold) return tree->font();
        QFont font = tree->font();
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole:
        if (!ghosted) return QVariant();
        // Taken from the list's palette at drawing time, so a later change of palette reaches
        // ghosted rows without touching them.
        return tree->palette().brush(QPalette::Disabled, QPalette::Text);
    default:
        // With no columns, column 0 passes the test above, but there is no header column to read
        // an alignment from.
        if (column >= tree->columnCount()) return QVariant();
        return QVariant::fromValue(Qt::Alignment(tree->headerItem()->data(column, AlignmentRole).toInt()) |
                                   Qt::AlignVCenter);
    }
}

// A row of the list: sorts by the text of the sort column, letter case
// ignored; during SortRowsByKeys by the key given for it instead. Its font,
// colour and alignment follow its bold and ghosted states and its list.
//
// The texts and the picture a row is made with are held here, the texts in
// one list, and answered from here; a text or picture changed afterwards is
// handed to the tree item's own store, which reports the change to the view
// as it always does. The list's own values (id, key, tag, picture key, bold,
// ghosted) are plain members; setting one to a new value redraws the row and
// raises the widget's change signal for column 0.
class Row : public QTreeWidgetItem {
public:
    // One bit of the 64-bit m_textsGiven stands for each held column, so this number cannot grow
    // without a wider mask.
    static constexpr int kHeldColumns = 64;

    explicit Row(quint64 rowId) : id(rowId) {}

    // The cast relies on the tree holding nothing but Row objects at its top level. The given keys
    // are used only when both rows have one, so a comparison does not mix a key with a text.
    bool operator<(const QTreeWidgetItem& other) const override {
        const Row& that = static_cast<const Row&>(other);
        if (sortKey && that.sortKey) return QString::compare(*sortKey, *that.sortKey, Qt::CaseInsensitive) < 0;
        // QTreeWidget::sortItems moves the header's sort indicator to the column being sorted
        // before it compares rows, which is how the column reaches this operator.
        const int column = treeWidget() ? treeWidget()->header()->sortIndicatorSection() : 0;
        return QString::compare(text(column), other.text(column), Qt::CaseInsensitive) < 0;
    }

    QVariant data(int column, int role) const override {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Display and edit text are one value here, as in the tree item's own store. Column 0
            // is the row's text and column 3 is sub-item number 2 of the list.
            if (holdsText(column)) return column == 0 ? m_text : m_subItems.at(column - 1);
            break;
        case Qt::DecorationRole:
            if (column == 0 && m_iconHeld) return m_icon;
            break;
        case Qt::FontRole:
        case Qt::ForegroundRole:
        case Qt::TextAlignmentRole:
            return rowLook(*this, m_bold, m_ghosted, column, role);
        default:
            break;
        }
        return QTreeWidgetItem::data(column, role);
    }

    // The first real change of a held text moves that column over to the tree item's store for
    // good. The bit must be cleared before the base class is called: that call reports the change,
    // and listeners reading the row back have to reach the new value. For column 2 the mask loses
    // bit 2, value 4, and the other columns stay held.
    void setData(int column, int role, const QVariant& value) override {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && holdsText(column)) {
            if (data(column, role) == value) return;  // unchanged: no report, as the item's own store does
            m_textsGiven &= ~(quint64(1) << column);
        } else if (role == Qt::DecorationRole && column == 0 && m_iconHeld) {
            m_iconHeld = false;
            m_icon = QIcon();
        }
        QTreeWidgetItem::setData(column, role, value);
    }

    // What the row is made with, before it joins a list: its text, its
    // sub-items (columns 1, 2, ...) and its picture.
    template <class Text, class SubItems>
    void hold(Text&& text, SubItems&& subItems) {
        m_text = std::forward<Text>(text);
        m_subItems = std::forward<SubItems>(subItems);
        // Two sub-items give held = 3 and the mask (1 << 3) - 1 = 7, so columns 0, 1 and 2 are
        // answered from here. At 64 columns the shift would be as wide as the type, which C++
        // leaves undefined, so the full mask is written out.
        const qsizetype held = std::min<qsizetype>(m_subItems.size() + 1, kHeldColumns);
        m_textsGiven = held == kHeldColumns ? ~quint64(0) : (quint64(1) << held) - 1;
        // Sub-items past the held columns go to the item's own store.
        for (qsizetype c = held; c <= m_subItems.size(); ++c)
            QTreeWidgetItem::setData(static_cast<int>(c), Qt::DisplayRole, m_subItems.at(c - 1));
    }
    void holdIcon(const QIcon& icon) {
        m_icon = icon;
        // A flag rather than a test for an empty icon: it also tells setData when the held picture
        // has to give way to one set later.
        m_iconHeld = true;
    }

    // The list's own values.
    const quint64 id;
    const QString& key() const { return m_key; }
    // This changes the row's value alone. The list's key index is kept in step by the callers,
    // ListItem::SetKey and ListView::Add.
    void setKey(const QString& value) { own(m_key, value, KeySet); }
    const QString& tag() const { return m_tag; }
    void setTag(const QString& value) { own(m_tag, value, TagSet); }
    const QString& iconKey() const { return m_iconKey; }
    void setIconKey(const QString& value) { own(m_iconKey, value, IconKeySet); }
    bool bold() const { return m_bold; }
    void setBold(bool value) { own(m_bold, value, BoldSet); }
    bool ghosted() const { return m_ghosted; }
    void setGhosted(bool value) { own(m_ghosted, value, GhostedSet); }
    // The same, for a row not yet in a list (nothing to report).
    template <class Key, class Tag, class IconKey>
    void holdOwn(Key&& key, Tag&& tag, IconKey&& iconKey, bool bold, bool ghosted) {
        m_key = std::forward<Key>(key);
        m_tag = std::forward<Tag>(tag);
        m_iconKey = std::forward<IconKey>(iconKey);
        m_bold = bold;
        m_ghosted = ghosted;
        // Marking the five values as set makes a later setting to the same value count as
        // unchanged, so it raises no change signal.
        m_set = KeySet | TagSet | IconKeySet | BoldSet | GhostedSet;
    }

    // Borrowed from the key list passed to SortRowsByKeys, and null outside that call.
    const QString* sortKey = nullptr;

    // Hands the texts held here to a list emptied aside; the row is about to go.
    void giveTextsAside(ListView::ClearedRows& aside) {
        // Null texts are passed over, so up to four texts per row are handed on.
        for (QString* text : {&m_text, &m_key, &m_tag, &m_iconKey})
            if (!text->isNull()) aside.texts.push_back(std::move(*text));
        if (!m_subItems.isEmpty()) aside.lists.push_back(std::move(m_subItems));
        // Needed after the move: with its bits still set, a column would be looked up in a
        // sub-item list that is now empty.
        m_textsGiven = 0;
    }

private:
    enum : quint8 { KeySet = 1, TagSet = 2, IconKeySet = 4, BoldSet = 8, GhostedSet = 16 };

    // The range test comes before the shift because shifting by a negative count or by 64 and more
    // is undefined.
    bool holdsText(int column) const {
        return column >= 0 && column < kHeldColumns && (m_textsGiven >> column & 1) != 0;
    }
    // A value never set counts as changed by any setting, as an empty one.
    template <class T>
    void own(T& field, const T& value, quint8 flag) {
        // The comparison has to precede the assignment and the report has to follow it, so that
        // listeners read the new value. The flag is what makes the first setBold(false) on a row
        // from Add count as a change, although the field is already false.
        const bool changed = !(m_set & flag) || !(field == value);
        field = value;
        m_set |= flag;
        if (changed) emitDataChanged();
    }

    QString m_text;
    QStringList m_subItems;
    quint64 m_textsGiven = 0;  // bit c: column c shows the text held here
    QIcon m_icon;
    QString m_key;
    QString m_tag;
    QString m_iconKey;
    bool m_iconHeld = false;
    bool m_bold = false;
    bool m_ghosted = false;
    // Tells a value that was set from one that merely has its starting content; the bits are those
    // of the enum above.
    quint8 m_set = 0;
};

// An unchecked cast. It holds for the top-level rows, which are created as Row in this class, but
// not for the header item or the invisible root item.
const Row* asRow(const QTreeWidgetItem* item) { return static_cast<const Row*>(item); }
Row* asRow(QTreeWidgetItem* item) { return static_cast<Row*>(item); }

// The rows' widget: tells its list when a key moved the current row and when
// a mouse button went down or up, each at the right moment around Qt's own
// handling of the event.
class RowTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // These three may be left empty; each is tested before it is called. ListView::wireInputEvents
    // fills them in.
    std::function<void(QTreeWidgetItem*)> keyMovedTo;
    std::function<void(const QMouseEvent*)> pressed;
    std::function<void(const QMouseEvent*)> released;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Handling a key can run handlers that destroy this widget. The guarded pointer turns null
        // then, and no member may be touched afterwards.
        const QPointer<RowTree> alive(this);
        QTreeWidgetItem* before = currentItem();
        QTreeWidget::keyPressEvent(e);
        if (!alive) return;
        QTreeWidgetItem* after = currentItem();
        // The earlier row is compared by address and not followed, since the key handling may have
        // removed it. A key that leaves the current row where it was, such as Up on the first row,
        // reports nothing.
        if (after && after != before && keyMovedTo) keyMovedTo(after);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPointer<RowTree> alive(this);
        // Called ahead of Qt's handling, so a listener still sees the selection as it was before
        // the press.
        if (pressed) pressed(e);
        if (alive) QTreeWidget::mousePressEvent(e);
    }
    // Qt delivers the second press of a double click as this event instead of a press, so it has
    // to be reported here for each press to be heard.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        const QPointer<RowTree> alive(this);
        if (pressed) pressed(e);
        if (alive) QTreeWidget::mouseDoubleClickEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPointer<RowTree> alive(this);
        // Qt raises its clicked signal inside this call, so ItemClick reaches listeners before
        // MouseUp does.
        QTreeWidget::mouseReleaseEvent(e);
        if (alive && released) released(e);
    }
};

}  // namespace

// ---------------------------------------------------------------- ListItem

QTreeWidgetItem* ListItem::row() const { return m_view ? m_view->rowById(m_id) : nullptr; }

bool ListItem::IsValid() const { return row() != nullptr; }

// The position is looked up in the tree on each call, because sorting and removing shift rows; 0
// means the row is gone.
int ListItem::Index() const {
    QTreeWidgetItem* r = row();
    return r ? m_view->m_tree->indexOfTopLevelItem(r) + 1 : 0;
}

QString ListItem::Text() const {
    QTreeWidgetItem* r = row();
    return r ? r->text(0) : QString();
}

void ListItem::SetText(const QString& text) {
    if (QTreeWidgetItem* r = row()) r->setText(0, text);
}

QString ListItem::Key() const {
    QTreeWidgetItem* r = row();
    return r ? asRow(r)->key() : QString();
}

void ListItem::SetKey(const QString& key) {
    QTreeWidgetItem* r = row();
    if (!r) return;
    ListView* v = m_view.data();
    const QString old = asRow(r)->key();
    // Without this return, giving a row the key it already has would find that same row in the
    // index and raise the duplicate error.
    if (key == old) return;
    // An empty key means no key. It is not entered in the index, so many rows may have it. The
    // test comes before the old key is freed, so a refused key leaves the row and the index as
    // they were.
    if (!key.isEmpty() && v->idOfKey(key) != 0)
        throw RuntimeError(Err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    if (!old.isEmpty()) v->keyFreed(old, m_id);
    asRow(r)->setKey(key);
    if (!key.isEmpty()) v->keyTaken(key, m_id);
}

QString ListItem::SubItem(int index) const {
    QTreeWidgetItem* r = row();
    // The index is also the tree column, as column 0 holds the row's text. Reading outside the
    // columns gives an empty text, whereas SetSubItem raises an error.
    if (!r || index < 1) return QString();
    return r->text(index);
}

void ListItem::SetSubItem(int index, const QString& text) {
    QTreeWidgetItem* r = row();
    if (!r) return;
    // With three columns the indexes 1 and 2 are accepted; 0 is the row's text and belongs to
    // SetText.
    if (index < 1 || index >= m_view->ColumnCount()) indexOutOfBounds();
    r->setText(index, text);
}

QString ListItem::Tag() const {
    QTreeWidgetItem* r = row();
    return r ? asRow(r)->tag() : QString();
}

void ListItem::SetTag(const QString& tag) {
    if (QTreeWidgetItem* r = row()) asRow(r)->setTag(tag);
}

QString ListItem::SmallIcon() const {
    QTreeWidgetItem* r = row();
    return r ? asRow(r)->iconKey() : QString();
}

void ListItem::SetSmallIcon(const QString& key) {
    if (QTreeWidgetItem* r = row()) {
        asRow(r)->setIconKey(key);
        m_view->applyIcon(r);
    }
}

bool ListItem::Bold() const {
    QTreeWidgetItem* r = row();
    return r && asRow(r)->bold();
}

void ListItem::SetBold(bool bold) {
    if (QTreeWidgetItem* r = row()) asRow(r)->setBold(bold);
}

bool ListItem::Ghosted() const {
    QTreeWidgetItem* r = row();
    return r && asRow(r)->ghosted();
}

void ListItem::SetGhosted(bool ghosted) {
    if (QTreeWidgetItem* r = row()) asRow(r)->setGhosted(ghosted);
}

bool ListItem::Checked() const {
    QTreeWidgetItem* r = row();
    return r && r->checkState(0) == Qt::Checked;
}

void ListItem::SetChecked(bool checked) {
    QTreeWidgetItem* r = row();
    if (!r || !m_view->m_checkboxes) return;
    // Changing the check state makes the tree raise itemChanged at once. The flag tells the
    // handler in the constructor that code did it, so ItemCheck is not raised; it returns to its
    // former value on leaving, also by an exception.
    const QScopedValueRollback<bool> quiet(m_view->m_settingCheck, true);
    r->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    // Keeps the remembered state equal to the shown one. Otherwise the next change of column 0,
    // for instance of its text, would look like a click on the box.
    r->setData(0, CheckedRole, r->checkState(0));
}

bool ListItem::Selected() const {
    QTreeWidgetItem* r = row();
    return r && r->isSelected();
}

void ListItem::SetSelected(bool selected) {
    QTreeWidgetItem* r = row();
    if (!r) return;
    // In single selection this also makes the row the current one, which is what SelectedItem
    // reports. Deselecting leaves the current row alone.
    if (selected && !m_view->MultiSelect())
        m_view->m_tree->setCurrentItem(r);  // clears the other rows' selection
    else
        r->setSelected(selected);
}

void ListItem::EnsureVisible() const {
    if (QTreeWidgetItem* r = row()) m_view->m_tree->scrollToItem(r);
}

// ---------------------------------------------------------------- ColumnHeader

bool ColumnHeader::IsValid() const { return m_view && m_index >= 1 && m_index <= m_view->ColumnCount(); }

// A header handle keeps a position and not an identity: once columns are cleared and added anew,
// it answers for the column now at that place.
int ColumnHeader::Index() const { return IsValid() ? m_index : 0; }

QString ColumnHeader::Key() const { return IsValid() ? m_view->ColumnKey(m_index) : QString(); }

QString ColumnHeader::Text() const { return IsValid() ? m_view->ColumnText(m_index) : QString(); }

// ---------------------------------------------------------------- ListView

ListView::ListView(QWidget* parent) : QWidget(parent), m_tree(new RowTree(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);
    m_tree->setRootIsDecorated(false);
    // Lets the view take one row's height for the others instead of measuring them, which matters
    // for long lists; rows of differing height would be drawn wrongly.
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // A QTreeWidget starts out with one column. Setting none makes the tree agree with the empty
    // m_columnKeys.
    m_tree->setColumnCount(0);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);  // labels are edited from code only
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionsMovable(false);
    // A column may be as narrow as its width says (an icon column of a few pixels).
    m_tree->header()->setMinimumSectionSize(0);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* r, int) {
        Q_EMIT ItemClick(ListItem(this, asRow(r)->id));
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { Q_EMIT DblClick(); });
    wireInputEvents();
    // Text edits and check clicks both arrive through this signal. The label edit is looked at
    // first, even while m_settingCheck is set; the check part then compares the box with the state
    // last reported, so changes of text, picture or look in column 0 drop out.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* r, int column) {
        labelChanged(r, column);
        if (m_settingCheck || !m_checkboxes || column != 0) return;
        const Qt::CheckState state = r->checkState(0);
        if (state == r->data(0, CheckedRole).value<Qt::CheckState>()) return;
        // Storing the state raises itemChanged again. That inner call finds both states equal and
        // returns, so one click gives one ItemCheck. It must be stored before the signal, as the
        // handler may remove the row.
        r->setData(0, CheckedRole, state);
        Q_EMIT ItemCheck(ListItem(this, asRow(r)->id));
    });
    // A committed edit has raised AfterLabelEdit before its editor closes.
    connect(m_tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { labelEditClosed(); });
    m_tree->installEventFilter(this);
    m_tree->header()->setSectionsClickable(true);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < ColumnCount()) Q_EMIT ColumnClick(ColumnHeader(this, section + 1));
    });
}

ListView::~ListView() = default;

void ListView::AddColumn(const QString& key, const QString& text, int widthTwips, Qt::Alignment alignment) {
    // The new column's position from 0 is the number of keys so far: with two columns present it
    // is 2, and callers address it as 3.
    const int column = static_cast<int>(m_columnKeys.size());
    m_columnKeys << key;
    m_tree->setColumnCount(column + 1);
    QTreeWidgetItem* header = m_tree->headerItem();
    header->setText(column, text);
    header->setTextAlignment(column, alignment | Qt::AlignVCenter);
    // The alignment is kept a second time without the vertical part, for rowLook to read when it
    // draws the column's cells.
    header->setData(column, AlignmentRole, static_cast<int>(alignment));
    m_tree->setColumnWidth(column, TwipsToPixels(widthTwips));
}

void ListView::ClearColumns() {
    // The keys and the tree's columns must change together, since ColumnCount answers from the
    // keys while the tree has its own count. The rows are not removed here.
    m_columnKeys.clear();
    m_tree->setColumnCount(0);
}

int ListView::ColumnCount() const { return static_cast<int>(m_columnKeys.size()); }

// indexOf gives -1 for an unknown key, so the result is 0. If two columns have the same key, the
// first is found.
int ListView::ColumnIndex(const QString& key) const { return static_cast<int>(m_columnKeys.indexOf(key)) + 1; }

QString ListView::ColumnKey(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    return m_columnKeys.at(index - 1);
}

QString ListView::ColumnText(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    return m_tree->headerItem()->text(index - 1);
}

int ListView::ColumnWidth(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    return PixelsToTwips(m_tree->columnWidth(index - 1));
}

void ListView::SetColumnWidth(int index, int widthTwips) {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    m_tree->setColumnWidth(index - 1, TwipsToPixels(std::max(0, widthTwips)));
}

int ListView::ColumnLeft(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    int left = 0;
    // The widths of the columns before this one are added up: with 600 and 900 twips in front,
    // column 3 starts at 1500, and column 1 starts at 0.
    for (int i = 1; i < index; ++i) left += ColumnWidth(i);
    return left;
}

ColumnHeader ListView::Column(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    return ColumnHeader(const_cast<ListView*>(this), index);
}

ColumnHeader ListView::Column(const QString& key) const {
    const int index = ColumnIndex(key);
    if (index == 0) throw RuntimeError(Err::ElementNotFound, QStringLiteral("Element not found"));
    return ColumnHeader(const_cast<ListView*>(this), index);
}

ListItem ListView::Add(const QString& key, const QString& text, const QString& smallIcon, int index) {
    if (!key.isEmpty() && idOfKey(key) != 0)
        throw RuntimeError(Err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    // Index 0 appends. Otherwise the row takes that position: with three rows, 1 puts it first and
    // 4 puts it last.
    if (index < 0 || index > Count() + 1) indexOutOfBounds();
    // The counter only goes up, so the handle of a removed row cannot come to mean a newer one.
    // The value 0 is left to mean no row.
    const quint64 id = m_nextId++;
    auto* r = new Row(id);
    // The values are set before the row joins the tree, while there is no view or listener to
    // notify.
    r->setKey(key);
    r->setIconKey(smallIcon);
    r->hold(text, QStringList());
    if (index == 0)
        m_tree->addTopLevelItem(r);
    else
        m_tree->insertTopLevelItem(index - 1, r);
    m_rows.insert(id, r);
    if (!key.isEmpty()) keyTaken(key, id);
    applyIcon(r);
    if (m_checkboxes) {
        const QScopedValueRollback<bool> quiet(m_settingCheck, true);
        r->setFlags(r->flags() | Qt::ItemIsUserCheckable);
        r->setCheckState(0, Qt::Unchecked);
        r->setData(0, CheckedRole, Qt::Unchecked);
    }
    // Sorting may move the new row away from the requested index, so callers should keep the
    // returned handle and not the position.
    if (m_sorted) sortRows();
    return ListItem(this, id);
}

// Makes the rows of a batch and registers them by id and key, but does not put them in the tree;
// the caller must add the returned items. The handles and the items follow the order of the batch,
// refused rows included, so position n means the same row in all three lists.
QList<QTreeWidgetItem*> ListView::makeRows(const std::vector<ListRowData>& rows, bool take, std::vector<int>& refused,
                                          std::vector<ListItem>& handles) {
    // The whole batch is checked before anything is created, so a row with too many sub-items
    // raises the error with the list unchanged. With four columns a row may bring up to three.
    const int columns = ColumnCount();
    for (const ListRowData& data : rows)
        if (data.subItems.size() >= std::max(1, columns)) indexOutOfBounds();
    // Making room once spares the two tables repeated growth while a long batch is entered.
    const qsizetype wanted = m_rows.size() + static_cast<qsizetype>(rows.size());
    if (m_rows.capacity() < wanted) m_rows.reserve(wanted);
    if (m_keys.capacity() < m_keys.size() + static_cast<qsizetype>(rows.size()))
        m_keys.reserve(m_keys.size() + static_cast<qsizetype>(rows.size()));
    handles.reserve(handles.size() + rows.size());
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    // Rows of a batch mostly share a few pictures: the first few found are kept.
    constexpr size_t kIconsKept = 4;
    std::array<std::pair<QString, QIcon>, kIconsKept> iconsKept;
    size_t iconsFound = 0;
    // A linear search, cheap for so few entries. Once the four places are taken, further pictures
    // are fetched through iconFor each time.
    const auto iconOf = [&](const QString& key) {
        for (size_t i = 0; i < iconsFound; ++i)
            if (iconsKept[i].first == key) return iconsKept[i].second;
        const QIcon icon = iconFor(key);
        if (iconsFound < kIconsKept) iconsKept[iconsFound++] = {key, icon};
        return icon;
    };
    for (size_t n = 0; n < rows.size(); ++n) {
        // The key is the one text read here (for its hash): a long batch's
        // keys are mostly out of the cache, so the key a few rows on is asked
        // for early.
        constexpr size_t kAhead = 8;
        if (n + kAhead < rows.size()) {
            const char* key = reinterpret_cast<const char*>(rows[n + kAhead].key.constData());
            // A prefetch is a hint to the processor and does not fault, so the addresses past the
            // end of a short key are not actually read.
            __builtin_prefetch(key);
            __builtin_prefetch(key + 64);
            __builtin_prefetch(key + 128);
        }
        // A batch handed over is taken apart: its texts move into the rows.
        ListRowData& data = const_cast<ListRowData&>(rows[n]);
        const quint64 id = m_nextId++;
        // A key an earlier row (of the list or the batch) holds is refused.
        bool taken = false;
        if (!data.key.isEmpty()) {
            // Hashed once and used both for the search and for the entry.
            const size_t hash = keyHash(data.key);
            taken = idOfKey(data.key, hash) != 0;
            if (!taken) keyTaken(hash, id);
        }
        // A refused row is still made, but with its text alone: no key, sub-items, tag, picture or
        // bold. For the keys a, b, a the third row is refused, position 2 is noted, and three
        // handles come back.
        if (taken) refused.push_back(static_cast<int>(n));
        auto* r = new Row(id);
        if (taken) {
            r->hold(data.text, QStringList());
        } else {
            // The picture has to be found before the moves below, which take the text of its key
            // away.
            if (!data.smallIcon.isEmpty()) r->holdIcon(iconOf(data.smallIcon));
            if (take) {
                r->hold(std::move(data.text), std::move(data.subItems));
                r->holdOwn(std::move(data.key), std::move(data.tag), std::move(data.smallIcon), data.bold, data.ghosted);
            } else {
                r->hold(data.text, data.subItems);
                r->holdOwn(data.key, data.tag, data.smallIcon, data.bold, data.ghosted);
            }
        }
        // Must be done before the next round. The rows are not in the tree yet, and a repeated key
        // within the batch is confirmed by fetching the earlier row by its id.
        m_rows.insert(id, r);
        items << r;
        handles.push_back(ListItem(this, id));
    }
    return items;
}

std::vector<ListItem> ListView::AddRows(const std::vector<ListRowData>& rows, std::vector<int>* refused) {
    return addRows(rows, false, refused);
}

std::vector<ListItem> ListView::AddRows(std::vector<ListRowData>&& rows, std::vector<int>* refused) {
    return addRows(rows, true, refused);
}

std::vector<ListItem> ListView::addRows(const std::vector<ListRowData>& rows, bool take, std::vector<int>* refused) {
    std::vector<ListItem> handles;
    std::vector<int> refusedHere;
    const QList<QTreeWidgetItem*> items = makeRows(rows, take, refusedHere, handles);
    // Appended to what the caller's list already holds, so one list can collect the refusals of
    // several batches.
    if (refused) refused->insert(refused->end(), refusedHere.begin(), refusedHere.end());
    // The former setting is restored rather than simply turned on, as the caller may have stopped
    // updates around several calls.
    const bool updates = m_tree->updatesEnabled();
    m_tree->setUpdatesEnabled(false);
    m_tree->addTopLevelItems(items);
    // Only the rows move; the handles returned stay in the order of the batch.
    if (m_sorted) sortRows();
    m_tree->setUpdatesEnabled(updates);
    return handles;
}

std::vector<ListItem> ListView::AddRowsSorted(const std::vector<ListRowData>& rows, int column, const QStringList& keys,
                                              int order, std::vector<int>* refused) {
    return addRowsSorted(rows, false, column, keys, order, refused);
}

std::vector<ListItem> ListView::AddRowsSorted(std::vector<ListRowData>&& rows, int column, const QStringList& keys,
                                              int order, std::vector<int>* refused) {
    return addRowsSorted(rows, true, column, keys, order, refused);
}

std::vector<ListItem> ListView::addRowsSorted(const std::vector<ListRowData>& rows, bool take, int column,
                                              const QStringList& keys, int order, std::vector<int>* refused) {
    // One key per row is required, matched by position. It is tested before any row is made.
    if (keys.size() != static_cast<qsizetype>(rows.size())) indexOutOfBounds();
    // The quick way further down hands the tree a batch that is already in order, which gives a
    // sorted list only if there were no rows before.
    if (Count() > 0 || m_sorted || column < 0 || column >= m_tree->columnCount() ||
        (order != SortAscending && order != SortDescending)) {
        // Added, then sorted in a second step: the rows listed before sort by
        // their texts.
        std::vector<int> refusedHere;
        const int before = Count();
        std::vector<ListItem> handles = addRows(rows, take, &refusedHere);
        QStringList all;
        all.reserve(Count());
        for (int i = 0; i < before; ++i) all << m_tree->topLevelItem(i)->text(column);
        all << keys;
        for (const int k : refusedHere) all[before + k] = m_tree->topLevelItem(before + k)->text(column);
        if (refused) refused->insert(refused->end(), refusedHere.begin(), refusedHere.end());
        SortRowsByKeys(column, all, order);
        return handles;
    }
    // The order the list's own sort gives: stable, letter case ignored.
    std::vector<const QString*> keyOf(rows.size());
    // Pointers instead of copies: a refused row's key can be exchanged for its text later without
    // touching the caller's list.
    for (size_t n = 0; n < rows.size(); ++n) keyOf[n] = &keys.at(static_cast<qsizetype>(n));
    const auto sortedOrder = [&keyOf, order] {
        // The result lists batch positions in display order: the keys b, a, c ascending give 1, 0,
        // 2.
        std::vector<qsizetype> sequence(keyOf.size());
        std::iota(sequence.begin(), sequence.end(), qsizetype(0));
        // Keys without a letter that folds (dates, numbers) compare alike with
        // letter case counted, which is quicker.
        const bool foldFree = std::all_of(keyOf.cbegin(), keyOf.cend(), [](const QString* key) { return foldsToItself(*key); });
        const Qt::CaseSensitivity sensitivity = foldFree ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const auto less = [&](qsizetype a, qsizetype b) {
            return QString::compare(*keyOf[static_cast<size_t>(a)], *keyOf[static_cast<size_t>(b)], sensitivity) < 0;
        };
        // Descending swaps the two arguments instead of reversing the result, so rows with equal
        // keys keep their batch order both ways. The keys x, y, x give 1, 0, 2; a reversal would
        // give 1, 2, 0.
        if (order == SortAscending) std::stable_sort(sequence.begin(), sequence.end(), less);
        else std::stable_sort(sequence.begin(), sequence.end(), [&](qsizetype a, qsizetype b) { return less(b, a); });
        return sequence;
    };
    // A large batch is put in order on another thread while its rows are made
    // here (the rows are not touched there, only the keys).
    std::future<std::vector<qsizetype>> ordered;
    if (rows.size() >= 1000) try {
            // If no thread can be started, the exception is dropped and the future stays without a
            // result; the sequence is then found on this thread further down.
            ordered = std::async(std::launch::async, sortedOrder);
        } catch (...) {
        }
    std::vector<ListItem> handles;
    std::vector<int> refusedHere;
    // (Leaving early, the future waits for the sort as it goes.)
    const QList<QTreeWidgetItem*> items = makeRows(rows, take, refusedHere, handles);
    if (refused) refused->insert(refused->end(), refusedHere.begin(), refusedHere.end());
    std::vector<qsizetype> sequence;
    // Waits for the other thread to finish. The entries of keyOf may be changed only after this,
    // because the sort reads them.
    if (ordered.valid()) sequence = ordered.get();
    // A refused row sorts by the text it shows: the order is found again.
    QStringList shown;
    // The sizes differ when no thread ran, that is for a small batch or after a failed start.
    if (!refusedHere.empty() || sequence.size() != rows.size()) {
        // The texts are all put in place before pointers to them are taken, since a list that
        // grows may move its elements. It is declared outside this block so that it lives as long
        // as those pointers.
        shown.reserve(static_cast<qsizetype>(refusedHere.size()));
        for (const int k : refusedHere) shown << items.at(k)->text(column);
        for (size_t j = 0; j < refusedHere.size(); ++j)
            keyOf[static_cast<size_t>(refusedHere[j])] = &shown.at(static_cast<qsizetype>(j));
        sequence = sortedOrder();
    }
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(items.size());
    for (const qsizetype n : sequence) sorted << items.at(n);
    // Set directly rather than through SetSortKey and SetSortOrder: the column and the order were
    // checked at the top, and the rows need no further sort.
    m_sortKey = column;
    m_sortOrder = order;
    const bool updates = m_tree->updatesEnabled();
    m_tree->setUpdatesEnabled(false);
    // No sortItems call runs here to move the indicator, yet the header and later comparisons rely
    // on it.
    m_tree->header()->setSortIndicator(column, order == SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_tree->addTopLevelItems(sorted);
    m_tree->setUpdatesEnabled(updates);
    return handles;
}

int ListView::Count() const { return m_tree->topLevelItemCount(); }

QTreeWidgetItem* ListView::rowAt(int index) const {
    if (index < 1 || index > Count()) indexOutOfBounds();
    return m_tree->topLevelItem(index - 1);
}

ListItem ListView::Item(int index) const {
    QTreeWidgetItem* r = rowAt(index);
    return ListItem(const_cast<ListView*>(this), asRow(r)->id);
}

// Unlike Find, which answers an unknown or empty key with an invalid handle, this raises an error.
ListItem ListView::Item(const QString& key) const {
    ListItem item = Find(key);
    if (!item.IsValid()) throw RuntimeError(Err::ElementNotFound, QStringLiteral("Element not found"));
    return item;
}

ListItem ListView::Find(const QString& key) const {
    const quint64 id = key.isEmpty() ? 0 : idOfKey(key);
    if (id == 0) return ListItem();
    return ListItem(const_cast<ListView*>(this), id);
}

// Takes a row out of the id map and the key index. It must run while the row still exists, since
// the id and the key are read from it; deleting the row is left to the caller.
void ListView::forget(QTreeWidgetItem* r) {
    const quint64 id = asRow(r)->id;
    if (id == m_editing) m_editing = 0;  // its editor goes with it, unanswered
    m_rows.remove(id);
    const QString& key = asRow(r)->key();
    if (!key.isEmpty()) keyFreed(key, id);
}

// Keys are found by their hashes, the row's own key telling apart two keys
// of one hash: the index holds no copies of the keys.
size_t ListView::keyHash(const QString& key) { return qHash(key, QHashSeed::globalSeed()); }

quint64 ListView::idOfKey(const QString& key) const { return idOfKey(key, keyHash(key)); }

// Two different keys can share a hash, so an id found under it counts only if its row really has
// the key. The result 0 means that no row has it.
quint64 ListView::idOfKey(const QString& key, size_t hash) const {
    const auto holds = [&](quint64 id) {
        const QTreeWidgetItem* r = rowById(id);
        return r && asRow(r)->key() == key;
    };
    const auto first = m_keys.constFind(hash);
    if (first == m_keys.cend()) return 0;
    if (holds(first.value())) return first.value();
    const auto [from, to] = m_moreKeys.equal_range(hash);
    for (auto it = from; it != to; ++it)
        if (holds(it.value())) return it.value();
    return 0;
}

void ListView::keyTaken(const QString& key, quint64 id) { keyTaken(keyHash(key), id); }

// The first row of a hash goes into m_keys and further ones into m_moreKeys. If rows 5 and 9 have
// different keys of one hash, m_keys holds 5 and m_moreKeys holds 9. Whether the key is already in
// use is for the caller to ask beforehand.
void ListView::keyTaken(size_t hash, quint64 id) {
    if (m_keys.contains(hash))
        m_moreKeys.insert(hash, id);
    else
        m_keys.insert(hash, id);
}

void ListView::keyFreed(const QString& key, quint64 id) {
    const size_t hash = keyHash(key);
    const auto first = m_keys.find(hash);
    if (first == m_keys.end()) return;
    if (first.value() != id) {
        m_moreKeys.remove(hash, id);
        return;
    }
    // Another row of the same hash takes its place.
    const auto next = m_moreKeys.find(hash);
    // A hash found in m_moreKeys must also have an entry in m_keys, as idOfKey stops when the
    // first table has none. So freeing row 5 moves row 9 up instead of just erasing the entry.
    if (next == m_moreKeys.end()) {
        m_keys.erase(first);
    } else {
        first.value() = next.value();
        m_moreKeys.erase(next);
    }
}

void ListView::Remove(int index) {
    QTreeWidgetItem* r = rowAt(index);
    // The order matters: the indexes let go of the row first, and deleting it then takes it out of
    // the tree.
    forget(r);
    delete r;
}

void ListView::Remove(const QString& key) { Remove(Item(key).Index()); }

void ListView::RemoveRows(const std::vector<int>& indexes) {
    if (indexes.empty()) return;
    const int count = Count();
    // The indexes mean positions before anything is removed, and naming one twice does no more
    // than mark it twice. Of five rows, 2, 4, 2 leaves 1, 3 and 5. A wrong index raises the error
    // while the list is still whole.
    std::vector<char> drop(static_cast<size_t>(count), 0);
    for (const int index : indexes) {
        if (index < 1 || index > count) indexOutOfBounds();
        drop[static_cast<size_t>(index - 1)] = 1;
    }
    // The rows leave the view and the kept ones come back in one batch each:
    // removing them one by one costs the view a pass over every row each time.
    const QList<QTreeWidgetItem*> rows = m_tree->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> kept;
    kept.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (drop[static_cast<size_t>(i)]) {
            forget(rows.at(i));
            delete rows.at(i);
        } else {
            kept << rows.at(i);
        }
    }
    // These are the same row objects with the same ids, so handles to the kept rows go on working,
    // though their positions have changed.
    m_tree->addTopLevelItems(kept);
}

// What was set aside is freed as this returns; a caller that wants to choose when that happens
// calls ClearAside instead.
void ListView::Clear() { const ClearedRows cleared = ClearAside(); }

// Empties the list but passes its tables and texts to the caller, so that freeing them can be put
// off. The rows themselves are deleted here by the tree's clear, so the row pointers inside the
// returned table must not be followed.
ListView::ClearedRows ListView::ClearAside() {
    // An edit is ended first, while its row can still be found by id.
    labelEditClosed();
    ClearedRows aside;
    aside.rows = std::exchange(m_rows, {});
    aside.keys = std::exchange(m_keys, {});
    aside.moreKeys = std::exchange(m_moreKeys, {});
    // Nothing reads a row once it is out of the selection.
    m_tree->selectionModel()->clear();
    const int count = m_tree->topLevelItemCount();
    // Three texts a row is an estimate to spare regrowth; a row may hand over up to four.
    aside.texts.reserve(static_cast<size_t>(count) * 3);
    aside.lists.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) asRow(m_tree->topLevelItem(i))->giveTextsAside(aside);
    m_tree->clear();
    return aside;
}

void ListView::SetSmallIcons(const ImageList* images) {
    m_smallIcons = images;
    // The rows keep picture keys, so they can be matched against the new images. With no images,
    // iconFor gives an empty icon and the pictures disappear.
    for (QTreeWidgetItem* r : std::as_const(m_rows)) applyIcon(r);
}

ListItem ListView::FindItem(const QString& text, int where, int start, int match) const {
    if (where < FindText || where > FindTag || match < MatchWholeWord || match > MatchPartial)
        throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    // A start past the last row is no error; the loop does not run and an invalid handle comes
    // back.
    if (start < 1) indexOutOfBounds();
    const auto matches = [&](const QString& value) {
        // Whole-word matching compares the entire text, not a word inside it, and the other way
        // compares the beginning. Both count letter case, unlike sorting.
        return match == MatchWholeWord ? value == text : value.startsWith(text);
    };
    for (int i = start - 1; i < Count(); ++i) {
        const QTreeWidgetItem* r = m_tree->topLevelItem(i);
        bool hit = false;
        if (where == FindText) {
            hit = matches(r->text(0));
        } else if (where == FindTag) {
            hit = matches(asRow(r)->tag());
        } else {
            // Goes through the sub-items from column 1 and stops at the first hit.
            for (int c = 1; c < ColumnCount() && !hit; ++c) hit = matches(r->text(c));
        }
        if (hit) return ListItem(const_cast<ListView*>(this), asRow(r)->id);
    }
    return ListItem();
}

void ListView::SetSortKey(int key) {
    if (key < 0) throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    // This counts from 0, with 0 as the row's text. A column the list lacks is accepted and kept,
    // and sortRows then leaves the rows alone.
    m_sortKey = key;
    if (m_sorted) sortRows();
}

void ListView::SetSortOrder(int order) {
    if (order != SortAscending && order != SortDescending)
        throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_sortOrder = order;
    if (m_sorted) sortRows();
}

void ListView::SetSorted(bool on) {
    // Turning sorting off keeps the rows in their present order.
    m_sorted = on;
    if (on) sortRows();
}

void ListView::SortRowsByKeys(int column, const QStringList& keys, int order) {
    if (keys.size() != Count()) indexOutOfBounds();
    SetSortKey(column);
    SetSortOrder(order);
    const bool updates = m_tree->updatesEnabled();
    m_tree->setUpdatesEnabled(false);
    // The rows borrow pointers into the caller's list, which therefore has to stay unchanged until
    // they are taken back below.
    for (int i = 0; i < keys.size(); ++i) asRow(m_tree->topLevelItem(i))->sortKey = &keys.at(i);
    m_tree->sortItems(m_sortKey, m_sortOrder == SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The rows now stand in another order, but as each one is visited, the pointers are all
    // cleared. One left behind would outlive the key list and be read by the next sort.
    for (int i = 0; i < keys.size(); ++i) asRow(m_tree->topLevelItem(i))->sortKey = nullptr;
    m_tree->setUpdatesEnabled(updates);
}

void ListView::SetColumnTexts(int column, const std::vector<std::pair<ListItem, QString>>& cells) {
    // Column 0 is accepted even when no columns have been defined, because it is the row's own
    // text.
    if (column < 0 || (column > 0 && column >= ColumnCount())) indexOutOfBounds();
    {
        // The model would look up each row's position to report its change,
        // a search through the whole list for rows it has not placed since
        // they were added or moved: the list is repainted once instead.
        const QSignalBlocker quiet(m_tree->model());
        for (const auto& [item, text] : cells)
            if (QTreeWidgetItem* r = item.m_view == this ? item.row() : nullptr) r->setText(column, text);
    }
    m_tree->viewport()->update();
}

void ListView::sortRows() {
    // A sort column the list does not have leaves the order as it is.
    if (m_sortKey >= std::max(1, ColumnCount())) return;
    m_tree->sortItems(m_sortKey, m_sortOrder == SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ListView::SetMultiSelect(bool on) {
    m_tree->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::SetCheckboxes(bool on) {
    if (on == m_checkboxes) return;
    m_checkboxes = on;
    // Setting the boxes up touches each row several times; without this the tree's change handler
    // could take that for clicks.
    const QScopedValueRollback<bool> quiet(m_settingCheck, true);
    for (QTreeWidgetItem* r : std::as_const(m_rows)) {
        if (on) {
            r->setFlags(r->flags() | Qt::ItemIsUserCheckable);
            r->setCheckState(0, Qt::Unchecked);
            r->setData(0, CheckedRole, Qt::Unchecked);
        } else {
            r->setFlags(r->flags() & ~Qt::ItemIsUserCheckable);
            // The view draws a box wherever this role has a value, so taking the flag away is not
            // enough: the value has to go as well.
            r->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Raised before the tree handles the key, so the listener still sees the old current row.
        // The filter then lets the event through, and the tree moves as usual.
        Q_EMIT KeyDown(MouseCode::KeyCode(key), MouseCode::Shift(key->modifiers()));
    }
    if (watched == m_tree && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key held down sends repeated press and release pairs. The presses are passed on and
        // the repeated releases are not, so holding a key gives several KeyDown and one KeyUp.
        if (!key->isAutoRepeat()) Q_EMIT KeyUp(MouseCode::KeyCode(key), MouseCode::Shift(key->modifiers()));
    }
    return QWidget::eventFilter(watched, event);
}

void ListView::wireInputEvents() {
    // Valid because the constructor creates m_tree as a RowTree.
    auto* tree = static_cast<RowTree*>(m_tree);
    tree->keyMovedTo = [this](QTreeWidgetItem* r) { Q_EMIT ItemClick(ListItem(this, asRow(r)->id)); };
    const auto args = [](const QMouseEvent* e, Qt::MouseButtons buttons, auto emitter) {
        // The position is relative to the area below the header and is passed on in twips, not
        // pixels.
        const QPoint at = e->position().toPoint();
        emitter(MouseCode::Button(buttons), MouseCode::Shift(e->modifiers()), static_cast<float>(PixelsToTwips(at.x())),
                static_cast<float>(PixelsToTwips(at.y())));
    };
    tree->pressed = [this, args](const QMouseEvent* e) {
        // The button that caused this event is passed, not the set of buttons held at the moment.
        args(e, e->button(), [this](std::int16_t b, std::int16_t s, float x, float y) { Q_EMIT MouseDown(b, s, x, y); });
    };
    tree->released = [this, args](const QMouseEvent* e) {
        args(e, e->button(), [this](std::int16_t b, std::int16_t s, float x, float y) { Q_EMIT MouseUp(b, s, x, y); });
    };
}

bool ListView::MultiSelect() const { return m_tree->selectionMode() == QAbstractItemView::ExtendedSelection; }

ListItem ListView::SelectedItem() const {
    // The current row is what counts as selected here; in multiple selection it may itself be
    // unselected.
    QTreeWidgetItem* r = m_tree->currentItem();
    if (!r) return ListItem();
    return ListItem(const_cast<ListView*>(this), asRow(r)->id);
}

void ListView::SetSelectedItem(const ListItem& item) {
    QTreeWidgetItem* r = item.m_view == this ? item.row() : nullptr;
    if (!r) return;
    if (MultiSelect()) {
        // The other rows keep their selection.
        m_tree->selectionModel()->setCurrentIndex(m_tree->indexFromItem(r), QItemSelectionModel::NoUpdate);
    } else {
        m_tree->setCurrentItem(r);
    }
    r->setSelected(true);
}

QIcon ListView::iconFor(const QString& key) const {
    const ListImage* image = (m_smallIcons && !key.isEmpty()) ? m_smallIcons->Find(key) : nullptr;
    if (!image) return QIcon();
    // One icon per picture, shared by the rows that show it.
    const qint64 picture = image->Picture().cacheKey();
    auto icon = m_icons.find(picture);
    if (icon == m_icons.end()) icon = m_icons.insert(picture, QIcon(image->Picture()));
    return *icon;
}

// Setting the icon goes through Row::setData, which drops the picture held since the row was made.
void ListView::applyIcon(QTreeWidgetItem* r) const { r->setIcon(0, iconFor(asRow(r)->iconKey())); }

// ---------------------------------------------------------------- whole-list selection and view modes

int ListView::SelectAll(bool selected) {
    const int rows = m_tree->topLevelItemCount();
    if (rows == 0) return 0;
    QItemSelectionModel* selection = m_tree->selectionModel();
    QAbstractItemModel* model = m_tree->model();
    if (!selected) {
        // Counted before clearing, since the result is the number of rows whose selection changes.
        const int changed = static_cast<int>(selection->selectedRows().size());
        selection->clearSelection();
        return changed;
    }
    if (!MultiSelect()) {
        // Single selection cannot take all rows, so the first one is selected and the result is 1,
        // or 0 if it already was.
        QTreeWidgetItem* first = m_tree->topLevelItem(0);
        const bool was = first->isSelected();
        m_tree->setCurrentItem(first);
        return was ? 0 : 1;
    }
    const int before = static_cast<int>(selection->selectedRows().size());
    const int lastColumn = qMax(0, model->columnCount() - 1);
    // A single range over the whole list is one change for the selection model instead of one per
    // row. With 10 rows of which 3 were selected, the result is 7.
    const QItemSelection all(model->index(0, 0), model->index(rows - 1, lastColumn));
    selection->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return rows - before;
}

void ListView::SetView(int view) {
    if (view < lvwIcon || view > lvwReport)
        throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    if (view != lvwReport && !m_iconView) {
        // The same rows and the same selection, shown as icons or a list.
        m_iconView = new QListView(this);
        // The order is needed: setModel gives the view a selection model of its own, which the
        // next call replaces with the tree's.
        m_iconView->setModel(m_tree->model());
        m_iconView->setSelectionModel(m_tree->selectionModel());
        m_iconView->setSelectionMode(m_tree->selectionMode());
        m_iconView->setUniformItemSizes(true);
        layout()->addWidget(m_iconView);
        connect(m_iconView, &QListView::clicked, this, [this](const QModelIndex& index) {
            // The model is shared, so the row number in the icon view is the top-level position in
            // the tree.
            if (QTreeWidgetItem* r = m_tree->topLevelItem(index.row()))
                Q_EMIT ItemClick(ListItem(this, asRow(r)->id));
        });
        connect(m_iconView, &QListView::doubleClicked, this, [this](const QModelIndex&) { Q_EMIT DblClick(); });
        m_iconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(m_iconView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { labelEditClosed(); });
    }
    m_viewMode = view;
    if (view == lvwReport) {
        if (m_iconView) m_iconView->hide();
        m_tree->show();
        setFocusProxy(m_tree);
        return;
    }
    // SetMultiSelect changes the tree alone, so the icon view takes the mode over again at each
    // switch.
    m_iconView->setSelectionMode(m_tree->selectionMode());
    const int small = 16, large = 32;
    if (view == lvwIcon) {
        // Flow and wrapping that were set explicitly survive setViewMode, so each of the three
        // branches has to set them anew.
        m_iconView->setViewMode(QListView::IconMode);
        m_iconView->setIconSize(QSize(large, large));
        m_iconView->setFlow(QListView::LeftToRight);
        m_iconView->setWrapping(true);
    } else if (view == lvwSmallIcon) {
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setIconSize(QSize(small, small));
        m_iconView->setFlow(QListView::LeftToRight);
        m_iconView->setWrapping(true);
    } else {
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setIconSize(QSize(small, small));
        // Entries run downwards and continue in a further column, where the other two modes fill
        // line by line.
        m_iconView->setFlow(QListView::TopToBottom);
        m_iconView->setWrapping(true);
    }
    m_iconView->setResizeMode(QListView::Adjust);
    // Hidden, but still the owner of the rows and their selection; the rest of the class goes on
    // working through it.
    m_tree->hide();
    m_iconView->show();
    setFocusProxy(m_iconView);
}

// ---------------------------------------------------------------- label editing

bool ListView::StartLabelEdit() {
    QTreeWidgetItem* r = m_tree->currentItem();
    if (!r) return false;
    const quint64 id = asRow(r)->id;
    bool cancel = false;
    Q_EMIT BeforeLabelEdit(&cancel);
    r = rowById(id);  // the handler may have removed it
    if (cancel || !r) return false;
    // Ends an edit that is still open, so that at most one row is marked editable and m_editing
    // names that row.
    labelEditClosed();
    m_editing = id;
    m_textBeforeEdit = r->text(0);
    {
        const QScopedValueRollback<bool> quiet(m_settingCheck, true);
        // With m_editing already set, the itemChanged raised by setFlags would be taken by
        // labelChanged for a finished edit, ending it before the editor opens.
        const QSignalBlocker still(m_tree);
        // Qt opens an editor only on an editable item. The flag is given for this one edit and
        // taken back in labelEditClosed.
        r->setFlags(r->flags() | Qt::ItemIsEditable);
    }
    m_tree->scrollToItem(r);
    // The editor has to open in the view that is showing; both write to the same model, so the
    // result arrives through itemChanged either way.
    if (m_viewMode == lvwReport || !m_iconView)
        m_tree->editItem(r, 0);
    else
        m_iconView->edit(m_tree->model()->index(m_tree->indexOfTopLevelItem(r), 0));
    return true;
}

void ListView::labelChanged(QTreeWidgetItem* r, int column) {
    const quint64 id = asRow(r)->id;
    // Changes of other rows or columns, and those made while no edit is open, are not the user's
    // label edit.
    if (column != 0 || id == 0 || id != m_editing) return;
    // Closed before the signal, so that a handler which changes this text or starts another edit
    // is not mistaken for the end of this one.
    labelEditClosed();
    const QString newText = r->text(0);
    bool cancel = false;
    Q_EMIT AfterLabelEdit(&cancel, newText);
    if (cancel) {
        // The row is looked up again by id, as the handler may have removed it.
        if (QTreeWidgetItem* still = rowById(id)) {
            // Blocking the tree keeps the restored text from being reported as another change; the
            // model still tells the view to redraw.
            const QSignalBlocker quiet(m_tree);
            still->setText(0, m_textBeforeEdit);
        }
    }
}

void ListView::labelEditClosed() {
    // A committed edit comes here twice, from labelChanged and when its editor closes. The second
    // call finds nothing open and returns.
    if (m_editing == 0) return;
    if (QTreeWidgetItem* r = rowById(m_editing)) {
        // m_editing is still set at this point, so the change of flags would otherwise lead back
        // into labelChanged as if a text had been entered.
        const QSignalBlocker quiet(m_tree);
        r->setFlags(r->flags() & ~Qt::ItemIsEditable);
    }
    m_editing = 0;
}
