#pragma once

// Stored header files read for the message list: each file is opened and read
// once, and the values the list shows are taken from its text in one pass.
// The results are exactly those of the store's line-start readers
// (EMailHeaderFieldGet, EMailHeaderSizeGet, EMailHeaderHasAttachments) and of
// the MIME control's Load; only the work is less.

#include <QByteArray>
#include <QString>

namespace mMail {

// The values of a header file's text that the message list shows.
struct HeaderValues {
    QString Subject;  // EMailHeaderFieldGet("Subject: ")
    QString Date;     // EMailHeaderFieldGet("Date: "), as written
    QString From;     // EMailHeaderFieldGet("From: ")
    QString To;       // EMailAddressExtract(EMailHeaderFieldGet("To: "))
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

}  // namespace mMail
