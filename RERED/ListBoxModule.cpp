#include "ListBoxModule.h"

#include "ListBox.h"

namespace ListBoxModule {

namespace {
// The lowest selected index, -1 when nothing is selected.
int firstSelected(const ListBox& list) {
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.Selected(i)) return i;
    return -1;
}
}  // namespace

void ListBoxMoveSelected(ListBox& pSource, ListBox& pTarget, bool pRemove) {
    // Without removal each entry is moved once, even should a click handler
    // select it again.
    int rounds = pSource.ListCount();
    for (int i = firstSelected(pSource); i >= 0; i = firstSelected(pSource)) {
        if (!pRemove && rounds-- <= 0) break;
        pTarget.AddItem(pSource.List(i));
        pTarget.SetItemData(pTarget.NewIndex(), pSource.ItemData(i));
        pSource.SetSelected(i, false);
        if (pRemove) pSource.RemoveItem(i);
    }
}

void ListBoxMoveAll(ListBox& pSource, ListBox& pTarget, bool) {
    while (pSource.ListCount() > 0) {
        pTarget.AddItem(pSource.List(0));
        pTarget.SetItemData(pTarget.NewIndex(), pSource.ItemData(0));
        pSource.RemoveItem(0);
    }
}

}  // namespace ListBoxModule
