#pragma once

// How a window asks the user for a folder: the folder picker registers itself
// here when the program starts; tests put a double in its place. Without a
// picker the caller's default comes back, as when the user cancels.

#include <QString>
#include <functional>

namespace FolderPicker {

// Shows the picker with a default path, a prompt and a title at top and left
// (twips; 0 keeps the picker's own place). Returns the chosen folder, ending
// with "/", or the default path unchanged when the user cancelled.
using Function = std::function<QString(const QString& pDefaultPath, const QString& pCaption, const QString& pTitle,
                                       int pTop, int pLeft)>;

// Registers the picker; an empty function removes it. Returns the one that
// was in place.
Function Set(Function picker);

QString Show(const QString& pDefaultPath, const QString& pCaption, const QString& pTitle, int pTop = 0, int pLeft = 0);

}  // namespace FolderPicker
