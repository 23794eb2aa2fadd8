#pragma once

// The common dialog control, as far as the program uses it: the Open box.
// Set its properties, call ShowOpen, read FileName and FileTitle.

#include "Export.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace CommonDialogFlags {
// The chosen file must exist, and so must its folder.
constexpr std::int32_t FileMustExist = 0x1000;
constexpr std::int32_t PathMustExist = 0x800;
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

    // The chosen file's name without its folder; empty until a file is chosen.
    const QString& FileTitle() const { return m_fileTitle; }

    // Shows the Open box modally. Cancel leaves FileName as it was and, with
    // CancelError True, raises RuntimeError 32755 "Cancel was selected.".
    void ShowOpen();

    QWidget* Owner() const { return m_owner; }

private:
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
