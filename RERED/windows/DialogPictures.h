#pragma once

// The small pictures of the dialogs' buttons, drawn rather than loaded:
// triangles for the list moves and record moves, and the Save, Remove and
// New pictures of the accounts dialog.

#include <QPixmap>

namespace DialogPictures {

// One or two filled triangles pointing right or left, with an optional bar
// on the side they point to ("to the end" of a record move), centred in a
// picture of the given size in pixels.
QPixmap Triangles(int count, bool pointRight, bool bar, QSize size);

// 16 x 16 pictures: a disk (Save), a red cross (Remove), a sheet with a
// folded corner (New).
QPixmap Save();
QPixmap Remove();
QPixmap New();

}  // namespace DialogPictures
