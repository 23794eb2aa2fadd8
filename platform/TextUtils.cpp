#include "TextUtils.h"

#include <algorithm>

namespace TextUtils {

QString StringReverse(const QString& text) {
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace TextUtils
