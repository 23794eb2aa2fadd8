#pragma once

// Text procedures shared by the program's utility module and the control
// libraries' own modules.

#include "Export.h"

#include <QString>

namespace TextUtils {

// The characters of the text, last first.
ORV_PLATFORM_API QString StringReverse(const QString& text);

}  // namespace TextUtils
