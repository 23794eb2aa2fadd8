#pragma once

// Text and number rules the program was written against: 1-based positions,
// blank-only trimming, the leading number of a text, and whole-number
// conversions that round halves to even and fail out of range.

#include "Export.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace Vb {

// Blanks (U+0020) only; CR, LF and TAB stay.
ORV_PLATFORM_API QString Trim(const QString& s);
ORV_PLATFORM_API QString LTrim(const QString& s);
ORV_PLATFORM_API QString RTrim(const QString& s);

// 1-based text helpers.
ORV_PLATFORM_API QString Left(const QString& s, qsizetype n);
ORV_PLATFORM_API QString Right(const QString& s, qsizetype n);
// Characters from position start (1-based); length < 0 means to the end.
ORV_PLATFORM_API QString Mid(const QString& s, qsizetype start, qsizetype length = -1);
// Position (1-based) of find in s at or after start, 0 when absent. An empty
// find gives start when start is within the text.
ORV_PLATFORM_API qsizetype InStr(qsizetype start, const QString& s, const QString& find,
                                 Qt::CaseSensitivity cs = Qt::CaseSensitive);
inline qsizetype InStr(const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    return InStr(1, s, find, cs);
}

// The number at the start of a text: leading blanks skipped, an optional sign,
// digits and an optional fraction; 0 when the text starts with no number.
ORV_PLATFORM_API double Val(QStringView s);

// Conversions of a stored or typed value. Each raises RuntimeError:
// 94 for Null, 13 for a value that is no number, 6 outside the type's range.
// Fractions round to the nearest whole number, halves to the even one.
ORV_PLATFORM_API bool CBool(const QVariant& v);
ORV_PLATFORM_API std::uint8_t CByte(const QVariant& v);
ORV_PLATFORM_API std::int16_t CInt(const QVariant& v);
ORV_PLATFORM_API std::int32_t CLng(const QVariant& v);
ORV_PLATFORM_API double CDbl(const QVariant& v);
// A value joined to an empty text: Null reads as "".
ORV_PLATFORM_API QString CStrNullEmpty(const QVariant& v);

}  // namespace Vb
