#include "mMailStore.h"

#include "AtomicFile.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "SafeNames.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "mMail.h"
#include "mMailDates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mMail {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Names in ".Att" lines are fields followed by ";".
const QString kAttSeparator = QStringLiteral(";");

FileSystemAccess& fileSystem() {
    static FileSystemAccess fallback;
    return gFileSystem ? *gFileSystem : fallback;
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// A file, or a link of that name (which is removed, never followed).
// Only files the MIME parser wrote into the attachments folder are ours to
// remove: a file the user picked there stays.
bool extractedByParser(const QString& path) { return FileSystemAccess::IsExtractedFile(path); }

bool entryExists(const QString& path) {
    const QFileInfo fi(path);
    return !path.isEmpty() && (fi.isFile() || fi.isSymLink());
}

// What a name is, read with one lstat (the name itself, never a link's
// target): the moves ask this of every file of a message, so it costs one
// call where QFileInfo takes two or three.
enum class Entry { None, File, Link, Other };
Entry entryKind(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return Entry::None;
    if (S_ISLNK(st.st_mode)) return Entry::Link;
    return S_ISREG(st.st_mode) ? Entry::File : Entry::Other;
}

void setAttributes(const QString& path, int attributes) { fileSystem().GetFile(path).SetAttributes(attributes); }

// Clears the read-only mark, then deletes. A link loses only itself.
void deleteForGood(const QString& path) {
    if (!QFileInfo(path).isSymLink()) setAttributes(path, FileAttr::Archive);
    if (!QFile::remove(path))
        throw RuntimeError(Err::PermissionDenied, QStringLiteral("Permission denied: %1").arg(path));
}

QString folderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool sameFolder(const QString& a, const QString& b) {
    const auto clean = [](const QString& f) {
        const QFileInfo fi(f.isEmpty() ? QStringLiteral(".") : f);
        const QString c = fi.canonicalFilePath();
        return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
    };
    return clean(a) == clean(b);
}

// Moves a file; a move across file systems writes the copy before it deletes.
// Nothing of the name to is replaced. A plain file is renamed in one call that
// refuses a taken name; anything else, and a rename the file system refuses
// (another file system, no such flag), goes the long way.
bool moveFile(const QString& from, const QString& to, Entry kind = Entry::Other) {
    if (kind == Entry::File) {
        if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                        RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) return false;
    }
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) return false;
    return QFile::rename(from, to);
}

// A line of a text file of our own: UTF-8 when it reads as UTF-8, else one
// character per byte (lines written in the ANSI code page).
QString textOfLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Finds name at the start of a line of a header file's text (after the
// 4-byte prefix when there is one). Returns the position after name, or -1.
qsizetype fieldStart(const QString& name, const QString& text) {
    qsizetype from = (text.size() >= 4 && text.at(0) == QChar(8) && text.at(1) == QChar(0)) ? 4 : 0;
    if (text.mid(from).startsWith(name)) return from + name.size();
    for (qsizetype p = text.indexOf(name, from); p >= 0; p = text.indexOf(name, p + 1))
        if (p > from && text.at(p - 1) == QLatin1Char('\n')) return p + name.size();
    return -1;
}

// The value of a field: up to the next CR LF (or the end), trimmed of blanks.
QString fieldValue(const QString& name, const QString& text, bool skipLineEnd, bool* found = nullptr) {
    qsizetype start = fieldStart(name, text);
    if (found) *found = start >= 0;
    if (start < 0) return QString();
    return EMailFieldValueAt(text, start, skipLineEnd);
}

// The stamp of a date header or a date of a Received line, or "" when it does
// not read as a date.
QString stampOf(const QString& dateText) {
    if (Vb::Trim(dateText).isEmpty()) return QString();
    const QDateTime when = EMailDateRead(UtilsMdl::MonthNameToNumber(EMailDateNormalize(dateText, false)));
    return when.isValid() ? EMailStamp(when) : QString();
}

// Header lines of a block with their continuation lines joined.
QStringList unfoldedLines(const QString& block) {
    QStringList lines;
    for (QString line : block.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (!lines.isEmpty() && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))))
            lines.last() += QLatin1Char(' ') + line.trimmed();
        else
            lines << line;
    }
    return lines;
}

// name with its 14-digit stamp (the digits before "_n" and the extension)
// replaced; "" when it has none.
const QRegularExpression& stampInName() {
    static const QRegularExpression rx(QStringLiteral("(\\d{14})((?:_\\d+)?\\.[^./]+)$"));
    return rx;
}

// The time a name's stamp stands for; invalid when it has none.
QDateTime stampTimeOfName(const QString& name) {
    const QRegularExpressionMatch m = stampInName().match(name);
    return m.hasMatch() ? QDateTime::fromString(m.captured(1), QStringLiteral("ddMMyyyyHHmmss")) : QDateTime();
}

QString withStamp(const QString& name, const QString& stamp) {
    const QRegularExpressionMatch m = stampInName().match(name);
    if (!m.hasMatch()) return QString();
    return name.left(m.capturedStart(1)) + stamp + m.captured(2);
}

// Where the stamp begins in a message file's name, read from its end, so
// whatever the user name holds ("_", ".", digits) the stamp is found: an
// Inbox name ends in the 14-digit stamp, "_", the message's number and the
// extension, an Outbox name in the stamp and the extension. -1 for a name
// not of that form.
qsizetype stampStart(QStringView name) {
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype end = name.lastIndexOf(QLatin1Char('.'));
    if (end < 0) return -1;
    const QStringView prefix = name.left(4);
    if (prefix == QLatin1String(kInboxPrefix)) {
        qsizetype at = end;
        while (at > 0 && digit(name.at(at - 1))) --at;
        if (at == end || at == 0 || name.at(at - 1) != QLatin1Char('_')) return -1;
        end = at - 1;
    } else if (prefix != QLatin1String(kOutboxPrefix)) {
        return -1;
    }
    const qsizetype start = end - 14;
    if (start < prefix.size()) return -1;
    for (qsizetype i = start; i < end; ++i)
        if (!digit(name.at(i))) return -1;
    return start;
}

// Whether a name with its stamp at stamp is a header file's: prefix, "_H_",
// user, "_", stamp.
bool headerForm(QStringView name, qsizetype stamp) {
    const QLatin1StringView mark(kHeaderMark);
    return stamp > 4 + mark.size() && name.mid(4).startsWith(mark) && name.at(stamp - 1) == QLatin1Char('_');
}

// An Outbox message file of the current account: "SENT", its user name and
// the 14-digit stamp, as the listings read the names.
bool ownOutboxMessageName(QStringView name) {
    const QString own = QLatin1String(kOutboxPrefix) + CurrentUserForFiles();
    return name.startsWith(own) && stampStart(name) == own.size() && name.endsWith(QLatin1String(kMessageExtension));
}

// A sub-item of a list row that comes out empty shows one blank.
QString shown(const QString& text) { return text.isEmpty() ? QStringLiteral(" ") : text; }

// A row of the attachment list for a file.
void attachmentRowAdd(ListView& list, const QString& path) {
    const FileEntry file = fileSystem().GetFile(path);
    ListItem row = list.Add(path, UtilsMdl::PathGetFileName(path), QStringLiteral("FILE"));
    row.SetSubItem(1, shown(FormatDate(file.DateModified(), QStringLiteral("ddd, dd/MM/yyyy HH:mm"))));
    row.SetSubItem(2, shown(QString::number(file.Size())));
    row.SetSubItem(3, shown(file.TypeText()));
}

// Runs one step; a failing step is logged (shown unless silent) and skipped.
template <class F>
void loggedStep(const QString& source, const QString& procedure, F&& statement) {
    try {
        statement();
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), source, procedure, true);
    }
}

}  // namespace

// ---------------------------------------------------------------- Names

QString UserNameForFiles(const QString& userName) {
    const auto escaped = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7F || c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
               c == QLatin1Char('*') || c == QLatin1Char('?');
    };
    // A name with nothing to escape is its own form (it is asked for once a
    // file name while a folder is listed).
    if (!userName.isEmpty() && std::none_of(userName.cbegin(), userName.cend(), escaped)) return userName;
    QString out;
    out.reserve(userName.size());
    for (const QChar c : userName) {
        if (escaped(c))
            out += QStringLiteral("%%1").arg(static_cast<int>(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString CurrentUserForFiles() { return UserNameForFiles(MailUserName); }

QString EMailHeaderFileName(const QString& pFileName, std::uint8_t pDirection) {
    const QStringView path(pFileName);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView folder = path.left(slash + 1);
    const QStringView name = slash < 0 ? path : path.mid(slash + 1);
    const QStringView prefix = name.left(4);
    const QLatin1StringView mark(kHeaderMark);
    const qsizetype stamp = stampStart(name);
    if (stamp < 0) return pFileName;
    const qsizetype userStart = prefix.size() + mark.size();
    const bool header = headerForm(name, stamp);
    QString named;
    named.reserve(pFileName.size() + mark.size() + 1);
    if (pDirection == 1) {
        // A content name: prefix, user, stamp; a header name is its own header.
        if (header) return pFileName;
        return named.append(folder).append(prefix).append(mark).append(name.mid(4, stamp - 4)).append(QLatin1Char('_')).append(
            name.mid(stamp));
    }
    if (!header) return pFileName;
    return named.append(folder).append(prefix).append(name.mid(userStart, stamp - 1 - userStart)).append(name.mid(stamp));
}

QString EMailBaseName(const QString& contentPath) { return contentPath.left(std::max<qsizetype>(0, contentPath.size() - 4)); }

QString EMailCompanionFileName(const QString& contentPath, const char* extension) {
    return EMailBaseName(contentPath) + QLatin1String(extension);
}

QString EMailStamp(const QDateTime& when) { return FormatDate(when, QStringLiteral("ddMMyyyyHHmmss")); }

QString EMailStampDateOfName(const QString& path) {
    const QDateTime when = stampTimeOfName(UtilsMdl::PathGetFileName(path));
    return when.isValid() ? FormatDate(when, QStringLiteral("ddd, dd/MM/yyyy HH:mm:ss")) : QString();
}

QString EMailReceivedStamp(const QString& dateHeader, const QString& headerBlock, const QDateTime& receipt) {
    QString stamp = stampOf(dateHeader);
    if (!stamp.isEmpty()) return stamp;
    // The first Received line is the newest; its date follows the last ";".
    for (const QString& line : unfoldedLines(headerBlock)) {
        if (!line.startsWith(QLatin1String("Received:"), Qt::CaseInsensitive)) continue;
        const qsizetype semicolon = line.lastIndexOf(QLatin1Char(';'));
        if (semicolon < 0) continue;
        stamp = stampOf(Vb::Trim(line.mid(semicolon + 1)));
        if (!stamp.isEmpty()) return stamp;
    }
    return EMailStamp(receipt);
}

QString EMailInboxHeaderFileName(const QString& pInboxPre, const QString& stamp, qint64 number) {
    return pInboxPre + QLatin1String(kHeaderMark) + CurrentUserForFiles() + QLatin1Char('_') + stamp +
           QLatin1Char('_') + QString::number(number) + QLatin1String(kMessageExtension);
}

QString EMailOutboxMessageFileName(const QString& pOutboxPre, const QDateTime& when) {
    return pOutboxPre + CurrentUserForFiles() + EMailStamp(when) + QLatin1String(kMessageExtension);
}

qint64 EMailMessageNumberFromName(const QString& contentPath, qint64 fallback) {
    const QStringView path(contentPath);
    const QStringView name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0) return fallback;
    QStringView digits = name.mid(underscore + 1);
    const qsizetype ext = digits.indexOf(QLatin1String(kMessageExtension));
    if (ext >= 0) digits.truncate(ext);
    return static_cast<qint64>(Vb::Val(digits));
}

QString EMailListingPattern(const QString& folderKey, const QString& pInboxPre, const QString& pOutboxPre) {
    const QString user = CurrentUserForFiles();
    const QString userOrNoName = user.isEmpty() ? QStringLiteral("NoName") : user;
    const QString mark = QLatin1String(kHeaderMark);
    const QString tail = QStringLiteral("_*") + QLatin1String(kMessageExtension);
    if (folderKey == QLatin1String(kFolderInbox)) return pInboxPre + mark + user + tail;
    if (folderKey == QLatin1String(kFolderOutbox)) return pOutboxPre + mark + QLatin1Char('*') + QLatin1String(kMessageExtension);
    if (folderKey == QLatin1String(kFolderSentItems))
        return SentItemsFolder + QLatin1String(kOutboxPrefix) + mark + userOrNoName + tail;
    if (folderKey == QLatin1String(kFolderDeleted)) return DeletedFolder + QStringLiteral("????") + mark + userOrNoName + tail;
    return QString();
}

bool EMailListingNameMatches(const QString& folderKey, QStringView namePattern, QStringView name) {
    if (!FileSystemAccess::NameMatches(namePattern, name)) return false;
    const qsizetype star = namePattern.indexOf(QLatin1Char('*'));
    // The Outbox lists every account's header files: each a name of the
    // form, paired with its own message file.
    if (folderKey == QLatin1String(kFolderOutbox)) return headerForm(name, stampStart(name));
    if (star < 0) return true;
    // What the "*" after the user name and "_" stands for: stamp, number, extension.
    const QStringView tail = name.mid(star);
    const auto digitsFrom = [&](qsizetype at) {
        qsizetype end = at;
        while (end < tail.size() && tail.at(end).isDigit() && tail.at(end).unicode() < 0x80) ++end;
        return end;
    };
    qsizetype at = digitsFrom(0);
    if (at != 14) return false;
    if (at < tail.size() && tail.at(at) == QLatin1Char('_')) {
        const qsizetype number = digitsFrom(at + 1);
        if (number == at + 1) return false;
        at = number;
    }
    return tail.mid(at) == QLatin1String(kMessageExtension);
}

// ---------------------------------------------------------------- Prefixed files

// 08 00, the length (16-bit little-endian, at most 65535), the text one byte per character.
static QByteArray prefixedText(const QString& data) {
    const QByteArray text = data.toLatin1();
    const auto count = static_cast<quint16>(std::min<qsizetype>(text.size(), 0xFFFF));
    QByteArray bytes;
    bytes.reserve(text.size() + 4);
    bytes.append('\x08').append('\0').append(static_cast<char>(count & 0xFF)).append(static_cast<char>(count >> 8));
    bytes.append(text);
    return bytes;
}

void FileSaveBinary(const QString& pFileName, const QString& pData) {
    const QString procedure = QStringLiteral("FileSaveBinary");
    loggedStep(QString(), procedure, [&] {
        if (entryExists(pFileName) && !QFileInfo(pFileName).isSymLink()) setAttributes(pFileName, FileAttr::Archive);
    });
    loggedStep(QString(), procedure, [&] {
        const int failure = AtomicFile::WriteWhole(pFileName, prefixedText(pData));
        if (failure != 0) throw RuntimeError(Err::DiskFull, AtomicFile::FailureText(pFileName, failure));
    });
}

QString FileLoadBinary(const QString& pFileName, std::int32_t pByteCount) {
    if (!fileExists(pFileName)) return QString();
    const qint64 count = pByteCount < 1 ? QFileInfo(pFileName).size() : pByteCount;
    QByteArray bytes(count, ' ');
    loggedStep(QString(), QStringLiteral("FileLoadBinary"), [&] {
        QFile file(pFileName);
        if (!file.open(QIODevice::ReadOnly))
            throw RuntimeError(Err::PermissionDenied, QStringLiteral("Permission denied: %1").arg(pFileName));
        qint64 done = 0;
        while (done < count) {
            const qint64 got = file.read(bytes.data() + done, count - done);
            if (got <= 0) break;
            done += got;
        }
    });
    return QString::fromLatin1(bytes);
}

// ---------------------------------------------------------------- Header files

bool EMailInboxHeaderWrite(const QString& headerFile, const QString& headerBlock, qint64 size) {
    if (entryExists(headerFile)) return false;
    FileSaveBinary(headerFile, headerBlock + kCrLf + QStringLiteral("Size: ") + QString::number(size));
    if (!fileExists(headerFile)) return false;
    setAttributes(headerFile, MarkOnServer);
    return true;
}

bool EMailInboxHeaderWriteUnsynced(const QString& headerFile, const QString& headerBlock, qint64 size) {
    // A name that is taken is found by the rename, which never replaces an
    // entry: no look-up before every write.
    if (headerFile.isEmpty()) return false;
    AtomicFile file(headerFile);
    const auto fail = [&] { throw RuntimeError(61, AtomicFile::FailureText(headerFile, file.error())); };
    if (!file.open() || !file.write(prefixedText(headerBlock + kCrLf + QStringLiteral("Size: ") + QString::number(size))))
        fail();
    // The on-server mark: the write bits cleared.
    if (::fchmod(file.handle(), S_IRUSR) != 0) file.fail(errno);
    // Into place, never over a file that appeared meanwhile.
    if (!file.commit(AtomicFile::Sync::Closed, false)) {
        if (file.error() == EEXIST) return false;
        fail();
    }
    return true;
}

void EMailFolderSync(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

QString EMailOutboxHeaderText(const QString& messageFile) {
    const qint64 size = QFileInfo(messageFile).size();
    const QString text = FileLoadBinary(messageFile, size > kHeaderScanLimit ? kHeaderScanBytes : 0);
    const qsizetype found = text.indexOf(QLatin1String("Content-Type: "));
    if (found < 0) return text;
    const qsizetype lineEnd = text.indexOf(kCrLf, found);
    if (lineEnd >= 0) return text.left(lineEnd);
    return text.left(std::max<qsizetype>(0, found - 1));
}

bool EMailOutboxHeaderWrite(const QString& messageFile) {
    const QString headerFile = EMailHeaderFileName(messageFile, 1);
    // A name that gives no header name of its own would have the message
    // overwritten by its own header.
    if (headerFile == messageFile) return false;
    const int failure = AtomicFile::WriteWhole(headerFile, prefixedText(EMailOutboxHeaderText(messageFile)));
    if (failure != 0) throw RuntimeError(Err::DiskFull, AtomicFile::FailureText(headerFile, failure));
    return true;
}

QString EMailFieldValueAt(const QString& text, qsizetype start, bool skipLineEnd) {
    if (skipLineEnd && QStringView(text).mid(start, 2) == kCrLf) start += 2;
    QString value;
    for (qsizetype at = start;;) {
        const qsizetype end = text.indexOf(kCrLf, at);
        if (end < 0) {
            value += QStringView(text).mid(at);
            break;
        }
        value += QStringView(text).mid(at, end - at);
        // A line that begins with a blank or a tab goes on with the field.
        if (end + 2 >= text.size() || (text.at(end + 2) != QLatin1Char(' ') && text.at(end + 2) != QLatin1Char('\t')))
            break;
        at = end + 2;
    }
    return Vb::Trim(value);
}

int EMailOutboxHeadersRepair(const QString& folder) {
    if (folder.isEmpty()) return 0;
    AtomicFile::RemoveLeftovers(folder);
    const QString prefix = QLatin1String(kOutboxPrefix);
    const QString headerPrefix = prefix + QLatin1String(kHeaderMark);
    const QDir dir(folder);
    int written = 0;
    for (const QString& name : dir.entryList({prefix + QStringLiteral("*") + QLatin1String(kMessageExtension)}, QDir::Files)) {
        // Another account's message is left to that account's listing.
        if (name.startsWith(headerPrefix) || !ownOutboxMessageName(name)) continue;
        const QString message = dir.filePath(name);
        const QString header = EMailHeaderFileName(message, 1);
        if (header == message || entryExists(header)) continue;
        loggedStep(QStringLiteral("mMail"), QStringLiteral("EMailOutboxHeadersRepair"), [&] {
            if (EMailOutboxHeaderWrite(message)) ++written;
        });
    }
    return written;
}

QString EMailHeaderFieldGet(const QString& name, const QString& text) {
    bool found = false;
    const QString value = fieldValue(name, text, true, &found);
    return found ? value : QStringLiteral(" ");
}

qint64 EMailHeaderSizeGet(const QString& text) {
    bool found = false;
    const QString value = fieldValue(QStringLiteral("Size: "), text, false, &found);
    return found ? static_cast<qint64>(Vb::Val(value)) : 0;
}

bool EMailHeaderHasAttachments(const QString& text) {
    bool found = false;
    const QString value = fieldValue(QStringLiteral("Content-Type: "), text, false, &found);
    return found && !value.contains(QLatin1String("text/pl"));
}

// ---------------------------------------------------------------- Marks and moves

bool EMailIsOnServer(const QString& headerFile) {
    return fileExists(headerFile) && fileSystem().GetFile(headerFile).Attributes() == MarkOnServer;
}

void EMailServerMarkSet(const QString& headerFile, int mark) { setAttributes(headerFile, mark); }

QStringList EMailMessageFiles(const QString& contentPath) {
    QStringList files{contentPath, EMailCompanionFileName(contentPath, kAttExtension),
                      EMailCompanionFileName(contentPath, kRtfExtension), EMailHeaderFileName(contentPath, 1)};
    files.removeDuplicates();
    return files;
}

QString EMailMessageMove(const QString& contentPath, const QString& folder) {
    QStringList present;
    QList<Entry> kinds;
    for (const QString& file : EMailMessageFiles(contentPath)) {
        // A file, or a link of that name (moved as it is).
        const Entry kind = entryKind(file);
        if (kind == Entry::File || kind == Entry::Link) {
            present << file;
            kinds << kind;
        }
    }
    if (present.isEmpty()) return QString();

    const auto taken = [&folder](const QString& name) { return entryKind(folder + name) != Entry::None; };
    QStringList names;
    for (const QString& file : present) names << UtilsMdl::PathGetFileName(file);
    if (std::any_of(names.cbegin(), names.cend(), taken)) {
        const auto alreadyExists = [&] {
            return RuntimeError(Err::FileAlreadyExists, QStringLiteral("File already exists: %1").arg(folder + names.first()));
        };
        if (!stampInName().match(names.first()).hasMatch()) throw alreadyExists();
        QDateTime when = stampTimeOfName(names.first());
        if (!when.isValid()) when = Now();
        QStringList renamed;
        for (int tries = 0; tries < 100000 && renamed.isEmpty(); ++tries) {
            when = when.addSecs(1);
            for (const QString& name : names) renamed << withStamp(name, EMailStamp(when));
            const bool distinct = QSet<QString>(renamed.cbegin(), renamed.cend()).size() == renamed.size();
            if (renamed.contains(QString()) || !distinct || std::any_of(renamed.cbegin(), renamed.cend(), taken))
                renamed.clear();
        }
        if (renamed.isEmpty()) throw alreadyExists();
        names = renamed;
    }
    // Every file is tried; the first that stays behind is reported. The
    // header file, which the listings read, moves last, and stays with a
    // message file that stayed: a kill between two moves leaves a message
    // that EMailSentMoveRepair mends, a failed move one listed where it is.
    const QString header = EMailHeaderFileName(contentPath, 1);
    QString stayed;
    for (qsizetype i = 0; i < present.size(); ++i) {
        if (stayed == contentPath && present.at(i) == header) break;
        if (!moveFile(present.at(i), folder + names.at(i), kinds.at(i)) && stayed.isEmpty()) stayed = present.at(i);
    }
    if (!stayed.isEmpty())
        throw RuntimeError(Err::PermissionDenied, QStringLiteral("Cannot move %1 into %2").arg(stayed, folder));
    return present.first() == contentPath ? folder + names.first() : QString();
}

bool EMailOutboxSentMarked(const QString& contentPath) {
    return fileExists(contentPath) && fileSystem().GetFile(contentPath).Attributes() == FileAttr::ReadOnly;
}

void EMailOutboxSentMarkSet(const QString& contentPath, bool sent) {
    setAttributes(contentPath, sent ? FileAttr::ReadOnly : FileAttr::Archive);
}

int EMailSentMoveRepair(const QString& outboxFolder, const QString& sentItemsFolder) {
    if (outboxFolder.isEmpty() || sentItemsFolder.isEmpty() || sameFolder(outboxFolder, sentItemsFolder)) return 0;
    const QString prefix = QLatin1String(kOutboxPrefix);
    const QString headerPrefix = prefix + QLatin1String(kHeaderMark);
    const QString extension = QLatin1String(kMessageExtension);
    const auto isMessage = [&](const QString& name) {
        return name.startsWith(prefix) && !name.startsWith(headerPrefix) && name.endsWith(extension);
    };
    const auto isHeader = [&](const QString& name) { return name.startsWith(headerPrefix) && name.endsWith(extension); };

    // Sent Items' message files that have no header file beside them.
    const QStringList sentNames = fileSystem().FolderFileNames(sentItemsFolder);
    const QSet<QString> sentPresent(sentNames.cbegin(), sentNames.cend());
    QStringList headerless;
    for (const QString& name : sentNames) {
        if (!isMessage(name)) continue;
        const QString header = EMailHeaderFileName(sentItemsFolder + name, 1);
        if (header != sentItemsFolder + name && !sentPresent.contains(UtilsMdl::PathGetFileName(header)))
            headerless << sentItemsFolder + name;
    }
    if (headerless.isEmpty()) return 0;

    int mended = 0;
    // The Outbox's header files whose message file is gone: each follows the
    // message in Sent Items whose header text it holds (its own name first:
    // a move that found the name taken gave the message a later stamp).
    const QStringList outboxNames = fileSystem().FolderFileNames(outboxFolder);
    const QSet<QString> outboxPresent(outboxNames.cbegin(), outboxNames.cend());
    QHash<QString, QByteArray> headerTexts;  // of the headerless messages, read when asked
    const auto headerTextOf = [&](const QString& message) -> const QByteArray& {
        auto it = headerTexts.find(message);
        if (it == headerTexts.end()) it = headerTexts.insert(message, prefixedText(EMailOutboxHeaderText(message)));
        return *it;
    };
    for (const QString& name : outboxNames) {
        if (!isHeader(name) || headerless.isEmpty()) continue;
        const QString header = outboxFolder + name;
        const QString content = EMailHeaderFileName(header, 2);
        if (content == header || outboxPresent.contains(UtilsMdl::PathGetFileName(content))) continue;
        QFile file(header);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = file.readAll();
        file.close();
        QStringList candidates = headerless;
        const qsizetype own = candidates.indexOf(sentItemsFolder + UtilsMdl::PathGetFileName(content));
        if (own > 0) candidates.move(own, 0);
        for (const QString& message : candidates) {
            if (headerTextOf(message) != text) continue;
            loggedStep(QStringLiteral("mMail"), QStringLiteral("EMailSentMoveRepair"), [&] {
                const QStringList from = EMailMessageFiles(content);
                const QStringList to = EMailMessageFiles(message);
                // The companions first, the header file last, as the move does.
                for (qsizetype i = 1; i < from.size() && i < to.size(); ++i) {
                    const Entry kind = entryKind(from.at(i));
                    if ((kind == Entry::File || kind == Entry::Link) && !moveFile(from.at(i), to.at(i), kind))
                        throw RuntimeError(Err::PermissionDenied,
                                           QStringLiteral("Cannot move %1 into %2").arg(from.at(i), sentItemsFolder));
                }
                ++mended;
            });
            headerless.removeOne(message);
            break;
        }
    }
    // A message file of the current account whose header is nowhere gets one
    // (another account's gets its own when that account lists its folders).
    for (const QString& message : headerless) {
        if (!ownOutboxMessageName(UtilsMdl::PathGetFileName(message))) continue;
        loggedStep(QStringLiteral("mMail"), QStringLiteral("EMailSentMoveRepair"), [&] {
            if (EMailOutboxHeaderWrite(message)) ++mended;
        });
    }
    return mended;
}

void EMailMessageDelete(const QString& contentPath, bool permanent) {
    QStringList present;
    for (const QString& file : EMailMessageFiles(contentPath))
        if (entryExists(file)) present << file;
    if (present.isEmpty()) return;

    if (permanent || sameFolder(folderPart(contentPath), DeletedFolder)) {
        for (const QString& file : present) deleteForGood(file);
        return;
    }

    EMailMessageMove(contentPath, DeletedFolder);
}

bool EMailMarkAsRead(const QString& contentPath) {
    const QString headerFile = EMailHeaderFileName(contentPath, 1);
    if (entryExists(contentPath) || !fileExists(headerFile)) return false;
    if (!QFile::copy(headerFile, contentPath))
        throw RuntimeError(Err::PermissionDenied, QStringLiteral("Cannot write %1").arg(contentPath));
    // The copy is a content file: it carries no mark.
    setAttributes(contentPath, FileAttr::Archive);
    return true;
}

bool EMailContentStored(const QString& contentPath) {
    if (contentPath.isEmpty()) return false;
    QFile file(contentPath);
    if (!QFileInfo(contentPath).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray start = file.read(2);
    return !(start.size() == 2 && start.at(0) == '\x08' && start.at(1) == '\x00');
}

QString EMailHtmlCopyWrite(const QString& contentPath, const QString& bodyText) {
    const QString htm = EMailCompanionFileName(contentPath, kHtmExtension);
    if (entryExists(htm)) return htm;
    // UTF-8 with a byte-order mark, so the browser reads every character;
    // written beside its name and renamed into place.
    loggedStep(QString(), QStringLiteral("EMailHtmlCopyWrite"), [&] {
        const int failure = AtomicFile::WriteWhole(htm, QByteArray("\xEF\xBB\xBF") + bodyText.toUtf8());
        if (failure != 0) throw RuntimeError(Err::PermissionDenied, AtomicFile::FailureText(htm, failure));
    });
    return htm;
}

// ---------------------------------------------------------------- Companions

void EMailCompanionFilesLoad(const QString& pFileName, RichTextBox& pBodyBox, ListView& pAttachmentList) {
    if (pFileName.isEmpty()) return;
    const auto step = [](auto&& statement) { loggedStep(QString(), QString(), statement); };
    const QString rtf = EMailCompanionFileName(pFileName, kRtfExtension);
    const QString att = EMailCompanionFileName(pFileName, kAttExtension);
    step([&] {
        if (fileExists(rtf)) {
            pBodyBox.LoadFile(rtf);
            pBodyBox.Refresh();
        }
    });
    step([&] { pAttachmentList.Clear(); });
    if (!fileExists(att)) return;
    QFile file(att);
    if (!file.open(QIODevice::ReadOnly)) {
        step([&] { throw RuntimeError(Err::PermissionDenied, QStringLiteral("Permission denied: %1").arg(att)); });
        return;
    }
    const QByteArray text = file.readAll();
    file.close();
    const QString forward = QStringLiteral("FORWARD");
    for (QByteArray bytes : text.split('\n')) {
        if (bytes.endsWith('\r')) bytes.chop(1);
        if (bytes.isEmpty()) continue;
        const QString line = textOfLine(bytes);
        const QString rowText = UtilsMdl::PathGetFileName(UtilsMdl::StringPieceGet(line, 1, kAttSeparator, forward));
        const QString date = UtilsMdl::StringPieceGet(line, 2, kAttSeparator, forward);
        const QString size = UtilsMdl::StringPieceGet(line, 3, kAttSeparator, forward);
        QString sub1, sub2, sub3 = UtilsMdl::StringPieceGet(line, 4, kAttSeparator, forward);
        step([&] {
            if (date.isEmpty()) return;
            const QDateTime when = EMailDateRead(date);
            if (!when.isValid()) throw RuntimeError(Err::TypeMismatch, QStringLiteral("Type mismatch"));
            sub1 = FormatDate(when, QStringLiteral("ddd, dd/MM/yyyy HH:mm"));
        });
        step([&] {
            if (Vb::Trim(size).isEmpty()) return;
            sub2 = FormatNumber(Vb::CDbl(size), QStringLiteral("#,###,###,##0"));
        });
        step([&] {
            if (!sub3.isEmpty()) return;
            if (rowText.size() < 3)
                throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
            const QString ext = rowText.right(3);
            sub3 = ext.left(1).toUpper() + ext.mid(1).toLower();
        });
        step([&] {
            ListItem row = pAttachmentList.Add(QString(), rowText, QStringLiteral("FILE"));
            row.SetSubItem(1, shown(sub1));
            row.SetSubItem(2, shown(sub2));
            row.SetSubItem(3, shown(sub3));
        });
    }
}

void EMailCompanionFilesSave(const QString& pFileName, RichTextBox& pBodyBox, ListView& pAttachmentList) {
    const QString base = EMailBaseName(pFileName);
    const int rows = pAttachmentList.Count();
    if (rows > 0) {
        QByteArray lines;
        QStringList copies;
        for (int i = 1; i <= rows; ++i) {
            PassOver([&] {
                const ListItem row = pAttachmentList.Item(i);
                const QString text = row.Text();
                if (text.isEmpty()) return;
                const QString name = SafeNames::SafeFileName(UtilsMdl::PathGetFileName(text), kAttSeparator);
                if (name.isEmpty()) return;
                const QString copy = SafeNames::SafeJoin(AttachmentsFolder, name);
                const QString source = (!UtilsMdl::PathGetFolder(text).isEmpty() && fileExists(text)) ? text : copy;
                const bool sourceExists = fileExists(source);

                QString size = QStringLiteral(" ");
                if (sourceExists) {
                    size = QString::number(QFileInfo(source).size());
                } else {
                    QString shown = row.SubItem(2);
                    shown.remove(QLatin1Char(','));
                    PassOver([&] {
                        if (!Vb::Trim(shown).isEmpty()) size = QString::number(Vb::CLng(shown));
                    });
                }
                QString date;
                PassOver([&] {
                    const QDateTime when = EMailDateRead(EMailDateNormalize(row.SubItem(1), false));
                    if (when.isValid()) date = FormatDate(when, QStringLiteral("dd/MM/yyyy HH:mm"));
                });
                QString type = row.SubItem(3);
                PassOver([&] {
                    if (sourceExists) type = fileSystem().GetFile(source).TypeText();
                });
                for (QChar& c : type)
                    if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');

                lines += (AttachmentsFolder + name + kAttSeparator + date + kAttSeparator + size + kAttSeparator + type +
                          kAttSeparator + kCrLf)
                             .toUtf8();
                copies << copy;
            });
        }
        const QString att = base + QLatin1String(kAttExtension);
        PassOver([&] {
            if (entryExists(att) && !QFileInfo(att).isSymLink()) setAttributes(att, FileAttr::Archive);
        });
        PassOver([&] {
            AtomicFile::WriteWhole(att, lines);
        });
        // The copies go once their lines are written.
        for (const QString& copy : copies)
            PassOver([&] {
                if (!copy.isEmpty() && entryExists(copy) && extractedByParser(copy)) deleteForGood(copy);
            });
    }
    PassOver([&] {
        if (pBodyBox.editor()->document()->isEmpty()) return;
        const QString rtf = base + QLatin1String(kRtfExtension);
        if (entryExists(rtf) && !QFileInfo(rtf).isSymLink()) setAttributes(rtf, FileAttr::Archive);
        // Saved beside the old file and renamed into place.
        pBodyBox.SaveFile(rtf);
    });
}

void EMailAttachmentsDelete(ListView& pAttachmentList) {
    for (int i = 1; i <= pAttachmentList.Count(); ++i) {
        const QString name = UtilsMdl::PathGetFileName(pAttachmentList.Item(i).Text());
        const QString copy = SafeNames::SafeJoin(AttachmentsFolder, name);
        if (entryExists(copy) && extractedByParser(copy)) deleteForGood(copy);
    }
}

bool EMailExtractMessageParts(MimeMessage& pMimeMessage, RichTextBox& pBodyBox, ListView& pAttachmentList) {
    const auto step = [](auto&& statement) {
        loggedStep(QStringLiteral("mMail"), QStringLiteral("EMailExtractMessageParts"), statement);
    };
    QString body;
    bool found = false;
    step([&] { pAttachmentList.Clear(); });
    pump();
    const MimeParts& parts = pMimeMessage.Parts();
    if (parts.Count() == 0) {
        const QString entry = pMimeMessage.ContentTypeList(1);
        if (Vb::Trim(entry).isEmpty() || pMimeMessage.ContentTypeList(QStringLiteral("text")) == QLatin1String("text/plain")) {
            body = pMimeMessage.ContentData();
        } else if (entry.startsWith(QLatin1String("name="))) {
            // A message that is one file: the entry is name="file".
            step([&] {
                QString name = Vb::Mid(entry, 7);
                name = Vb::Left(name, name.size() - 1);
                found = true;
                const QString path = SafeNames::SafeJoin(AttachmentsFolder, name);
                if (fileExists(path)) attachmentRowAdd(pAttachmentList, path);
            });
        }
        if (body.isEmpty()) body = pMimeMessage.ContentData();
    } else {
        for (const MimePart& part : parts) {
            step([&] {
                if (!part.ContentData().isEmpty()) body += part.ContentData() + kCrLf;
            });
            step([&] {
                if (!part.ContentFile().isEmpty() && fileExists(part.ContentFile())) {
                    attachmentRowAdd(pAttachmentList, part.ContentFile());
                    found = true;
                }
            });
        }
        if (body.isEmpty()) body = pMimeMessage.ContentData();
    }
    step([&] {
        if (body.startsWith(QLatin1String("{\\rtf")))
            pBodyBox.SetTextRTF(body.toLatin1());
        else
            pBodyBox.SetText(body);
    });
    // A message of more parts, or deeper nesting, than a load takes says so
    // under its text.
    if (pMimeMessage.PartsCut())
        step([&] {
            const int left = pMimeMessage.PartsLeftOut();
            pBodyBox.editor()->append(
                left > 0 ? QStringLiteral("[%1 more parts of this message were not shown.]").arg(left)
                         : QStringLiteral("[Parts nested too deep in this message were not shown.]"));
        });
    pump();
    return found;
}

}  // namespace mMail
