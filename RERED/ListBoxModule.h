#pragma once

// Moving entries, with their item data, between two list boxes. Entries go to
// the end of the target unless the target sorts its entries itself.

class ListBox;

namespace ListBoxModule {

// Moves the selected entries of the source, lowest index first; each is
// unselected in the source and, with pRemove, removed from it.
void ListBoxMoveSelected(ListBox& pSource, ListBox& pTarget, bool pRemove = true);

// Moves every entry of the source, in order. The flag changes nothing.
void ListBoxMoveAll(ListBox& pSource, ListBox& pTarget, bool pFlag = true);

}  // namespace ListBoxModule
