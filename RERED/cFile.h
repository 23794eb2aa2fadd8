#pragma once

// One entry of the remote folder tree that the main window builds from FTP
// listings: a file or a folder with the columns of its listing line, its
// children and a reference back to its parent.
//
// Entries are shared: create the root with std::make_shared<cFile>() and let
// Add make every other entry. A parent owns its children (SubFiles); a child
// refers to its parent weakly, so it never keeps a released tree alive.
//
// Keys are full remote paths and compare with letter case: FTP servers keep
// "README" and "readme" apart, and so does the tree.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

class cFile;

// The children of an entry, in order, each reachable by its key (letter case
// counts) or its position counted from 1.
class cFileCollection {
public:
    using Ptr = std::shared_ptr<cFile>;

    // Puts item under key after the member at position after (0: first).
    // Raises 457 for a key already present and 9 for a position out of range.
    void Add(Ptr item, const QString& key, int after);
    // Makes room for n members in all, so adding a long listing grows nothing.
    void Reserve(int n);
    // By key (a text) or position (a number); nullptr when there is none.
    Ptr Find(const QVariant& index) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    const std::vector<Ptr>& Items() const { return m_items; }

private:
    std::vector<Ptr> m_items;
    QHash<QString, Ptr> m_byKey;
};

class cFile : public std::enable_shared_from_this<cFile> {
public:
    cFile() = default;
    cFile(const cFile&) = delete;
    cFile& operator=(const cFile&) = delete;

    QString Name;
    QDateTime DateModified;
    qint64 Size = 0;
    QString Permissions;
    QString Key;               // the full remote path
    std::int32_t Index = 0;    // position among the parent's children
    std::int32_t FileType = 0; // 1 file, 2 folder
    QString Group;
    QString Owner;
    QString Tag;               // "NO" until the folder's content was listed, then "YES"
    std::weak_ptr<cFile> Parent;  // empty for the root
    QString SEPERATOR = QStringLiteral("/");
    cFileCollection SubFiles;

    // Makes a child named pName of type pType under the key pKey at position
    // pIndex. An empty pKey becomes Key & "/" & pName and a pIndex of 0 the
    // number of children + 1; both are written back. Raises 457 for a key
    // already present and 9 for a position beyond the number of children + 1.
    std::shared_ptr<cFile> Add(const QString& pName, std::int32_t pType, QString& pKey, std::int32_t& pIndex);

    // The child stored under pIndex (a key, or a position counted from 1);
    // otherwise, for a text, the entry reached by walking the path pIndex
    // down from this entry, one "/"-separated step at a time (this entry when
    // the first step finds nothing); otherwise nullptr.
    std::shared_ptr<cFile> Item(const QVariant& pIndex);

    // The entry of this subtree (this entry included) whose Key is exactly
    // pKey; nullptr when there is none. Unlike Item, never an ancestor of
    // the entry asked for.
    std::shared_ptr<cFile> Find(const QString& pKey);
};
