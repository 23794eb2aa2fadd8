#pragma once

// The utility module: message boxes, the error log, and the small text, path,
// list and dialog procedures every window uses.

#include "RuntimeError.h"

#include <QString>
#include <QVariant>
#include <cstdint>

class CommonDialog;
class ContactsRecordset;
class ListControl;
class QLineEdit;
class QScrollBar;
class Recordset;

namespace UtilsMdl {

// The application title, the default title of every message box.
extern QString gAppTitle;
// When True, error entries asked for with show True are logged without a box.
extern bool gSilent;

// The "show" argument of ErrorLog: 1 always shows the box, True (-1) shows it
// while gSilent is False, anything else never.
constexpr std::int16_t ShowAlways = 1;
constexpr std::int16_t ShowTrue = -1;

// The log file's name in the program folder.
inline constexpr const char kErrorLogFileName[] = "Errors.Txt";

// Shows a modal box with the application title when title is empty; returns
// 1 OK, 2 Cancel, 6 Yes, 7 No.
std::int16_t MsgBoxShow(const QString& prompt, int style, const QString& title = QString());

// Appends one entry to "Errors.Txt" and, as show and gSilent say, shows it.
void ErrorLog(const QString& text, const QString& source, const QString& procedure, std::int16_t show);
void ErrorLog(const RuntimeError& error, const QString& source, const QString& procedure, std::int16_t show);
// A Boolean show flag as the callers pass it: True is -1.
inline void ErrorLog(const QString& text, const QString& source, const QString& procedure, bool show) {
    ErrorLog(text, source, procedure, static_cast<std::int16_t>(show ? ShowTrue : 0));
}
inline void ErrorLog(const RuntimeError& error, const QString& source, const QString& procedure, bool show) {
    ErrorLog(error, source, procedure, static_cast<std::int16_t>(show ? ShowTrue : 0));
}

// --- Texts -----------------------------------------------------------------
// Positions count from 1.

// Piece number `piece` (from 1) of a text cut at each delimiter. direction
// "BACK" (exactly) counts pieces from the end, and only pieces with a
// delimiter before them; anything else counts forward, where a last piece
// without its delimiter still counts, except for the delimiter CR LF. The
// delimiter is found regardless of letter case. Empty when there is no
// such piece.
QString StringPieceGet(const QString& text, int piece, const QString& delimiter, const QString& direction);

// The characters of a text, last first.
QString StringReverse(const QString& text);

// Replaces the find text by the replacement from the left, searching each
// time one character after the last match, while the search starts within
// `limit` characters. A limit of -1 means the text's length, and the caller's
// variable receives it; 1 replaces the first occurrence only. An occurrence
// at which the text already reads like the guard text is left alone. A
// failure is logged and the text comes back as passed.
QString Replace(const QString& text, const QString& find, const QString& replacement, qsizetype start,
                qsizetype& limit, const QString& guard);

// Position of the last occurrence of find that lies wholly within the first
// `start` characters, 0 when there is none or find is empty. A start of 0
// means the whole text and the caller's variable receives the text's length;
// a mode of 0 becomes 1 (the mode changes nothing else).
qsizetype InStrRev(const QString& text, const QString& find, qsizetype& start, int& mode);

// The first of "Jan " .. "Dec " (in calendar order) that the text holds is
// replaced, at its first occurrence, by "01 " .. "12 ".
QString MonthNameToNumber(const QString& text);

// --- Paths ("/" separates folders) ------------------------------------------

// The part before the last "/": empty without one, or when it is the first character.
QString PathGetFolder(const QString& path);
// The part after the last "/": the whole path without one.
QString PathGetFileName(const QString& path);

// --- Lists and dialogs --------------------------------------------------------

// Fills a list from the rows of an open recordset: each non-empty text field
// becomes an entry whose item data is the leading number of the id field. A
// failure ends the filling quietly and keeps the entries added so far; the
// recordset is left at its end, open.
void ListFillFromRecordset(ListControl& list, const QString& textField, const QString& idField, Recordset& records);
// The same from the address book's rows.
void ListFillFromRecordset(ListControl& list, const QString& textField, const QString& idField,
                           ContactsRecordset& records);

namespace ListFind {
constexpr int MatchExact = 1;      // trimmed of blanks, letter case ignored
constexpr int ResultIndex = 1;
constexpr int SearchText = 1;      // compare the entries' texts
constexpr int SearchItemData = 2;  // any other value: compare the item data
}  // namespace ListFind

// Index of the first entry equal to the value (both trimmed of blanks, letter
// case ignored), comparing the entries' texts (searchKind 1) or their item
// data (any other kind); -1 when none is. With select True a found entry is
// made current as a click would. An empty value gives the current index
// without a search. Exact matching is the only mode and an index the only
// result there is: matchMode and resultKind change nothing.
int ListItemFind(ListControl& list, const QVariant& value, int matchMode, bool select, int resultKind, int searchKind);

// Shows the Open box with one entry for the filter text (a bare pattern such
// as "*.txt" becomes "*.txt|*.txt" in the caller's variable) and "All Files".
// flags above 0 become the box's flags; otherwise the caller's variable
// receives 6144 (file and folder must exist). Returns the chosen path, or an
// empty text for Cancel or any failure.
QString FileOpenDialogShow(CommonDialog& dialog, QString& filter, const QString& fileName, std::int32_t& flags,
                           const QString& title);

// --- A number shown both in a text box and on a scroll bar --------------------

// Set to 3 while ScrollTextSync changes one control of a pair, so that the
// other control's change handler, which calls it again, does nothing.
extern int gScrollSyncState;

constexpr int SyncFromText = 1;
constexpr int SyncFromScrollBar = 2;

// Called by the text box's change handler with SyncFromText and by the scroll
// bar's with SyncFromScrollBar. A number in the text from 1 to the bar's
// range moves the bar; anything else empties the box. A moved bar shows its
// value in the box.
void ScrollTextSync(QLineEdit& box, QScrollBar& bar, int direction);

}  // namespace UtilsMdl
