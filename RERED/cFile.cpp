#include "cFile.h"

#include "RuntimeError.h"

#include <cmath>

namespace {

constexpr int ErrSubscript = 9;
constexpr int ErrKeyInUse = 457;

bool IsText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

}  // namespace

// ---- cFileCollection ------------------------------------------------------------

void cFileCollection::Add(Ptr item, const QString& key, int after) {
    // One look-up of the key: its slot is made here and taken back when the
    // position is refused.
    const qsizetype before = m_byKey.size();
    Ptr& slot = m_byKey[key];
    if (m_byKey.size() == before)
        throw RuntimeError(ErrKeyInUse, QStringLiteral("This key is already associated with an element of this collection"));
    if (after < 0 || after > Count()) {
        m_byKey.remove(key);
        throw RuntimeError(ErrSubscript, QStringLiteral("Subscript out of range"));
    }
    m_items.insert(m_items.begin() + after, item);
    slot = std::move(item);
}

void cFileCollection::Reserve(int n) {
    if (n <= 0) return;
    m_items.reserve(static_cast<size_t>(n));
    m_byKey.reserve(n);
}

cFileCollection::Ptr cFileCollection::Find(const QVariant& index) const {
    if (!index.isValid() || index.isNull()) return nullptr;
    if (IsText(index)) return m_byKey.value(index.toString());
    bool ok = false;
    const double d = index.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return nullptr;
    const double p = std::nearbyint(d);
    if (p < 1 || p > Count()) return nullptr;
    return m_items[static_cast<size_t>(p) - 1];
}

// ---- cFile ----------------------------------------------------------------------

std::shared_ptr<cFile> cFile::Add(const QString& pName, std::int32_t pType, QString& pKey, std::int32_t& pIndex) {
    auto entry = std::make_shared<cFile>();
    entry->Name = pName;
    entry->FileType = pType;
    entry->Parent = weak_from_this();
    if (pKey.isEmpty()) pKey = Key + QLatin1Char('/') + pName;
    entry->Key = pKey;
    if (pIndex == 0) pIndex = SubFiles.Count() + 1;
    entry->Index = pIndex;
    if (pIndex < 1 || pIndex > SubFiles.Count() + 1)
        throw RuntimeError(ErrSubscript, QStringLiteral("Subscript out of range"));
    SubFiles.Add(entry, pKey, pIndex - 1);  // after the child before position pIndex
    return entry;
}

std::shared_ptr<cFile> cFile::Item(const QVariant& pIndex) {
    if (SubFiles.Count() == 0) return nullptr;
    if (auto child = SubFiles.Find(pIndex)) return child;
    if (!IsText(pIndex)) return nullptr;

    // A path below this entry: walk it one "/"-separated key at a time.
    QString path = pIndex.toString();
    if (!path.endsWith(SEPERATOR)) path += SEPERATOR;
    const qsizetype own = path.indexOf(Key);  // 0-based; -1 when absent
    if (own < 0) return nullptr;
    // 0-based position of the first character after this entry's key; the
    // next separator is searched after it.
    qsizetype pos = own + Key.size();
    std::shared_ptr<cFile> current = shared_from_this();
    while (pos < path.size() - 1) {
        const qsizetype next = path.indexOf(QLatin1Char('/'), pos + 1);
        if (next < 0) break;
        auto child = current->SubFiles.Find(QVariant(path.left(next)));
        if (!child) break;
        current = std::move(child);
        pos = next;
    }
    return current;
}

std::shared_ptr<cFile> cFile::Find(const QString& pKey) {
    if (Key == pKey) return shared_from_this();
    // Every folder holds its children under their keys: one lookup per
    // folder, walked without recursion so a deep tree cannot exhaust the stack.
    std::vector<cFile*> folders{this};
    while (!folders.empty()) {
        cFile* folder = folders.back();
        folders.pop_back();
        if (auto child = folder->SubFiles.Find(QVariant(pKey))) return child;
        for (const auto& child : folder->SubFiles.Items())
            if (child->SubFiles.Count() > 0) folders.push_back(child.get());
    }
    return nullptr;
}
