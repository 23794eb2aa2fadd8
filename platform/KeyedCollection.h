#pragma once

// An ordered collection whose members can also be reached by a text key
// (letter case ignored), as the old Collection object: positions count from 1;
// a missing key raises 5, a position out of range 9, a key used twice 457.

#include "RuntimeError.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

template <class T>
class KeyedCollection {
public:
    using Ptr = std::shared_ptr<T>;

    // Adds item under key (an empty key: no key), before position before
    // (0: at the end).
    void Add(Ptr item, const QString& key = QString(), int before = 0) {
        if (!key.isEmpty() && findKey(key) >= 0)
            throw RuntimeError(Err::KeyAlreadyAssociated, QStringLiteral("This key is already associated with an element of this collection"));
        if (before < 0 || before > Count()) throw RuntimeError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        Entry e{std::move(item), key};
        if (before == 0)
            m_items.push_back(std::move(e));
        else
            m_items.insert(m_items.begin() + (before - 1), std::move(e));
    }

    // By position (a number) or key (a text).
    Ptr Item(const QVariant& index) const { return m_items[static_cast<size_t>(positionOf(index) - 1)].item; }

    // The same without raising: nullptr when absent.
    Ptr Find(const QVariant& index) const {
        const int p = tryPositionOf(index);
        return p > 0 ? m_items[static_cast<size_t>(p - 1)].item : nullptr;
    }

    Ptr Remove(const QVariant& index) {
        const int p = positionOf(index);
        Ptr item = m_items[static_cast<size_t>(p - 1)].item;
        m_items.erase(m_items.begin() + (p - 1));
        return item;
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }

    // Members in order (for iteration).
    std::vector<Ptr> Items() const {
        std::vector<Ptr> out;
        out.reserve(m_items.size());
        for (const auto& e : m_items) out.push_back(e.item);
        return out;
    }

private:
    struct Entry {
        Ptr item;
        QString key;
    };

    int findKey(const QString& key) const {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (!m_items[i].key.isEmpty() && m_items[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i) + 1;
        return -1;
    }

    static bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

    int tryPositionOf(const QVariant& index) const {
        if (!index.isValid() || index.isNull()) return -1;
        if (isText(index)) return findKey(index.toString());
        bool ok = false;
        const double d = index.toDouble(&ok);
        if (!ok) return -1;
        const long long p = static_cast<long long>(d);
        return (p >= 1 && p <= Count()) ? static_cast<int>(p) : -1;
    }

    int positionOf(const QVariant& index) const {
        const int p = tryPositionOf(index);
        if (p > 0) return p;
        if (isText(index)) throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
        throw RuntimeError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    }

    std::vector<Entry> m_items;
};
