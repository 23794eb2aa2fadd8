#pragma once

// The message store: mail kept as files in the mail folders of the settings.
// Every name, stamp, listing pattern, companion file, mark and move that the
// windows and the sessions apply to the store is made here.
//
// Names of one message (U = the current user name as it stands in file names,
// S = a 14-digit stamp "ddMMyyyyHHmmss", n = the message's number on the
// server):
//   inbox header   InboxFolder  "INBX_H_" U "_" S "_" n ".822"
//   inbox content  InboxFolder  "INBX" U S "_" n ".822"
//   Outbox message OutboxFolder "SENT" U S ".822"
//   Outbox header  OutboxFolder "SENT_H_" U "_" S ".822"
//   companions     the content path less ".822", and ".RTF", ".Att" or ".Htm"
// Sent Items and Deleted Items hold the same names, moved there unchanged.
// A message's two names are paired by the name itself, never through the
// current user: the stamp is found from the name's end (an Inbox name's
// number and the extension after it), and U is what stands between the
// prefix, or "_H_", and the stamp (and the "_" before it), so the files of
// "bob", "bob_2" and "bob.x" never cross.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

class ListView;
class MimeMessage;
class RichTextBox;

namespace mMail {

inline constexpr const char kInboxPrefix[] = "INBX";
inline constexpr const char kOutboxPrefix[] = "SENT";
inline constexpr const char kHeaderMark[] = "_H_";
inline constexpr const char kMessageExtension[] = ".822";
inline constexpr const char kRtfExtension[] = ".RTF";
inline constexpr const char kAttExtension[] = ".Att";
inline constexpr const char kHtmExtension[] = ".Htm";
// Listing keys of the mail folders.
inline constexpr const char kFolderInbox[] = "INBOX";
inline constexpr const char kFolderOutbox[] = "OUTBOX";
inline constexpr const char kFolderSentItems[] = "SENT_ITEMS";
inline constexpr const char kFolderDeleted[] = "DELETED";
// The on-server mark: the header file's attributes.
constexpr int MarkOnServer = 1;
constexpr int MarkNotOnServer = 32;
// An encoded Outbox file larger than this has its header cut from its first 1000 bytes.
constexpr qint64 kHeaderScanLimit = 4000000;
constexpr int kHeaderScanBytes = 1000;

// ---- Names -------------------------------------------------------------------

// A user name as it stands in file names and listing patterns: "%", "/", "\",
// "*", "?" and control characters are written as "%" and two hex digits, so a
// name stays inside its folder and never acts as a wildcard.
QString UserNameForFiles(const QString& userName);
// The current account's user name, as it stands in file names.
QString CurrentUserForFiles();

// pDirection 1: content path to header path; any other value: header path to
// content path. Whichever account's the name is, the other name of its pair;
// a name not of the expected form (and a header name asked for its header)
// comes back unchanged.
QString EMailHeaderFileName(const QString& pFileName, std::uint8_t pDirection);

// The content path less its last four characters (".822").
QString EMailBaseName(const QString& contentPath);
// base & extension (kRtfExtension, kAttExtension, kHtmExtension).
QString EMailCompanionFileName(const QString& contentPath, const char* extension);

// A date as the 14-digit stamp of a file name.
QString EMailStamp(const QDateTime& when);
// The date of the stamp a store file's name carries, written as the lists
// show sent dates ("ddd, dd/MM/yyyy HH:mm:ss"); "" when the name has none.
// A message without a Date line is dated so: its stamp is its receipt.
QString EMailStampDateOfName(const QString& path);
// The stamp of a received message: its Date header, else the newest
// "Received:" date of its header block, else the time of receipt.
QString EMailReceivedStamp(const QString& dateHeader, const QString& headerBlock, const QDateTime& receipt);
// pInboxPre (InboxFolder & "INBX") "_H_" U "_" stamp "_" number ".822".
QString EMailInboxHeaderFileName(const QString& pInboxPre, const QString& stamp, qint64 number);
// pOutboxPre (OutboxFolder & "SENT") U stamp ".822".
QString EMailOutboxMessageFileName(const QString& pOutboxPre, const QDateTime& when);
// The number between the last "_" of the file name and ".822"; fallback when
// the name holds no "_".
qint64 EMailMessageNumberFromName(const QString& contentPath, qint64 fallback);
// The wildcard pattern that lists a mail folder's header files; "" for an unknown key.
QString EMailListingPattern(const QString& folderKey, const QString& pInboxPre, const QString& pOutboxPre);
// Whether a folder's listing takes a name: it matches the name part of the
// folder's pattern and, but in the Outbox (every account's), is the listed
// account's own: right after its user name and "_" come the 14-digit stamp
// and, in a received message's name, "_" and its number, as the receive
// reads them. So "bob" does not list "bob_2"'s files. The Outbox takes every
// header name of the form, of whichever account.
bool EMailListingNameMatches(const QString& folderKey, QStringView namePattern, QStringView name);

// ---- Files with the 4-byte text prefix ----------------------------------------

// Writes 08 00, the text's length (16-bit little-endian, at most 65535) and
// the text one byte per character. The new file is written beside the old one
// and renamed into place. Failures are logged.
void FileSaveBinary(const QString& pFileName, const QString& pData);
// pByteCount bytes from the start of the file (the whole file when below 1),
// one character per byte; "" when there is no such file.
QString FileLoadBinary(const QString& pFileName, std::int32_t pByteCount);

// ---- Header files ----------------------------------------------------------------

// Writes a new inbox header file: header block, CR LF, "Size: " and the size;
// the file is marked as on the server. False when the file exists already
// (it is left as it is) or could not be written.
bool EMailInboxHeaderWrite(const QString& headerFile, const QString& headerBlock, qint64 size);
// The same for a receive writing many headers at once: the file is written
// beside its name, marked as on the server and renamed into place, without
// making it durable (the receive syncs the folder once: EMailFolderSync).
// False when the name is taken; raises when the file cannot be written, and
// leaves nothing behind then.
bool EMailInboxHeaderWriteUnsynced(const QString& headerFile, const QString& headerBlock, qint64 size);
// Makes what was written into the folder's file system durable.
void EMailFolderSync(const QString& folder);
// The header text of an encoded Outbox message file: up to the end of its
// first "Content-Type: " line.
QString EMailOutboxHeaderText(const QString& messageFile);
// Writes the Outbox header file of an encoded message file (replacing an old
// one, whole or not at all). False when the message's name gives no header
// name of its own; raises when the file cannot be written.
bool EMailOutboxHeaderWrite(const QString& messageFile);
// Gives every Outbox message file of the current account ("SENT", its user
// name and the 14-digit stamp) that has no header file one (a save that was
// cut off between its two files), and removes the temporary files of writes
// that were cut off. Another account's message files get nothing. Returns
// how many it wrote.
int EMailOutboxHeadersRepair(const QString& folder);

// The value of the field whose name ends at start in a header text: its
// whole field, the folds (a CR LF that a blank or a tab follows) undone,
// trimmed of blanks; a CR LF right at start is skipped when asked.
QString EMailFieldValueAt(const QString& text, qsizetype start, bool skipLineEnd);
// The value of a header field of a header file's text: name is found at the
// start of a line; the value is the whole field as EMailFieldValueAt reads
// it, a CR LF right after the name skipped. One blank when there is no such field.
QString EMailHeaderFieldGet(const QString& name, const QString& text);
// The number of the "Size: " line; 0 without one.
qint64 EMailHeaderSizeGet(const QString& text);
// True when the text has a "Content-Type: " line whose value does not contain "text/pl".
bool EMailHeaderHasAttachments(const QString& text);

// ---- Marks, moves and deletion ---------------------------------------------------

// Mends the moves of sent messages from the Outbox into Sent Items that a
// kill cut off (EMailMessageMove moves the message file first and its
// header file, which the listings read, last):
// - an Outbox header file whose message file has left the Outbox for Sent
//   Items, where it has no header file, follows it there, with the ".Att"
//   and ".RTF" left behind (under the names the message took);
// - a message file of the current account in Sent Items without its header
//   file, and without one left in the Outbox, gets one written from it.
// Nothing moves back into the Outbox, so a mended message is never sent
// again. Returns how many messages it mended.
int EMailSentMoveRepair(const QString& outboxFolder, const QString& sentItemsFolder);

// True when the header file's attributes are exactly 1 (still on the server).
bool EMailIsOnServer(const QString& headerFile);
// Sets the header file's attributes (MarkOnServer or MarkNotOnServer).
void EMailServerMarkSet(const QString& headerFile, int mark);
// The files of the message whose content path is given, in this order:
// content file, ".Att", ".RTF", header file (each once).
QStringList EMailMessageFiles(const QString& contentPath);
// Moves the files of the message (EMailMessageFiles) into folder (ending with
// "/"). Each keeps its name, unless one of the names is taken there: then all
// of them move under the next stamp, one second on and on, that is free for
// every one, so the files stay one message and nothing is replaced. Returns
// the content path the message has there. Raises when no stamp is free
// (nothing moves) or when a file cannot be moved (the others still move).
QString EMailMessageMove(const QString& contentPath, const QString& folder);
// The sent mark: an Outbox message that the server took but that could not
// move into Sent Items stays in the Outbox with its message file read-only.
// A send moves a marked message into Sent Items and never sends it again.
// A message saved again is written anew, without the mark.
bool EMailOutboxSentMarked(const QString& contentPath);
// Sets or clears the sent mark. Raises on failure.
void EMailOutboxSentMarkSet(const QString& contentPath, bool sent);
// Deletes a message. Not permanent: its files move into DeletedFolder
// (EMailMessageMove). Permanent, or a message that
// lies in DeletedFolder: its files are deleted for good. Raises on failure.
void EMailMessageDelete(const QString& contentPath, bool permanent);
// Mark as Read: a message without content gets its header file copied onto
// the content path. True when it did.
bool EMailMarkAsRead(const QString& contentPath);
// Whether the message's content is stored: its content file holds the
// message itself. The copy of the header file that Mark as Read leaves there
// (it begins with the 08 00 prefix) is not the content: such a message is
// fetched before it is opened, answered or forwarded.
bool EMailContentStored(const QString& contentPath);
// The ".Htm" copy of a message's body: written from bodyText (UTF-8 with a
// byte-order mark) when absent.
// Returns its path.
QString EMailHtmlCopyWrite(const QString& contentPath, const QString& bodyText);

// ---- Companions, attachments and parsed messages ----------------------------------

void EMailCompanionFilesLoad(const QString& pFileName, RichTextBox& pBodyBox, ListView& pAttachmentList);
void EMailCompanionFilesSave(const QString& pFileName, RichTextBox& pBodyBox, ListView& pAttachmentList);
// Deletes the attachments folder's copy of each listed file. Raises on failure.
void EMailAttachmentsDelete(ListView& pAttachmentList);
// Fills the body box and the attachment list from a loaded message; True when
// the message has an attachment.
bool EMailExtractMessageParts(MimeMessage& pMimeMessage, RichTextBox& pBodyBox, ListView& pAttachmentList);

}  // namespace mMail
