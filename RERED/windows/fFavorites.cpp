/*
 * Fills a check-box list from the site history, one row per record, lets the user sort and delete
 * rows, and on OK rebuilds both the address box and the records from the rows that are left. Until
 * then the work touches only the list, so closing in another way changes nothing in the history. A
 * row's key carries the number its record had at loading, which ties the row to that record after
 * sorting and deleting. Rows and records count from 1, while the box counts from 0. Layout is done
 * in twips and held back until the first show.
 */
#include "fFavorites.h"

#include "ControlProps.h"
#include "ListView.h"
#include "OldComboBox.h"
#include "Runtime.h"
#include "mListView.h"
#include "mMailDates.h"

#include <QPushButton>

namespace {
// Design sizes in twips.
constexpr int kClientWidth = 8850;
constexpr int kClientHeight = 5610;
// The layout rules count the window's outer size: the client area plus the
// frame and caption of the design (8970 x 6015 outside).
constexpr int kFrameWidth = 120;
constexpr int kFrameHeight = 405;
// Both minimums are outer sizes, so the constructor takes the frame off before it sets them on the
// client area: 4920 - 120 = 4800 wide and 6015 - 405 = 5610 high. The height equals the design
// height, so the window can shrink in width but not in height.
constexpr int kMinWidth = 4920;
constexpr int kMinHeight = 6015;
constexpr int kDateColumnWidth = 1800;
// The record number follows this prefix in a row's key, as in "key=5". FavoritesApply cuts off the
// prefix to get the number back, so both places must use the same text.
const QString kKeyPrefix = QStringLiteral("key=");
}  // namespace

fFavorites::fFavorites(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fFavorites"));
    setWindowTitle(QStringLiteral("Favorites Sites"));
    ListViewFavorites = new ListView(this);
    ListViewFavorites->setObjectName(QStringLiteral("ListViewFavorites"));
    Twips::Move(ListViewFavorites, 165, 240, 8535, 4695);
    btnOK = Twips::NewButton(this, QStringLiteral("&OK"), 3400, 5100, 900, 375);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = Twips::NewButton(this, QStringLiteral("&Cancel"), 4560, 5100, 900, 375);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    resize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    setMinimumSize(TwipsToPixels(kMinWidth - kFrameWidth), TwipsToPixels(kMinHeight - kFrameHeight));
    connect(btnOK, &QPushButton::clicked, this, &fFavorites::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &fFavorites::btnCancel_Click);
    connect(ListViewFavorites, &ListView::ColumnClick, this, &fFavorites::ListViewFavorites_ColumnClick);
    connect(ListViewFavorites, &ListView::KeyDown, this, &fFavorites::ListViewFavorites_KeyDown);
    // The check boxes are read when OK is pressed; a click on one does nothing more.
}

// The history must be set before Form_Load reads it. It is held by a QPointer, which turns null if
// the history is destroyed while exec runs; FavoritesApply tests for that.
void fFavorites::mShow(mMail::SiteHistory* pHistory) {
    m_history = pHistory;
    Form_Load();
    exec();
}

void fFavorites::Form_Load() {
    ColumnsCreate();
    ListViewFavorites->Clear();
    if (m_history) {
        const QVector<mMail::tSiteDetails>& records = m_history->Records();
        // Slot 0 of the records holds no site, so the loop starts at 1 and an empty history gives
        // no rows.
        for (int i = 1; i < records.size(); ++i) {
            const mMail::tSiteDetails& r = records[i];
            // A site without a title shows the first 40 characters of its address, and OK stores
            // that text as its title, since FavoritesApply takes the title from the row.
            const QString title = r.Title.isEmpty() ? r.SiteAddress.left(40) : r.Title;
            ListItem row = ListViewFavorites->Add(kKeyPrefix + QString::number(i), title);
            row.SetChecked(r.Kept);
            row.SetSubItem(1, r.SiteAddress);
            row.SetSubItem(2, r.DateEnter.isValid() ? FormatGeneralDate(r.DateEnter) : QString());
        }
    }
    ColumnsResize();
    bSkipResize = true;
}

void fFavorites::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come again, for example after the window was minimized, so the flag limits
    // the activation step to the first one.
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void fFavorites::Form_Activate() { bSkipResize = false; }

void fFavorites::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

void fFavorites::Form_Resize() {
    // Before activation the controls keep their design places; a minimized window has no useful
    // size to lay out for.
    if (isMinimized() || bSkipResize || !m_activated) return;
    // The client size is turned back into the outer size the offsets below were made for. At 8970
    // x 6015 the list becomes 8520 wide and 6015 - 375 - 960 = 4680 high, and OK starts at (8970 -
    // 1800 - 200) / 2 = 3485, apart from pixel rounding.
    const int w = std::max(PixelsToTwips(width()) + kFrameWidth, kMinWidth);
    const int h = std::max(PixelsToTwips(height()) + kFrameHeight, kMinHeight);
    Twips::SetWidth(ListViewFavorites, w - 450);
    Twips::SetHeight(ListViewFavorites, h - Twips::Height(btnCancel) - 960);
    // Cancel's top follows the list's new height and OK copies it, while Cancel's left follows
    // OK's. The order of these calls therefore matters.
    Twips::SetTop(btnCancel, Twips::Top(ListViewFavorites) + Twips::Height(ListViewFavorites) + 170);
    Twips::SetLeft(btnOK, (w - 2 * Twips::Width(btnOK) - 200) / 2);
    Twips::SetTop(btnOK, Twips::Top(btnCancel));
    Twips::SetLeft(btnCancel, Twips::Left(btnOK) + Twips::Width(btnOK) + 200);
    ColumnsResize();
}

void fFavorites::ColumnsCreate() {
    ListViewFavorites->SetMultiSelect(true);
    ListViewFavorites->SetCheckboxes(true);
    ListViewFavorites->ClearColumns();
    ListViewFavorites->AddColumn(QStringLiteral("Title"), QStringLiteral("Site Title"));
    ListViewFavorites->AddColumn(QStringLiteral("Site"), QStringLiteral("Site Address"));
    ListViewFavorites->AddColumn(QStringLiteral("Date"), QStringLiteral("Date"));
}

// Divides the list's width among the three columns: the date gets a fixed width, the title a third
// of the rest and the address two thirds. At a list height of 4695, 16 rows give 293 twips each
// and no scroll bar, 17 give 276 and count as scrolling. With a list 8535 wide, a date width of
// 1800 and a scroll bar, the reserve is 2150 and the columns get 2128, 4256 and 1800.
void fFavorites::ColumnsResize() {
    const int n = ListViewFavorites->Count();
    const int listHeight = Twips::Height(ListViewFavorites);
    const int listWidth = Twips::Width(ListViewFavorites);
    // Rows taller together than the list need room for a scroll bar.
    const bool scrolls = n >= 1 && static_cast<double>(listHeight) / n < 280.5;
    // The date column is wide enough for a whole date at the system font.
    const int dateWidth = std::max(
        kDateColumnWidth,
        PixelsToTwips(ListViewFavorites->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16));
    const int reserve = dateWidth + (scrolls ? 350 : 90);
    ListViewFavorites->SetColumnWidth(1, (listWidth - reserve) / 3);
    ListViewFavorites->SetColumnWidth(2, 2 * (listWidth - reserve) / 3);
    ListViewFavorites->SetColumnWidth(3, dateWidth);
}

void fFavorites::ListViewFavorites_ColumnClick(const ColumnHeader& column) {
    // Dates sort as dates; titles and addresses as text, left as they stand.
    std::int32_t kind = column.Key() == QLatin1String("Date") ? mListView::SortDate : mListView::SortText;
    mListView::ListViewSortByColumn(*ListViewFavorites, column, kind, QStringLiteral("########0"),
                                    QStringLiteral("dd/MM/yyyy HH:mm"));
}

void fFavorites::ListViewFavorites_KeyDown(std::int16_t KeyCode, std::int16_t) {
    // Code 46 is the Delete key. The shift state is ignored, so Delete with Shift or Ctrl removes
    // rows too.
    if (KeyCode == 46) SelectedItemsRemove();
}

// Works on the selected rows, not the checked ones; a check only marks a site to keep. Nothing
// reaches the history before OK.
void fFavorites::SelectedItemsRemove() {
    ListView& list = *ListViewFavorites;
    bool any = false;
    for (int i = 1; i <= list.Count() && !any; ++i) any = list.Item(i).Selected();
    if (!any) return;
    // The current row's place is taken before the removal, because afterwards the row may be gone.
    const int p = list.SelectedItem().IsValid() ? list.SelectedItem().Index() : 1;
    // Going from the end keeps the numbers of the rows still to be tested unchanged by each
    // removal.
    for (int i = list.Count(); i >= 1; --i)
        if (list.Item(i).Selected()) list.Remove(i);
    if (list.Count() > 0) {
        // The row before the old current one is chosen, within what is left. With p = 5 that is
        // row 4; with p = 10 and only 2 rows left, min(9, 2) gives row 2.
        const int target = p <= 1 ? 1 : std::min(p - 1, list.Count());
        for (int i = 1; i <= list.Count(); ++i) list.Item(i).SetSelected(false);
        list.SetSelectedItem(list.Item(target));
    }
    list.setFocus();
}

void fFavorites::btnOK_Click() {
    FavoritesApply();
    close();
}

void fFavorites::btnCancel_Click() { close(); }

// Rebuilds box and records together, in the order the rows have now, so sorting the list also
// reorders the address box. Without a history or a box it does nothing.
void fFavorites::FavoritesApply() {
    if (!m_history || !m_history->Box()) return;
    OldComboBox& box = *m_history->Box();
    // This copy keeps the old numbering for the date lookup below. After sorting, row 1 may carry
    // "key=5" and must find its date in slot 5 of the old records.
    const QVector<mMail::tSiteDetails> before = m_history->Records();
    const int n = ListViewFavorites->Count();
    // One slot more than there are rows, because slot 0 stays unused. An emptied list leaves just
    // that slot.
    QVector<mMail::tSiteDetails> records(n + 1);
    box.setUpdatesEnabled(false);
    box.Clear();
    for (int i = 1; i <= n; ++i) {
        const ListItem row = ListViewFavorites->Item(i);
        box.AddItem(row.SubItem(1));
        // The entry's item data holds its record number: box entry 0 belongs to record 1.
        box.SetItemData(i - 1, i);
        mMail::tSiteDetails& r = records[i];
        r.DateEnter = mMail::EMailDateRead(row.SubItem(2));
        if (!r.DateEnter.isValid()) {
            // A date that does not read back keeps the one its record had.
            bool ok = false;
            const int old = row.Key().mid(kKeyPrefix.size()).toInt(&ok);
            if (ok && old >= 1 && old < before.size()) r.DateEnter = before[old].DateEnter;
        }
        r.Title = row.Text();
        r.SiteAddress = row.SubItem(1);
        r.Kept = row.Checked();
    }
    m_history->Records() = std::move(records);
    box.setUpdatesEnabled(true);
}
