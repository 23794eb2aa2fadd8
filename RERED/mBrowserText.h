#pragma once

// The texts of the browser pane: completing a typed address, and finding the
// link or e-mail address under the caret in a message body.

#include <QString>

namespace mMail {

// The address a typed text navigates to. Leading blanks go first; an empty
// text stays empty (nothing to navigate to). A text naming a scheme
// ("scheme://", "HTTP://" and "FTP://" in any capitals), a web host ("www."
// in any capitals), a drive ("c:...") or a local path ("/...") stays as it
// is; any other text gets "www." before it, and ".com" after it when it
// holds no ".".
QString BrowserAddressComplete(const QString& pAddress);

// What a click in a body points at.
struct BodyLink {
    enum Kind { None, Link, Address };
    Kind kind = None;
    QString text;  // the link from its marker on, or the whole address
};

// The word around the caret (pSelStart characters before it), split at
// blanks and CR LF, read for "http://", "www.", "ftp://" (exactly these
// capitals) and "@": an "@" before every link marker makes the word an
// address, otherwise the word is a link from its first marker on. One
// trailing ".", '"', "'" or "/" is cut. A caret between two delimiters has no
// word and points at nothing.
BodyLink BrowserLinkAt(const QString& pAddressText, qsizetype pSelStart);

}  // namespace mMail
