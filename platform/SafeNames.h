#pragma once

// Names that come from outside (attachment names in mail, entries of a server
// listing) are reduced to one safe file name before anything is written,
// copied or deleted under them.

#include "Export.h"

#include <QString>

namespace SafeNames {

// The one rule for every name from outside, shown or written: characters that
// hide themselves or turn the text around them cannot disguise a name. They
// are the control characters, Unicode's format characters (the marks that
// turn the direction of text, U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069; the zero-width U+200B, U+2060, U+FEFF; the soft hyphen and
// the rest) and the line and paragraph separators U+2028 and U+2029. The
// zero-width joiner and non-joiner (U+200D, U+200C) stay between two letters,
// marks or symbols, where Persian, Indic scripts and emoji need them.
// True when the character at index i of name is one of them (a lone half of a
// surrogate pair counts too).
ORV_PLATFORM_API bool IsHiddenCharacter(const QString& name, qsizetype i);

// name as a window shows it: every hidden character as U+FFFD, so that
// "invoice\u202Egpj.exe" cannot look like "invoiceexe.jpg". A name that is
// blank after that (empty, or blanks of any kind only) is shown between
// double quotes, so its row or label is never empty.
ORV_PLATFORM_API QString ShownName(const QString& name);

// One path component made from name: "/", "\", the hidden characters (and
// each character of alsoReplace) become "_"; "." and ".." become "_"; the
// name is shortened to 255 bytes on disk, keeping its extension. A name that
// is empty or blanks only (spaces, no-break spaces and the other Unicode
// blanks) gives an empty text: the caller names the file itself (an
// attachment gets its default name, a download FallbackName).
ORV_PLATFORM_API QString SafeFileName(const QString& name, const QString& alsoReplace = QString());

// The name a file gets whose own name is blank after SafeFileName.
ORV_PLATFORM_API QString FallbackName();

// True when name is already one safe component (SafeFileName leaves it unchanged).
ORV_PLATFORM_API bool IsSafeFileName(const QString& name, const QString& alsoReplace = QString());

// folder joined with name when name is one safe component and the result lies
// directly inside folder; an empty text otherwise. folder may end with "/".
ORV_PLATFORM_API QString SafeJoin(const QString& folder, const QString& name);

// True when path lies directly inside folder (after "." and ".." are resolved,
// and with symbolic links of the folder itself followed).
ORV_PLATFORM_API bool IsDirectlyInside(const QString& folder, const QString& path);

}  // namespace SafeNames
