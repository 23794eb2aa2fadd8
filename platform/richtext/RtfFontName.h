#pragma once

// A font name as the font table can hold it: no ";" (it ends the name), no
// control characters and no object mark (U+FFFC, which the writer leaves
// out). Blanks are part of the name, at its ends too: the one blank that ends
// the control word before the name is not.

#include <QString>

namespace Rtf {

inline QString FontTableName(const QString& name) {
    QString n;
    n.reserve(name.size());
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c != QLatin1Char(';') && c.unicode() != 0xFFFC) n.append(c);
    return n;
}

}  // namespace Rtf
