/*
 * Sorts, searches, counts and selects the rows of a report list. The number and date sorts turn
 * each cell into a key whose text order is the wanted order, let the list sort by those keys, and
 * then write the cells back in the caller's format. The cell helpers raise on a column that does
 * not exist, and the procedures that take a list catch this and end quietly or return 0.
 */
#include "mListView.h"

#include "ListView.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "mMailDates.h"

#include <QLocale>
#include <optional>
#include <cmath>
#include <limits>

namespace mListView {

namespace {

[[noreturn]] void noSuchColumn() { throw RuntimeError(Err::IndexOutOfBounds, QStringLiteral("Index out of bounds")); }

// The cell of a 0-based column: 0 the row's text, c the sub-item c.
QString cellGet(const ListItem& row, int column) {
    if (column == 0) return row.Text();
    // Column 0 was answered above, so the valid range left here is 1 to ColumnCount() - 1.
    if (column < 0 || column >= row.View()->ColumnCount()) noSuchColumn();
    return row.SubItem(column);
}

// A sub-item (from 1) that must exist.
QString subItemGet(const ListItem& row, int column) {
    if (column < 1 || column >= row.View()->ColumnCount()) noSuchColumn();
    return row.SubItem(column);
}

// The number a cell shows ("1,200", " 48213 ", "12.5"); false when it shows none.
bool cellNumber(const QString& text, double& value) {
    QString t = Vb::Trim(text);
    // Commas are dropped as digit grouping before the conversion: "1,200" is read as 1200.
    t.remove(QLatin1Char(','));
    if (t.isEmpty()) return false;
    bool ok = false;
    value = QLocale::c().toDouble(t, &ok);
    // The conversion also accepts words such as "inf" and "nan", which are no usable size or sort
    // value.
    return ok && std::isfinite(value);
}

// A date cell as the lists show them, or in one of the sortable forms below.
QDateTime cellDate(const QString& text) {
    // These are the same two patterns DateCellForSort uses for its keys.
    for (const char* form : {"yyyy/MM/dd HH:mm:ss", "yyyyMMdd HH:mm:ss"}) {
        const QDateTime when = QLocale::c().toDateTime(text, QString::fromLatin1(form));
        if (when.isValid()) return when;
    }
    return mMail::EMailDateRead(text);
}

// A date cell read for the sort: "dd/MM/yyyy HH:mm[:ss]" after an optional
// weekday at once, any other form through the store's date reader.
QDateTime cellDateForSort(QString text) {
    // A weekday in front of the date goes.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // Only a text with at least two blanks loses its first word: "Mon, 05/03/2024 10:20" becomes
    // "05/03/2024 10:20", while "05/03/2024 10:20" has one blank and stays whole.
    if (blank >= 0 && text.indexOf(QLatin1Char(' '), blank + 1) > blank) text = text.mid(blank + 1);
    // Only shown and ordered as text: read without a local-time lookup.
    const QDateTime fixed = mMail::EMailListDateFields(text);
    if (fixed.isValid()) return fixed;
    return mMail::EMailDateRead(DateMonthToNumber(text));
}

void setFocusWhenShown(ListView& list) {
    if (list.isEnabled() && list.isVisible()) list.setFocus();
}

}  // namespace

DateCell DateCellForSort(const QString& pText, int pColumn, const QString& pDateFormat) {
    // The key starts as the cell's own text, so a date that cannot be read is ordered by what it
    // shows.
    DateCell cell{pText, std::nullopt};
    const QDateTime when = cellDateForSort(pText);
    // Both patterns run from year down to second at fixed width, so comparing the texts compares
    // the times: "2024/03/05 10:20:00" sorts before "2024/03/12 08:00:00".
    if (when.isValid())
        cell.key = FormatDate(when, pColumn == 0 ? QStringLiteral("yyyyMMdd HH:mm:ss") : QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // A cell that did not read for the sort may still read as shown.
    const QDateTime shown = when.isValid() ? when : cellDate(DateMonthToNumber(pText));
    // When neither reading succeeded, shown stays empty and the sort leaves the cell's text alone.
    if (shown.isValid()) cell.shown = FormatDate(shown, pDateFormat);
    return cell;
}

void ListViewSortByColumn(ListView& pListView, const ColumnHeader& pColumnHeader, std::int32_t& pSortKind,
                          const QString& pNumberFormat, const QString& pDateFormat) {
    try {
        if (!pColumnHeader.IsValid()) noSuchColumn();
        // Headers count from 1, while the sort column counts from 0.
        const int c = pColumnHeader.Index() - 1;
        if (pSortKind == SortText && pColumnHeader.Key() == QLatin1String("DATE")) pSortKind = SortDate;
        const int rows = pListView.Count();

        // The opposite of the order the list reports now. The text sort sets it on the list; the
        // other two kinds pass it to SortRowsByKeys.
        const int order =
            pListView.SortOrder() == ListView::SortAscending ? ListView::SortDescending : ListView::SortAscending;
        // Every kind other than number and date, unknown values included, takes the list's own
        // text sort. Switching sorting on and off again orders the rows once.
        if (pSortKind != SortNumber && pSortKind != SortDate) {
            pListView.SetSortKey(c);
            pListView.SetSortOrder(order);
            pListView.SetSorted(true);
            pListView.SetSorted(false);
            return;
        }

        // Each cell is read once; the rows are sorted on a form whose text
        // order is the wanted order, and the cells are shown in the caller's
        // format afterwards. A cell that does not read keeps its text.
        std::vector<ListItem> handles;
        handles.reserve(static_cast<size_t>(rows));
        QStringList keys;
        keys.reserve(rows);
        std::vector<double> numbers;
        std::vector<std::optional<QString>> dates;
        // Each pass adds one entry to keys, one to handles and one to either numbers or dates, so
        // index k means the same row in all of them.
        for (int i = 1; i <= rows; ++i) {
            ListItem row = pListView.Item(i);
            const QString text = cellGet(row, c);
            QString key = text;
            if (pSortKind == SortNumber) {
                double value = 0;
                const bool read = cellNumber(text, value);
                // The pattern pads with zeros: 950 becomes "0000000950" and 1200 becomes
                // "0000001200", so 950 comes first, although as plain text "1200" would.
                if (read) key = FormatNumber(value, QStringLiteral("000000000#"));
                double shown = 0;
                // The number to show is read back from the key, so the cell displays the value it
                // was sorted by. NaN marks a cell that held no number.
                numbers.push_back(read && cellNumber(key, shown) ? shown : std::numeric_limits<double>::quiet_NaN());
            } else {
                DateCell cell = DateCellForSort(text, c, pDateFormat);
                key = std::move(cell.key);
                dates.push_back(std::move(cell.shown));
            }
            keys << key;
            handles.push_back(row);
        }

        // Row numbers change here, which is why the loop above collected row handles for writing
        // the texts back.
        pListView.SortRowsByKeys(c, keys, order);

        std::vector<std::pair<ListItem, QString>> shown;
        shown.reserve(handles.size());
        for (size_t k = 0; k < handles.size(); ++k) {
            if (pSortKind == SortNumber) {
                // A cell marked NaN is left out of the list and so keeps its text.
                if (!std::isnan(numbers[k])) shown.emplace_back(handles[k], FormatNumber(numbers[k], pNumberFormat));
            } else if (dates[k]) {
                shown.emplace_back(handles[k], std::move(*dates[k]));
            }
        }
        pListView.SetColumnTexts(c, shown);
    } catch (...) {
        // Ends quietly where it failed.
    }
}

QString DateMonthToNumber(const QString& pText) {
    static const char* const kMonths[] = {" Jan ", " Feb ", " Mar ", " Apr ", " May ", " Jun ",
                                          " Jul ", " Aug ", " Sep ", " Oct ", " Nov ", " Dec "};
    for (int m = 0; m < 12; ++m) {
        const QString name = QString::fromLatin1(kMonths[m]);
        // The blanks are part of the name: "05 Mar 2024" becomes "05 03 2024", but "March" or a
        // month at the very start of the text is not matched.
        if (!pText.contains(name)) continue;
        qsizetype limit = 1;
        return UtilsMdl::Replace(pText, name, QStringLiteral(" %1 ").arg(m + 1, 2, 10, QLatin1Char('0')), 1, limit,
                                 QString());
    }
    return pText;
}

std::int32_t ListViewFind(ListView& pListView, QString& pSearchText, std::int32_t pWhere, std::int32_t pPartial,
                          std::int32_t* pStartRow, bool pMatchCase, std::int16_t pColumn, bool pSelectAll) {
    try {
        // A missing start row means the search begins at row 1.
        std::int32_t start = pStartRow ? *pStartRow : 1;
        // Keeps the local start row and the caller's variable in step, if there is one.
        const auto setStart = [&](std::int32_t value) {
            start = value;
            if (pStartRow) *pStartRow = value;
        };

        // First search: the list's own search.
        ListItem found;
        if (pWhere == FindEverywhere) {
            // All three searches of a round begin at the same start row, and a match in the rows'
            // texts is preferred even if a sub-item or tag matches further up. When selecting all,
            // each hit moves the start one row past itself, until a round finds nothing.
            for (;;) {
                found = pListView.FindItem(pSearchText, ListView::FindText, start, pPartial);
                if (!found.IsValid()) found = pListView.FindItem(pSearchText, ListView::FindSubItem, start, pPartial);
                if (!found.IsValid()) found = pListView.FindItem(pSearchText, ListView::FindTag, start, pPartial);
                if (!found.IsValid() || !pSelectAll) break;
                found.SetSelected(true);
                setStart(found.Index() + 1);
            }
        } else if (pWhere == FindInTags) {
            found = pListView.FindItem(pSearchText, ListView::FindTag, start, pPartial);
        } else {
            found = pListView.FindItem(pSearchText, ListView::FindSubItem, start, pPartial);
        }

        // Second search: sub-items that contain the text.
        if (!found.IsValid() || pSelectAll) {
            // Both sides are compared in capitals, this text here and each cell in the loop below.
            if (!pMatchCase) pSearchText = pSearchText.toUpper();
            setStart(1);
            const int last = pListView.ColumnCount() - 1;
            // A given column makes the range a single sub-item. One that does not exist raises in
            // subItemGet at the first row, and the result is 0.
            const int from = pColumn >= 1 ? pColumn : 1;
            const int to = pColumn >= 1 ? pColumn : last;
            bool stop = false;
            for (int i = 1; i <= pListView.Count() && !stop; ++i) {
                ListItem row = pListView.Item(i);
                for (int c = from; c <= to; ++c) {
                    QString cell = subItemGet(row, c);
                    if (!pMatchCase) cell = cell.toUpper();
                    if (Vb::InStr(cell, pSearchText) == 0) continue;
                    // When selecting all, each match replaces the one before, so the index
                    // returned is that of the last matching row.
                    found = row;
                    if (pSelectAll) row.SetSelected(true);
                    else stop = true;
                    // One matching cell settles the row; its other columns need no look.
                    break;
                }
            }
            if (!found.IsValid()) {
                setFocusWhenShown(pListView);
                return 0;
            }
        }

        // Only a single-selection list has its selection moved here. On a multi-selection list
        // without pSelectAll the caller just receives the index.
        if (!pListView.MultiSelect() && !pSelectAll) {
            found.EnsureVisible();
            ListItem current = pListView.SelectedItem();
            // The old selection is taken back before the new row is marked.
            if (current.IsValid()) current.SetSelected(false);
            found.SetSelected(true);
            pListView.SetSelectedItem(found);
            setFocusWhenShown(pListView);
        }
        return found.Index();
    } catch (...) {
        return 0;
    }
}

std::int32_t ListViewSelectionCount(ListView& pListView, std::int16_t pSizeColumn, qint64& pTotalSize,
                                    std::int32_t, bool pState) {
    try {
        std::int32_t count = 0;
        qint64 total = 0;
        for (int i = 1; i <= pListView.Count(); ++i) {
            const ListItem row = pListView.Item(i);
            if (row.Selected() != pState) continue;
            ++count;
            // A negative column asks for the count alone. Column 0 is no sub-item, so subItemGet
            // raises on the first row counted and the whole result is 0.
            if (pSizeColumn < 0) continue;
            // A cell that shows no number (an empty size) adds nothing.
            double size = 0;
            if (!cellNumber(subItemGet(row, pSizeColumn), size)) size = 0;
            // Tested before rounding, because llround has no defined result for a value beyond its
            // range. At this limit per cell, a 64-bit total has room for more than 9,000 cells.
            if (std::fabs(size) > 1e15) throw RuntimeError(Err::Overflow, QStringLiteral("Overflow"));
            total += std::llround(size);
        }
        // The caller's total is written only after the last row, so a failure on the way leaves it
        // untouched.
        pTotalSize = total;
        return count;
    } catch (...) {
        return 0;
    }
}

std::int32_t ListViewSelectAll(ListView& pListView, std::int32_t pState, std::int32_t) {
    try {
        return pListView.SelectAll(pState == 1);
    } catch (...) {
        return 0;
    }
}

}  // namespace mListView
