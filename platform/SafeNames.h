#pragma once

// Names that come from outside (attachment names in mail, entries of a server
// listing) are reduced to one safe file name before anything is written,
// copied or deleted under them.

#include "Export.h"

#include <QString>

namespace SafeNames {

// One path component made from name: "/", "\", NUL and control characters
// (and each character of alsoReplace) become "_"; the marks that turn the
// direction of text (U+202A..U+202E, U+2066..U+2069, U+200E, U+200F) go;
// "." and ".." become "_"; the name is shortened to 255 bytes on disk,
// keeping its extension. A name that is empty, blanks only or nothing but
// direction marks gives an empty text: the caller names the file itself
// (an attachment gets its default name).
ORV_PLATFORM_API QString SafeFileName(const QString& name, const QString& alsoReplace = QString());

// True when name is already one safe component (SafeFileName leaves it unchanged).
ORV_PLATFORM_API bool IsSafeFileName(const QString& name, const QString& alsoReplace = QString());

// folder joined with name when name is one safe component and the result lies
// directly inside folder; an empty text otherwise. folder may end with "/".
ORV_PLATFORM_API QString SafeJoin(const QString& folder, const QString& name);

// True when path lies directly inside folder (after "." and ".." are resolved,
// and with symbolic links of the folder itself followed).
ORV_PLATFORM_API bool IsDirectlyInside(const QString& folder, const QString& path);

}  // namespace SafeNames
