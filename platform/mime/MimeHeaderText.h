#pragma once

// Header text as people read and write it. Reading: a field's value is its
// whole unfolded text; encoded-words (RFC 2047) are decoded one at a time, the
// blanks between two adjacent ones are dropped, and a character split across
// two words of the same charset is joined only when the first word does not
// decode alone; a word in an unknown charset or with broken content is kept as
// it came. Raw 8-bit text is read as UTF-8 when it is valid UTF-8, else one
// character per byte. Writing: words outside ASCII become encoded-words that
// any reader takes whole (never cut inside a character, base64 words carry a
// multiple of 3 bytes so no padding stands between two words).

#include "MimeExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace MimeHeaderText {

// The value with its folds undone: a line end (CR LF or LF) followed by a
// blank or a tab is removed.
ORV_MIME_API QByteArray Unfold(QByteArrayView raw);

// The text shown for an unstructured value (Subject, a display name, an
// attachment name) given as the bytes of the field. The value is unfolded
// first; control characters (tabs and line ends included) become blanks.
ORV_MIME_API QString Decode(QByteArrayView raw);

// The same for a value held one character per byte, as the store reads its
// files. Characters above U+00FF (text already decoded) are kept as they are.
ORV_MIME_API QString DecodeText(const QString& text);

// An address field ("Name <addr>, ...") as shown: each display name decoded
// on its own, the addresses as they stand. At most maxEntries mailboxes are
// read (0 reads all); *cut is set when more were there.
ORV_MIME_API QStringList DecodeAddresses(QByteArrayView raw, int maxEntries = 0, bool* cut = nullptr);

// Unstructured text as a header value, not folded: ASCII words stay as they
// are, runs of other words become encoded-words in UTF-8.
ORV_MIME_API QByteArray EncodeText(const QString& text);

// A display name as a phrase: as it stands when it is plain ASCII words, a
// quoted string when it holds specials, encoded-words otherwise, standing next
// to each other with no blank between them (a reader that keeps such a blank
// would show it inside a word; a name longer than a line of 998 characters is
// folded between two of its words); control characters become blanks, every
// other character is kept.
ORV_MIME_API QByteArray EncodePhrase(const QString& name);

}  // namespace MimeHeaderText
