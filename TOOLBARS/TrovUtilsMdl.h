#pragma once

// The toolbar library's own helper module: its message box, its string-piece
// reader (which, unlike the program's, reaches every piece from the back as
// well), its open-file dialog and the text reversal it shares with the program.

#include "ToolBarsExport.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

class CommonDialog;
class ListControl;

namespace TrovToolBars::UtilsMdl {

// A modal box; a missing style is 64 (information, OK only), a missing title
// is the fixed fallback title, a given title (even an empty one) is used as
// it stands. Returns the answer (1 OK, 2 Cancel, 6 Yes, 7 No, ...).
TROV_TOOLBARS_API std::int16_t MsgBoxShow(const QString& prompt, std::optional<int> style = std::nullopt,
                                          const std::optional<QVariant>& title = std::nullopt);

// Piece number piece (from 1) of text, pieces closed by delimiter; direction
// "BACK" counts pieces from the end, anything else forward. The closing
// delimiter is supplied when missing (not for CR LF); the delimiter search
// ignores letter case.
TROV_TOOLBARS_API QString StringPieceGet(const QString& text, std::int16_t piece, const QString& delimiter,
                                         const QString& direction);

// The characters of the text, last first (as the program's own).
TROV_TOOLBARS_API QString StringReverse(const QString& text);

// Index of the first entry equal to value (trimmed, letter case ignored) by
// text (searchKind 1) or item data (any other); -1 when none; with select
// the entry becomes current as a click would (as the program's own).
TROV_TOOLBARS_API int ListItemFind(ListControl& list, const QVariant& value, int matchMode, bool select, int resultKind,
                                   int searchKind);

// The members of the open-file dialog that FileOpenDialogShow drives: those
// of the program's common-dialog control and the initial folder.
class TROV_TOOLBARS_API FileOpenDialog {
public:
    virtual ~FileOpenDialog() = default;
    virtual std::int32_t Flags() const = 0;
    virtual void SetFlags(std::int32_t flags) = 0;
    virtual void SetDialogTitle(const QString& title) = 0;
    virtual QString FileName() const = 0;
    virtual void SetFileName(const QString& name) = 0;
    virtual void SetCancelError(bool on) = 0;
    virtual void SetDefaultExt(const QString& ext) = 0;
    virtual void SetInitDir(const QString& dir) = 0;
    virtual void SetFilter(const QString& filter) = 0;
    virtual void SetFilterIndex(int index) = 0;
    // Shows the Open box modally; may raise (Cancel with CancelError set).
    virtual void ShowOpen() = 0;
    virtual QString FileTitle() const = 0;
};

// Shows the Open box starting in the library's folder and returns the chosen
// path or an empty text; never raises. filter (in and out, may be null),
// fileName and title are optional; flags above 0 replace the dialog's flags.
TROV_TOOLBARS_API QString FileOpenDialogShow(FileOpenDialog& dialog, QString* filter = nullptr,
                                             const std::optional<QString>& fileName = std::nullopt,
                                             std::int32_t flags = 0,
                                             const std::optional<QString>& title = std::nullopt);

// The same on the program's common-dialog control.
TROV_TOOLBARS_API QString FileOpenDialogShow(CommonDialog& dialog, QString* filter = nullptr,
                                             const std::optional<QString>& fileName = std::nullopt,
                                             std::int32_t flags = 0,
                                             const std::optional<QString>& title = std::nullopt);

// The folder that holds the toolbar library's own file (no closing "/").
TROV_TOOLBARS_API QString LibraryFolder();

}  // namespace TrovToolBars::UtilsMdl
