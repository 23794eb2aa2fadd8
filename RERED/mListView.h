#pragma once

// Procedures the windows use on their report lists: sorting by a clicked
// column, searching, counting the selection and its size, selecting all.
// Rows and column headers count from 1; the sort column counts from 0 (0 the
// rows' text, c the sub-item c).

#include <QString>
#include <cstdint>
#include <optional>

class ColumnHeader;
class ListView;

namespace mListView {

// Sort kinds of ListViewSortByColumn.
constexpr std::int32_t SortText = 1;
constexpr std::int32_t SortNumber = 2;
constexpr std::int32_t SortDate = 3;

// Sorts the list once by the clicked column, as text, as numbers or as dates,
// flipping the list's sort order, and leaves the list unsorted for rows added
// later. Kind SortText on a column keyed "DATE" becomes SortDate (the caller's
// variable receives it). Number cells are shown afterwards in pNumberFormat (a
// digit pattern such as "########0"), date cells in pDateFormat (date format
// codes such as "ddd, dd/MM/yyyy HH:mm"). A failure ends it quietly.
void ListViewSortByColumn(ListView& pListView, const ColumnHeader& pColumnHeader, std::int32_t& pSortKind,
                          const QString& pNumberFormat, const QString& pDateFormat);

// A date cell as the date sort of ListViewSortByColumn takes it on the
// 0-based column: the text the rows are ordered by, and the text the cell
// shows after the sort in pDateFormat (none: it keeps its text).
struct DateCell {
    QString key;
    std::optional<QString> shown;
};
DateCell DateCellForSort(const QString& pText, int pColumn, const QString& pDateFormat);

// The first of " Jan " .. " Dec " (in calendar order, letter case counting)
// that the text holds is replaced, at its first occurrence, by " 01 " .. " 12 ".
QString DateMonthToNumber(const QString& pText);

// Where ListViewFind looks first.
constexpr std::int32_t FindEverywhere = -1;
constexpr std::int32_t FindInText = 0;
constexpr std::int32_t FindInSubItems = 1;
constexpr std::int32_t FindInTags = 2;

// Searches the list for a text and selects what it finds; returns the index of
// the row found, or 0. pStartRow may be null (a missing start row); otherwise
// it is read and receives the start row of the last search. Without match case
// the caller's search text receives it in capitals when the second search
// runs. pColumn 1 or more limits the second search to that sub-item column.
// A failure ends it quietly with 0.
std::int32_t ListViewFind(ListView& pListView, QString& pSearchText, std::int32_t pWhere, std::int32_t pPartial,
                          std::int32_t* pStartRow, bool pMatchCase, std::int16_t pColumn, bool pSelectAll);

// Counts the rows whose selection equals pState and, for a size column of 0
// or more, adds up the numbers of that sub-item column into pTotalSize. A
// failure (a column that does not exist, a total beyond 32 bits) gives 0 and
// leaves pTotalSize as it was.
std::int32_t ListViewSelectionCount(ListView& pListView, std::int16_t pSizeColumn, qint64& pTotalSize,
                                    std::int32_t pMode = 1, bool pState = true);

// Selects every row (pState 1) or unselects every row (any other state);
// returns the number of rows changed, 0 after a failure.
std::int32_t ListViewSelectAll(ListView& pListView, std::int32_t pState, std::int32_t pMode = 1);

}  // namespace mListView
