#include "UtilsMdl.h"

#include "mContacts.h"

#include "CommonDialog.h"
#include "Database.h"
#include "ListBox.h"
#include "ListControl.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "TextUtils.h"
#include "Vb.h"

#include <QFile>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace UtilsMdl {

QString gAppTitle;
bool gSilent = false;

std::int16_t MsgBoxShow(const QString& prompt, int style, const QString& title) {
    QString shownTitle = title;
    if (shownTitle.isEmpty()) {
        shownTitle = Vb::Trim(gAppTitle);
        if (shownTitle.isEmpty()) shownTitle = QString::fromLatin1(kMsgBoxFallbackTitle);
    }
    return static_cast<std::int16_t>(MsgBox(prompt, style, shownTitle));
}

namespace {

// A log entry is one line per field: control characters from outside text
// (a server's reply, a file name) must not start a line of their own.
QString oneLine(const QString& text) { return TextUtils::ControlsBlanked(text); }

// The log is read by people: it is written in UTF-8, so no character is lost.
void writeEntry(const QString& description, const QString& source, const QString& procedure) {
    static const QByteArray crlf("\r\n");
    QByteArray entry;
    entry += "Date               : " + FormatGeneralDate(Now()).toUtf8() + crlf;
    entry += "Error Description  : " + oneLine(description).toUtf8() + crlf;
    if (!source.isEmpty()) entry += "Source File Name   : " + oneLine(source).toUtf8() + crlf;
    if (!procedure.isEmpty()) entry += "Procedure Name     : " + oneLine(procedure).toUtf8() + crlf;
    entry += "**------------------------------------------**" + crlf;
    // A log that cannot be written loses this entry; the caller's error
    // handling goes on (and the box is still shown when asked for).
    QFile log(AppPath() + QLatin1Char('/') + QLatin1String(kErrorLogFileName));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        log.write(entry);
        log.close();
    }
}

void logAndShow(const QString& description, const QString& source, const QString& procedure, std::int16_t show) {
    writeEntry(description, source, procedure);
    QString box = QStringLiteral("Error Description  : ") + oneLine(description);
    if (!source.isEmpty()) box += QStringLiteral("\rSource File Name: ") + oneLine(source);
    if (!procedure.isEmpty()) box += QStringLiteral("\rProcedure Name : ") + oneLine(procedure);
    if (show == ShowAlways || (show == ShowTrue && !gSilent)) MsgBoxShow(box, 64, QString());
}

}  // namespace

void ErrorLog(const QString& text, const QString& source, const QString& procedure, std::int16_t show) {
    logAndShow(text, source, procedure, show);
}

void ErrorLog(const RuntimeError& error, const QString& source, const QString& procedure, std::int16_t show) {
    logAndShow(error.Description() + QStringLiteral("  [") + QString::number(error.Number()) + QLatin1Char(']'), source,
               procedure, show);
}

// --- Texts -----------------------------------------------------------------

QString StringPieceGet(const QString& text, int piece, const QString& delimiter, const QString& direction) {
    if (text.isEmpty()) return QString();
    const bool back = direction == QLatin1String("BACK");
    QString work = text;
    // Every piece needs a delimiter after it: supply the last one, except for
    // lines, where a last line without its CR LF is no piece.
    if (!back && delimiter != QLatin1String("\r\n") && !Vb::Trim(text).endsWith(delimiter, Qt::CaseSensitive))
        work += delimiter;
    if (back) work = StringReverse(work);
    if (piece < 1) return QString();

    const qsizetype width = delimiter.size();
    qsizetype end = 1 - width;
    qsizetype begin = 0;
    for (int n = 1; n <= piece; ++n) {
        begin = end + width;
        end = Vb::InStr(begin, work, delimiter, Qt::CaseInsensitive);
        if (end == 0) break;
    }
    if (end - begin < 1) return QString();
    const QString found = Vb::Mid(work, begin, end - begin);
    return back ? StringReverse(found) : found;
}

QString StringReverse(const QString& text) { return TextUtils::StringReverse(text); }

QString Replace(const QString& text, const QString& find, const QString& replacement, qsizetype start,
                qsizetype& limit, const QString& guard) {
    if (text.isEmpty() || find.isEmpty()) return text;
    try {
        if (limit == -1) limit = text.size();
        QString work = text;
        qsizetype from = 1;
        while (from <= limit) {
            const qsizetype found = Vb::InStr(start, Vb::Mid(work, from), find);
            if (found == 0) break;
            const qsizetype pos = found + from - 1;
            if (guard.isEmpty() || Vb::Mid(work, pos, guard.size()) != guard)
                work = Vb::Left(work, pos - 1) + replacement + Vb::Mid(work, pos + find.size());
            from = pos + 1;
        }
        return work;
    } catch (...) {
        ErrorLog(CurrentError(), QStringLiteral("UtilsMdl"), QStringLiteral("Replace"), true);
        return text;
    }
}

qsizetype InStrRev(const QString& text, const QString& find, qsizetype& start, int& mode) {
    if (find.isEmpty()) return 0;
    if (start == 0) start = text.size();
    if (mode == 0) mode = 1;
    const qsizetype within = std::min(start, text.size());
    if (within < find.size()) return 0;
    // The last match may start no later than within - find.size() (0-based).
    const qsizetype p = text.lastIndexOf(find, within - find.size());
    return p < 0 ? 0 : p + 1;
}

QString MonthNameToNumber(const QString& text) {
    static const char* const kMonths[] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                          "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};
    for (int m = 0; m < 12; ++m) {
        const QString name = QString::fromLatin1(kMonths[m]);
        if (!text.contains(name)) continue;
        qsizetype limit = 1;
        return Replace(text, name, QStringLiteral("%1 ").arg(m + 1, 2, 10, QLatin1Char('0')), 1, limit, QString());
    }
    return text;
}

// --- Paths --------------------------------------------------------------------

QString PathGetFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString PathGetFileName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// --- Lists and dialogs ----------------------------------------------------------

namespace {
// A list entry's id from its field: a whole number in range as it is, any
// other value read as its text.
std::int32_t listEntryId(const QVariant& field) {
    const int type = field.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong) {
        const qlonglong id = field.toLongLong();
        if (id >= std::numeric_limits<std::int32_t>::min() && id <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(id);
    }
    return Vb::CLng(Vb::Val(Vb::CStrNullEmpty(field)));
}

template <class Records>
void listFill(ListControl& list, const QString& textField, const QString& idField, Records& records) {
    // The entries are read first and then added in one batch.
    QList<QPair<QString, std::int32_t>> entries;
    try {
        list.Clear();
        records.MoveFirst();  // an empty recordset ends the filling here
        while (!records.Eof()) {
            const QString text = Vb::CStrNullEmpty(records.Field(textField));
            if (!text.isEmpty()) {
                // An entry whose id cannot be read is kept with 0, and ends the filling.
                entries.append({text, 0});
                entries.last().second = listEntryId(records.Field(idField));
            }
            records.MoveNext();
        }
    } catch (...) {
        // The list keeps what was read so far.
    }
    if (auto* box = dynamic_cast<ListBox*>(&list)) {
        box->AddItems(entries);
        return;
    }
    for (const auto& e : entries) {
        list.AddItem(e.first);
        list.SetItemData(list.NewIndex(), e.second);
    }
}
}  // namespace

void ListFillFromRecordset(ListControl& list, const QString& textField, const QString& idField, Recordset& records) {
    listFill(list, textField, idField, records);
}

void ListFillFromRecordset(ListControl& list, const QString& textField, const QString& idField,
                           ContactsRecordset& records) {
    listFill(list, textField, idField, records);
}

int ListItemFind(ListControl& list, const QVariant& value, int /*matchMode*/, bool select, int /*resultKind*/,
                 int searchKind) {
    return TextUtils::ListItemFind(list, value, select, searchKind == ListFind::SearchText);
}

QString FileOpenDialogShow(CommonDialog& dialog, QString& filter, const QString& fileName, std::int32_t& flags,
                           const QString& title) {
    static const QString kAllFiles = QStringLiteral("*.*");
    try {
        dialog.CancelError = true;
        if (flags > 0)
            dialog.Flags = flags;
        else
            flags = CommonDialogFlags::FileMustExist | CommonDialogFlags::PathMustExist;
        if (!title.isEmpty()) dialog.DialogTitle = title;
        dialog.FileName = fileName;
        dialog.DefaultExt = filter;
        const bool everyFile = filter.isEmpty() || filter == kAllFiles;
        // A bare pattern becomes an entry that describes itself.
        if (!everyFile && !filter.contains(QLatin1Char('|'))) filter = filter + QLatin1Char('|') + filter;
        dialog.Filter = (everyFile ? QString() : filter + QLatin1Char('|')) + QStringLiteral("All Files (*.*)|*.*");
        dialog.FilterIndex = 1;
        dialog.ShowOpen();
        if (!dialog.FileTitle().isEmpty() && dialog.FileName != filter) return dialog.FileName;
        if (!dialog.FileName.isEmpty() && dialog.FileName != kAllFiles) return dialog.FileName;
        return QString();
    } catch (...) {
        // Cancel included: nothing was chosen.
        return QString();
    }
}

// --- A number shown both in a text box and on a scroll bar --------------------

int gScrollSyncState = 0;

namespace {

constexpr int kSyncing = 3;

// Changes one control of a pair with the guard set. The change handler of that
// control calls ScrollTextSync at once, which only clears the guard; a change
// that raises no event (the control already shows that value) must not leave
// the guard behind, or it would swallow the user's next edit.
template <class Change>
void changeGuarded(Change&& change) {
    gScrollSyncState = kSyncing;
    change();
    gScrollSyncState = 0;
}

}  // namespace

void ScrollTextSync(QLineEdit& box, QScrollBar& bar, int direction) {
    if (gScrollSyncState == kSyncing) {
        gScrollSyncState = 0;
        return;
    }
    const QString barText = QString::number(bar.value());
    if (barText == box.text()) {
        gScrollSyncState = 0;
        return;
    }
    if (direction != SyncFromText) {
        changeGuarded([&] { box.setText(barText); });
        return;
    }
    const double typed = Vb::Val(box.text());
    const int range = std::abs(bar.maximum() - bar.minimum());
    if (typed > range || typed <= 0)
        changeGuarded([&] { box.clear(); });
    else
        changeGuarded([&] { bar.setValue(static_cast<int>(std::nearbyint(typed))); });
}

}  // namespace UtilsMdl
