/*
 * Backs the default bag with an in-memory map; writing a name again replaces its value.
 */
#include "VantorPropertyBag.h"

VantorPropertyBag::~VantorPropertyBag() = default;

QVariant VantorPropertyBag::ReadProperty(const QString& name) const { return m_values.value(name); }

void VantorPropertyBag::WriteProperty(const QString& name, const QVariant& value) { m_values.insert(name, value); }
