/*
 * Helpers for the toolbar code: a message box, text cutting, a list search and an Open box.
 * StringReverse and ListItemFind hand their work to TextUtils. The Open box logic is written once,
 * against the FileOpenDialog interface; the overload for a CommonDialog wraps the control in an
 * adapter and runs that same logic.
 */
#include "TrovUtilsMdl.h"

#include "CommonDialog.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "RuntimeError.h"
#include "TextUtils.h"
#include "Vb.h"

namespace TrovToolBars::UtilsMdl {

std::int16_t MsgBoxShow(const QString& prompt, std::optional<int> style, const std::optional<QVariant>& title) {
    const int s = style.value_or(64);
    const QString t = title ? Vb::CStrNullEmpty(*title) : QString::fromLatin1(kMsgBoxFallbackTitle);
    return static_cast<std::int16_t>(MsgBox(prompt, s, t));
}

QString StringReverse(const QString& text) { return TextUtils::StringReverse(text); }

int ListItemFind(ListControl& list, const QVariant& value, int /*matchMode*/, bool select, int /*resultKind*/,
                 int searchKind) {
    // matchMode and resultKind play no part, so the result is the same whatever a caller passes
    // for them.
    return TextUtils::ListItemFind(list, value, select, searchKind == 1);
}

QString StringPieceGet(const QString& source, std::int16_t piece, const QString& delimiter, const QString& direction) {
    if (source.isEmpty()) return QString();
    // An empty delimiter closes no piece.
    if (delimiter.isEmpty()) return QString();
    QString text = source;
    if (delimiter != QLatin1String("\r\n")) {
        const QString trimmed = Vb::Trim(text);
        // The end is tested on a trimmed copy, but the delimiter goes onto the untrimmed text, so
        // blanks in the last piece are kept: "a;b " becomes "a;b ;".
        if (!(trimmed.size() >= delimiter.size() && trimmed.endsWith(delimiter, Qt::CaseSensitive))) text += delimiter;
    }
    // Positions are 16-bit.
    if (text.size() > 32767) throw RuntimeError(Err::Overflow, QStringLiteral("Overflow"));
    const bool back = direction == QLatin1String("BACK");
    const QString saved = text;
    if (back) {
        text = StringReverse(text);
        // Reversing puts the closing delimiter first, so it is moved back to the end: "ab;cd;"
        // turns into ";dc;ba" and then "dc;ba;". The loop below can then count from the back just
        // as it counts forward.
        text = text.mid(1) + text.left(1);
    }
    const qsizetype len = delimiter.size();
    // Starts one delimiter length before position 1, so the first pass gives s = 1. For "ab;cd;"
    // piece 1 has s = 1 and p = 3, piece 2 has s = 4 and p = 6.
    qsizetype p = 1 - len;
    qsizetype s = 0;
    for (int count = 1; count <= piece; ++count) {
        s = p + len;
        p = Vb::InStr(s, text, delimiter, Qt::CaseInsensitive);
        if (p == 0) break;
    }
    // Covers an empty piece, a number past the last piece (p is 0) and a number below 1, where the
    // loop never runs.
    if (p - s < 1) return QString();
    if (!back) return Vb::Mid(text, s, p - s);
    // Maps the place in the reversed text back to the saved one, so the piece reads the right way
    // round. In "ab;cd;" piece 2 from the back has s = 4 and p = 6, which gives Mid(saved, 1, 2) =
    // "ab".
    return Vb::Mid(saved, saved.size() - p + 1, p - s);
}

QString LibraryFolder() {
    // The function's own address tells ModuleFolderOf which module to look for. The static keeps
    // the answer, so the search runs on the first call only.
    static const QString folder = ModuleFolderOf(reinterpret_cast<const void*>(&LibraryFolder));
    return folder;
}

QString FileOpenDialogShow(FileOpenDialog& dialog, QString* filterArg, const std::optional<QString>& fileName,
                           std::int32_t flags, const std::optional<QString>& title) {
    try {
        QString filter = filterArg ? *filterArg : QString();
        if (flags > 0) dialog.SetFlags(flags);
        if (title) dialog.SetDialogTitle(*title);
        // Without a file name the box starts with the filter as its name, taken before the filter
        // is doubled below.
        dialog.SetFileName(fileName ? *fileName : filter);
        // With CancelError off a cancel raises nothing, so the outcome has to be read from
        // FileName and FileTitle afterwards.
        dialog.SetCancelError(false);
        dialog.SetDefaultExt(filter);
        dialog.SetInitDir(LibraryFolder());
        if (!filter.isEmpty() && !filter.contains(QLatin1Char('|'))) {
            // A bare pattern serves as its own description: "*.bmp" becomes "*.bmp|*.bmp". The
            // caller's filter is changed as well.
            filter = filter + QLatin1Char('|') + filter;
            if (filterArg) *filterArg = filter;
        }
        dialog.SetFilter((filter.isEmpty() ? QString() : filter + QLatin1Char('|')) +
                         QStringLiteral("All Files (*.*)|*.*"));
        dialog.SetFilterIndex(1);
        dialog.ShowOpen();
        const QString chosen = dialog.FileName();
        if (!dialog.FileTitle().isEmpty() && chosen != filter) return chosen;
        // A name that was preset and is still there after a cancel is returned too, so a caller
        // that presets one must test FileTitle, as btnPictureDir_Click does.
        if (!chosen.isEmpty() && chosen != QLatin1String("*.*")) return chosen;
        return QString();
    } catch (...) {
        return QString();
    }
}

namespace {
// The common-dialog control seen through the members FileOpenDialogShow drives.
class CommonDialogAdapter : public FileOpenDialog {
public:
    explicit CommonDialogAdapter(CommonDialog& d) : m_d(d) {}
    std::int32_t Flags() const override { return m_d.Flags; }
    void SetFlags(std::int32_t flags) override { m_d.Flags = flags; }
    void SetDialogTitle(const QString& title) override { m_d.DialogTitle = title; }
    QString FileName() const override { return m_d.FileName; }
    void SetFileName(const QString& name) override { m_d.FileName = name; }
    void SetCancelError(bool on) override { m_d.CancelError = on; }
    void SetDefaultExt(const QString& ext) override { m_d.DefaultExt = ext; }
    void SetInitDir(const QString& dir) override { m_d.InitDir = dir; }
    void SetFilter(const QString& filter) override { m_d.Filter = filter; }
    void SetFilterIndex(int index) override { m_d.FilterIndex = index; }
    void ShowOpen() override { m_d.ShowOpen(); }
    QString FileTitle() const override { return m_d.FileTitle(); }

private:
    CommonDialog& m_d;
};
}  // namespace

QString FileOpenDialogShow(CommonDialog& dialog, QString* filter, const std::optional<QString>& fileName,
                           std::int32_t flags, const std::optional<QString>& title) {
    CommonDialogAdapter adapter(dialog);
    return FileOpenDialogShow(static_cast<FileOpenDialog&>(adapter), filter, fileName, flags, title);
}

}  // namespace TrovToolBars::UtilsMdl
