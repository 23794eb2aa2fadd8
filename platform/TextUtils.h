#pragma once

// Procedures shared by the program's utility module and the control
// libraries' own helper modules, kept here once.

#include "Export.h"

#include <QByteArray>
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

// Text a server sent, for people to read: its bytes read as UTF-8 when they
// are valid UTF-8, else one character per byte (Latin-1), so no byte is lost.
// `utf8`, when given, tells which reading it got.
ORV_PLATFORM_API QString ServerText(const QByteArray& bytes, bool* utf8 = nullptr);

// The text with each control character (and line or paragraph separator)
// replaced by a blank, so that text from outside shows as it reads and stays
// on its line. With keepLineBreaks, CR and LF stay (a box breaks its lines
// there).
ORV_PLATFORM_API QString ControlsBlanked(const QString& text, bool keepLineBreaks = false);

}  // namespace TextUtils
