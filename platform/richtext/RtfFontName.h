#pragma once

// A font name as the font table can hold it: no ";" (it ends the name), no
// control characters, no blanks around it.

#include <QString>

namespace Rtf {

inline QString FontTableName(const QString& name) {
    QString n;
    n.reserve(name.size());
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c != QLatin1Char(';')) n.append(c);
    return n.trimmed();
}

}  // namespace Rtf
