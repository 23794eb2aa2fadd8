#pragma once

// Procedures shared by the program's utility module and the control
// libraries' own helper modules, kept here once.

#include "Export.h"

#include <QString>
#include <QVariant>

class ListControl;

namespace TextUtils {

// The characters of the text, last first (a character outside the basic
// plane keeps its two code units in order).
ORV_PLATFORM_API QString StringReverse(const QString& text);

// Index of the first entry equal to the value (both trimmed of blanks, letter
// case ignored), comparing the entries' texts (searchText) or their item
// data; -1 when none is. With select a found entry is made current as a
// click would. An empty value gives the current index without a search.
ORV_PLATFORM_API int ListItemFind(ListControl& list, const QVariant& value, bool select, bool searchText);

}  // namespace TextUtils
