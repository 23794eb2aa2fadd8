#pragma once

// The common dialog control, as far as the program uses it: the Open box,
// the font box and the colour box. Set its properties, call ShowOpen,
// ShowFont or ShowColor, read the results back from the same properties.

#include "Export.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace CommonDialogFlags {
// The chosen file must exist, and so must its folder.
constexpr std::int32_t FileMustExist = 0x1000;
constexpr std::int32_t PathMustExist = 0x800;
// The font box: screen fonts and printer fonts (both give the one list of
// fonts installed here), and the effects: underline, strikethrough and colour.
constexpr std::int32_t ScreenFonts = 0x1;
constexpr std::int32_t PrinterFonts = 0x2;
constexpr std::int32_t Effects = 0x100;
}  // namespace CommonDialogFlags

class ORV_PLATFORM_API CommonDialog {
public:
    explicit CommonDialog(QWidget* owner = nullptr) : m_owner(owner) {}

    // When True, closing the box with Cancel raises RuntimeError 32755.
    bool CancelError = false;
    std::int32_t Flags = 0;
    QString DialogTitle;
    // Before ShowOpen: the name the box starts with; after it: the chosen path.
    QString FileName;
    // An extension ("txt") added to a typed name that has none.
    QString DefaultExt;
    // Entries "description|pattern|description|pattern"; a pattern may hold
    // several, separated by ";". An empty entry ends the list.
    QString Filter;
    // The entry shown first (from 1); after ShowOpen, the entry last chosen.
    int FilterIndex = 0;
    // The folder the box starts in (empty: the current folder).
    QString InitDir;

    // The font box's presets and, after OK, its choice. An empty FontName or
    // a FontSize of 0 leaves the box's own choice of that attribute.
    QString FontName;
    double FontSize = 0;  // points
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;
    // The colour of the font box (with Effects) and of the colour box: shown
    // first when valid, the chosen colour after OK.
    QColor Color;

    // The chosen file's name without its folder; empty until a file is chosen.
    const QString& FileTitle() const { return m_fileTitle; }

    // Shows the Open box modally. Cancel leaves FileName as it was and, with
    // CancelError True, raises RuntimeError 32755 "Cancel was selected.".
    void ShowOpen();

    // Shows the font box modally, preset from the font properties (and from
    // Color with Effects). OK copies the choice into them; Cancel leaves them
    // as they were and, with CancelError True, raises 32755.
    void ShowFont();
    // Shows the colour box modally, preset from Color when it is valid. OK
    // sets Color; Cancel as in ShowFont.
    void ShowColor();

    QWidget* Owner() const { return m_owner; }

private:
    void cancelled() const;

    QPointer<QWidget> m_owner;
    QString m_fileTitle;
};

// Answers ShowOpen in place of the box: the chosen path, or no value for
// Cancel. Tests use it to run without a window.
using OpenDialogHandler = std::function<std::optional<QString>(const CommonDialog& dialog)>;
// Replaces the box; an empty handler restores the real one. Returns the
// handler that was in place.
ORV_PLATFORM_API OpenDialogHandler SetOpenDialogHandler(OpenDialogHandler handler);

// The entries of a Filter text as Qt name filters ("Text (*.txt)"), the
// patterns as Qt reads them ("*.*" matches every name, as it did on the desktop).
ORV_PLATFORM_API QStringList NameFiltersFromFilter(const QString& filter);

// What the font box gives back on OK.
struct FontChoice {
    QString name;
    double size = 0;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
    QColor color;  // meaningful with Effects only
};

// Answer ShowFont and ShowColor in place of the boxes: they read the box's
// presets from the dialog and return the choice, or no value for Cancel. A
// handler may raise to stand for a box that fails. Each setter replaces the
// box (an empty handler restores the real one) and returns the previous handler.
using FontDialogHandler = std::function<std::optional<FontChoice>(const CommonDialog& dialog)>;
ORV_PLATFORM_API FontDialogHandler SetFontDialogHandler(FontDialogHandler handler);
using ColorDialogHandler = std::function<std::optional<QColor>(const CommonDialog& dialog)>;
ORV_PLATFORM_API ColorDialogHandler SetColorDialogHandler(ColorDialogHandler handler);

// The names of the screen fonts, in the order the platform lists them.
ORV_PLATFORM_API QStringList ScreenFontNames();
// Replaces the list for tests (an empty handler restores the platform's).
using ScreenFontsHandler = std::function<QStringList()>;
ORV_PLATFORM_API ScreenFontsHandler SetScreenFontsHandler(ScreenFontsHandler handler);
