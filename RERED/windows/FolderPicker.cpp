/*
 * Keeps one process-wide picker function and forwards each request to it.
 */
#include "FolderPicker.h"

namespace FolderPicker {

namespace {
Function& registered() {
    // Built on first use, so Set works even when called during static initialisation.
    static Function picker;
    return picker;
}
}  // namespace

Function Set(Function picker) {
    Function previous = std::move(registered());
    registered() = std::move(picker);
    return previous;
}

QString Show(const QString& pDefaultPath, const QString& pCaption, const QString& pTitle, int pTop, int pLeft) {
    const Function& picker = registered();
    return picker ? picker(pDefaultPath, pCaption, pTitle, pTop, pLeft) : pDefaultPath;
}

}  // namespace FolderPicker
