#pragma once

// Stored header files read for the message list: each file is opened and read
// once, and the values the list shows are taken from its text in one pass.
// The results are those of the store's line-start readers
// (EMailHeaderFieldGet, EMailHeaderSizeGet, EMailHeaderHasAttachments), the
// text values as shown, and of the MIME control's Load; only the work is less.

#include <QByteArray>
#include <QString>

namespace mMail {

// Header text as the list, the preview and the Find window show it: the
// encoded-words decoded, raw UTF-8 read as UTF-8, control characters as
// blanks, and at most kShownHeaderChars characters (a longer value is cut and
// ends with an ellipsis). Stored files keep their bytes; only what is shown
// is decoded.
constexpr qsizetype kShownHeaderChars = 4000;
QString EMailHeaderTextShown(const QString& value);

// The values of a header file's text that the message list shows; the text
// ones as EMailHeaderTextShown gives them.
struct HeaderValues {
    QString Subject;  // EMailHeaderFieldGet("Subject: "), shown
    QString Date;     // EMailHeaderFieldGet("Date: "), as written
    QString From;     // EMailHeaderFieldGet("From: "), shown
    QString To;       // EMailAddressExtract(EMailHeaderFieldGet("To: ")), shown
    qint64 Size = 0;  // EMailHeaderSizeGet
    bool HasAttachments = false;  // EMailHeaderHasAttachments
};

// All six values in one pass over the text.
HeaderValues EMailHeaderValuesGet(const QString& text);

// One header file, read once.
struct HeaderFile {
    bool Opened = false;    // the file could be opened and read
    bool OnServer = false;  // the on-server mark (the owner's write bit cleared)
    bool Loads = false;     // the MIME control's Load would take it
    QString Text;           // the whole file, one character per byte
};

// Opens the file, reads the on-server mark from the open file's mode, reads
// it whole and closes it.
HeaderFile EMailHeaderFileLoad(const QString& path);
// The same for a name in an open folder (a path that is absolute, or
// folderFd AT_FDCWD, reads as EMailHeaderFileLoad does).
HeaderFile EMailHeaderFileLoadAt(int folderFd, QStringView path);

}  // namespace mMail
