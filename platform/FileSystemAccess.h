#pragma once

// The file-system component: file entries with attribute bits, date, size and
// type text; files matching a wildcard; and the attachments folder clean-up.

#include "Export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace FileAttr {
constexpr int ReadOnly = 1;
constexpr int Archive = 32;
}  // namespace FileAttr

// A file name in the form the system calls take. A short all-ASCII name
// (the usual case) is written into the object itself, with no allocation.
class ORV_PLATFORM_API NativeFileName {
public:
    explicit NativeFileName(QStringView name);
    NativeFileName(const NativeFileName&) = delete;
    NativeFileName& operator=(const NativeFileName&) = delete;
    const char* get() const { return m_long.isNull() ? m_short : m_long.constData(); }

private:
    char m_short[256];
    QByteArray m_long;
};

// The names of a folder as FolderFileNames gives them, held as views of one
// text that owns them all (a large folder costs no allocation per name).
// Moving it keeps the views; they live as long as the text.
struct ORV_PLATFORM_API FolderNames {
    FolderNames() = default;
    FolderNames(FolderNames&&) = default;
    FolderNames& operator=(FolderNames&&) = default;
    FolderNames(const FolderNames&) = delete;
    FolderNames& operator=(const FolderNames&) = delete;
    QString text;
    std::vector<QStringView> names;
};

class ORV_PLATFORM_API FileEntry {
public:
    explicit FileEntry(QString path);

    // 1 when the owner's write bit is cleared, else 32 (read from the mode
    // bits, not from access rights, so it reads the same for every user).
    int Attributes() const;
    // 1 clears the write bits; any value without bit 1 gives the owner write
    // access again. Raises RuntimeError when the file cannot be changed.
    void SetAttributes(int attributes);
    QDateTime DateModified() const;
    qint64 Size() const;
    QString TypeText() const;
    QString Name() const;
    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

// Files in folder order, each keyed by its path; Item counts from 1.
class ORV_PLATFORM_API FileCollection {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    const FileEntry& Item(int position) const;  // 1-based; raises when out of range
    void Remove(const QString& key);            // by Path; raises when absent
    void Add(FileEntry entry) { m_items.push_back(std::move(entry)); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<FileEntry> m_items;
};

class ORV_PLATFORM_API FolderEntry {
public:
    explicit FolderEntry(QString path) : m_path(std::move(path)) {}
    const QString& Path() const { return m_path; }
    // Called at unload on the attachments folder: removes the attachment files
    // that this program extracted there during this run, and no other file.
    void FolderAction(const QString& text, bool flag1, bool flag2);

private:
    QString m_path;
};

class ORV_PLATFORM_API FileSystemAccess {
public:
    // Raises RuntimeError 53 when the file does not exist.
    FileEntry GetFile(const QString& path) const;
    // A folder and a file-name pattern ("*" and "?" in the name only), matched
    // with case; the collection is sorted by name.
    FileCollection FilesMatching(const QString& pattern) const;
    // The names of every entry of a folder that is not a folder, from one
    // read of the folder, sorted. The kind comes from the directory entry;
    // only a link or an entry of unknown kind is looked at further.
    QStringList FolderFileNames(const QString& folder) const;
    FolderNames FolderFileNameViews(const QString& folder) const;
    // True when the name matches the wildcard pattern ("*" any run, "?" one
    // character, everything else itself, with case).
    static bool NameMatches(QStringView namePattern, QStringView name);
    FolderEntry GetFolder(const QString& path) const;

    // The MIME parser notes every attachment file it writes, so that the
    // folder clean-up removes only those.
    static void NoteExtractedFile(const QString& path);
    static QStringList ExtractedFiles();
    // True when path, cleaned, names a file the parser noted.
    static bool IsExtractedFile(const QString& path);
};
