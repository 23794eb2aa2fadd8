#pragma once

// The host's property bag: named values the host keeps for the control when
// its form is saved, and hands back when the form is loaded. A host keeps the
// values wherever it likes by overriding the two calls; the default keeps them
// in memory.

#include "VantorExport.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

class VANTOR_API VantorPropertyBag {
public:
    VantorPropertyBag() = default;
    explicit VantorPropertyBag(QVariantMap values) : m_values(std::move(values)) {}
    virtual ~VantorPropertyBag();

    // The stored value of a key; an invalid QVariant when the key is absent.
    virtual QVariant ReadProperty(const QString& name) const;
    virtual void WriteProperty(const QString& name, const QVariant& value);

    const QVariantMap& values() const { return m_values; }

private:
    QVariantMap m_values;
};
