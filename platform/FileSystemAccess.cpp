/*
 * Answers file and folder questions from the file system itself and keeps a process-wide record of
 * extracted files. A wildcard search splits its pattern into folder and name, lists the folder
 * through FolderFileNameViews and tests each name with NameMatches. NoteExtractedFile adds to the
 * record, and FolderAction uses it to decide which files it may delete.
 */
#include "FileSystemAccess.h"

#include "RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

// Holds the paths as they were given, in the order noted. This list and the set below have to
// change together, as they do in NoteExtractedFile and FolderAction.
QStringList g_extracted;
// The same files by their cleaned paths, to answer "was it written by the
// parser" at once for messages of thousands of parts.
QSet<QString> g_extractedClean;

[[noreturn]] void fileNotFound(const QString& path) {
    throw RuntimeError(Err::FileNotFound, QStringLiteral("File not found: %1").arg(path));
}

// The canonical path is empty for a file that does not exist; the cleaned absolute path stands in,
// so a vanished file can still be matched to its folder.
QString canonicalOrClean(const QString& path) {
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

}  // namespace

FileEntry::FileEntry(QString path) : m_path(std::move(path)) {}

int FileEntry::Attributes() const {
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0) fileNotFound(m_path);
    // Only the owner's write bit counts: mode 0644 gives Archive and 0444 gives ReadOnly, whoever
    // is asking.
    return (st.st_mode & S_IWUSR) ? FileAttr::Archive : FileAttr::ReadOnly;
}

void FileEntry::SetAttributes(int attributes) {
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) fileNotFound(m_path);
    // The mask drops the file type and keeps the permission and special bits. Setting ReadOnly
    // turns 0664 into 0444; clearing it gives 0644, as group and other write access is not
    // restored. Other attribute bits are ignored.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FileAttr::ReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (::chmod(native.constData(), mode) != 0)
        throw RuntimeError(Err::PermissionDenied, QStringLiteral("Permission denied: %1").arg(m_path));
}

QDateTime FileEntry::DateModified() const {
    const QFileInfo fi(m_path);
    if (!fi.exists()) fileNotFound(m_path);
    return fi.lastModified();
}

qint64 FileEntry::Size() const {
    const QFileInfo fi(m_path);
    if (!fi.exists()) fileNotFound(m_path);
    return fi.size();
}

QString FileEntry::TypeText() const {
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(m_path);
    QString text = type.comment();
    if (text.isEmpty()) text = type.name();
    if (!text.isEmpty()) text[0] = text.at(0).toUpper();
    return text;
}

QString FileEntry::Name() const { return QFileInfo(m_path).fileName(); }

// Positions count from 1, so 0 is out of range and position 1 is m_items[0].
const FileEntry& FileCollection::Item(int position) const {
    if (position < 1 || position > Count())
        throw RuntimeError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return m_items[static_cast<size_t>(position - 1)];
}

void FileCollection::Remove(const QString& key) {
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const FileEntry& e) { return e.Path() == key; });
    if (it == m_items.end()) throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    m_items.erase(it);
}

// The three arguments are not used. Only recorded files lying directly in this folder are deleted;
// files in sub-folders, files never recorded and the folder itself stay.
void FolderEntry::FolderAction(const QString&, bool, bool) {
    const QString folder = canonicalOrClean(m_path);
    QStringList kept;
    for (const QString& file : FileSystemAccess::ExtractedFiles()) {
        const QString real = canonicalOrClean(file);
        if (QFileInfo(real).absolutePath() != folder) {
            kept << file;
            continue;
        }
        // From here the file leaves the record, even if it was already gone from the disk.
        const QFileInfo fi(real);
        if (fi.isFile() && !fi.isSymLink()) {
            QFile::setPermissions(real, QFile::permissions(real) | QFileDevice::WriteOwner);
            QFile::remove(real);
        }
    }
    g_extracted = kept;
    g_extractedClean.clear();
    for (const QString& file : std::as_const(g_extracted)) g_extractedClean.insert(QDir::cleanPath(file));
}

FileEntry FileSystemAccess::GetFile(const QString& path) const {
    // A folder is refused here too, as "File not found".
    if (!QFileInfo(path).isFile()) fileNotFound(path);
    return FileEntry(path);
}

FileCollection FileSystemAccess::FilesMatching(const QString& pattern) const {
    // "/tmp/a*.txt" splits into folder "/tmp" and name pattern "a*.txt"; "/x*" searches "/" and
    // "*.txt" searches ".". Wildcards work in the last part only.
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : pattern.left(slash));
    const QStringView namePattern = QStringView(pattern).mid(slash + 1);
    FileCollection result;
    // Results keep the pattern's own prefix, so a pattern without a slash gives bare names
    // relative to the current directory.
    const QString prefix = slash < 0 ? QString() : pattern.left(slash + 1);
    for (const QString& name : FolderFileNames(folder))
        if (NameMatches(namePattern, name)) result.Add(FileEntry(prefix + name));
    return result;
}

NativeFileName::NativeFileName(QStringView name) {
    // ASCII without a zero (which ends the name for the system) is written as it is.
    const bool shortAscii = name.size() < qsizetype(sizeof m_short) && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
                                return c.unicode() >= 1 && c.unicode() < 0x80;
                            });
    if (!shortAscii) {
        m_long = QFile::encodeName(name.toString());
        return;
    }
    char* out = m_short;
    for (const QChar c : name) *out++ = static_cast<char>(c.unicode());
    *out = '\0';
}

QStringList FileSystemAccess::FolderFileNames(const QString& folder) const {
    const FolderNames all = FolderFileNameViews(folder);
    QStringList names;
    names.reserve(static_cast<qsizetype>(all.names.size()));
    // The views point into the text held by all, so the names are copied before it goes away.
    for (const QStringView name : all.names) names << name.toString();
    return names;
}

FolderNames FileSystemAccess::FolderFileNameViews(const QString& folder) const {
    FolderNames result;
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    // A folder that cannot be opened gives an empty result, just as an empty one does.
    if (!dir) return result;
    const int dirFd = ::dirfd(dir);
    // The names go end to end into one buffer (each with its terminating
    // zero), then into one text in order.
    std::string buffer;
    std::vector<size_t> starts;
    bool ascii = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            // A link counts as what it points to; a broken one as a file.
            isFolder = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder) continue;
        // Offsets are kept rather than pointers, because the buffer may move as it grows.
        starts.push_back(buffer.size());
        buffer.append(name, std::strlen(name) + 1);
        for (const char* c = name; *c && ascii; ++c) ascii = static_cast<unsigned char>(*c) < 0x80;
    }
    ::closedir(dir);
    const char* base = buffer.data();
    std::vector<qsizetype> at;  // where each name starts in the text
    at.reserve(starts.size() + 1);
    if (ascii) {
        // ASCII names sort as their bytes do.
        std::sort(starts.begin(), starts.end(), [base](size_t a, size_t b) { return std::strcmp(base + a, base + b) < 0; });
        // Each name loses its closing zero. Files "b" and "a" fill 4 bytes with 2 starts, so the
        // text is the 2 characters "ab" and at becomes 0, 1, 2.
        result.text.resize(static_cast<qsizetype>(buffer.size() - starts.size()));
        char16_t* out = reinterpret_cast<char16_t*>(result.text.data());
        qsizetype length = 0;
        for (const size_t start : starts) {
            at.push_back(length);
            for (const char* c = base + start; *c; ++c) out[length++] = static_cast<unsigned char>(*c);
        }
        // The extra last entry marks where the final name ends; a folder without files has this
        // entry alone and yields no names.
        at.push_back(length);
    } else {
        // Any other name sorts as text.
        QStringList decoded;
        decoded.reserve(static_cast<qsizetype>(starts.size()));
        for (const size_t start : starts) decoded << QFile::decodeName(base + start);
        std::sort(decoded.begin(), decoded.end());
        for (const QString& name : std::as_const(decoded)) {
            at.push_back(result.text.size());
            result.text += name;
        }
        at.push_back(result.text.size());
    }
    result.names.reserve(starts.size());
    // The views are made only once the text is complete, since appending could move its
    // characters.
    const QChar* text = result.text.constData();
    for (size_t i = 0; i + 1 < at.size(); ++i) result.names.emplace_back(text + at[i], at[i + 1] - at[i]);
    return result;
}

// The whole name has to match, and letter case counts. For "a*b" against "acbb" the star first
// takes nothing, then "c", then "cb", as resume goes from 1 to 2 to 3; the last "b" then ends
// both.
bool FileSystemAccess::NameMatches(QStringView namePattern, QStringView name) {
    // Greedy match with one back-track point: the last "*" seen.
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < namePattern.size() && namePattern[p] == QLatin1Char('*')) {
            // The star at first stands for no characters; each later mismatch returns here and
            // lets it take one more.
            star = p++;
            resume = n;
        } else if (p < namePattern.size() && (namePattern[p] == QLatin1Char('?') || namePattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < namePattern.size() && namePattern[p] == QLatin1Char('*')) ++p;
    // Stars left at the end match nothing, so "a*" accepts "a". An empty pattern accepts only an
    // empty name.
    return p == namePattern.size();
}

// The path is not checked here; a folder that does not exist still gives an entry.
FolderEntry FileSystemAccess::GetFolder(const QString& path) const { return FolderEntry(path); }

void FileSystemAccess::NoteExtractedFile(const QString& path) {
    // "/tmp/a//b" and "/tmp/a/b" clean to the same path and are recorded once. Cleaning does not
    // make a path absolute, so a relative spelling counts as a different file.
    if (g_extractedClean.contains(QDir::cleanPath(path))) return;
    g_extracted << path;
    g_extractedClean.insert(QDir::cleanPath(path));
}

bool FileSystemAccess::IsExtractedFile(const QString& path) { return g_extractedClean.contains(QDir::cleanPath(path)); }

QStringList FileSystemAccess::ExtractedFiles() { return g_extracted; }
