/*
 * Text and conversion functions with Visual Basic's conventions: positions count from 1, True is
 * -1 and failures are raised as RuntimeError. The strict conversions share one path, from variant
 * to double and then, for whole types, through rounding and a range check. Val stands apart: it
 * reads the number a text starts with and gives 0 where there is none.
 */
#include "Vb.h"

#include "RuntimeError.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace Vb {

// Strips the plain space character and nothing else; tabs and line breaks stay, unlike with
// QString::trimmed.
QString LTrim(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
    return s.mid(i);
}

QString RTrim(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

QString Trim(const QString& s) { return LTrim(RTrim(s)); }

// The guard is needed because QString::left returns the whole string for a negative count.
QString Left(const QString& s, qsizetype n) { return n <= 0 ? QString() : s.left(n); }

QString Right(const QString& s, qsizetype n) { return n <= 0 ? QString() : s.right(n); }

QString Mid(const QString& s, qsizetype start, qsizetype length) {
    if (start < 1) throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    if (start > s.size()) return QString();
    // A negative length means the rest of the text. Mid of "abcdef" from 3 for 2 characters starts
    // at offset 2 and gives "cd".
    return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

qsizetype InStr(qsizetype start, const QString& s, const QString& find, Qt::CaseSensitivity cs) {
    if (start < 1) throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    // Comes before the test for an empty search text, so searching for nothing in an empty text
    // gives 0, not the start position.
    if (start > s.size()) return 0;
    if (find.isEmpty()) return start;
    // Converts to a 0-based offset and back: "b" in "abcabc" from position 3 is searched from
    // offset 2, found at 4 and reported as 5.
    const qsizetype p = s.indexOf(find, start - 1, cs);
    return p < 0 ? 0 : p + 1;
}

// Takes the sign, digits and one decimal point after leading spaces and stops at the first other
// character: "-3.5kg" gives -3.5 and "1e3" gives 1, as exponents are not read. The limit of 128
// keeps out digits of other scripts, which isDigit accepts.
double Val(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s.at(i) == QLatin1Char(' ')) ++i;
    const qsizetype begin = i;
    if (i < n && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) ++i;
    const qsizetype digitsFrom = i;
    while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 128) ++i;
    const bool fraction = i < n && s.at(i) == QLatin1Char('.');
    if (fraction) {
        ++i;
        while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 128) ++i;
    }
    // No digit was found: the text is empty, a lone sign or a lone point, perhaps signed.
    if (i == digitsFrom || (i == digitsFrom + 1 && s.at(digitsFrom) == QLatin1Char('.'))) return 0.0;
    // A whole number of up to 15 digits is exact in a double: read directly.
    if (!fraction && i - digitsFrom <= 15) {
        qint64 whole = 0;
        for (qsizetype d = digitsFrom; d < i; ++d) whole = whole * 10 + (s.at(d).unicode() - u'0');
        const double v = static_cast<double>(whole);
        return digitsFrom > begin && s.at(begin) == QLatin1Char('-') ? -v : v;
    }
    bool ok = false;
    const double v = s.mid(begin, i - begin).toDouble(&ok);
    return ok ? v : 0.0;
}

namespace {

[[noreturn]] void typeMismatch() { throw RuntimeError(Err::TypeMismatch, QStringLiteral("Type mismatch")); }
[[noreturn]] void overflow() { throw RuntimeError(Err::Overflow, QStringLiteral("Overflow")); }

void rejectNull(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        throw RuntimeError(Err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
}

// A text that is wholly a number (blanks around it allowed).
double numberFromText(const QString& text) {
    const QString t = Trim(text);
    if (t.isEmpty()) typeMismatch();
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    // The finiteness test turns away texts that parse as infinity or not-a-number.
    if (!ok || !std::isfinite(d)) typeMismatch();
    return d;
}

// The conversions to Boolean, whole numbers and Double all start here. Null is refused first,
// since QVariant would quietly convert it to 0. The words True and False are accepted in any
// letter case.
double toNumber(const QVariant& v) {
    rejectNull(v);
    switch (v.typeId()) {
        case QMetaType::Bool: return v.toBool() ? -1.0 : 0.0;
        case QMetaType::QString: {
            const QString t = Trim(v.toString());
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return -1.0;
            if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0.0;
            return numberFromText(t);
        }
        case QMetaType::QByteArray: return numberFromText(QString::fromLatin1(v.toByteArray()));
        default: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok || !std::isfinite(d)) typeMismatch();
            return d;
        }
    }
}

template <class T>
T toWhole(const QVariant& v) {
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The range is checked after
    // rounding, so for 16 bits 32767.4 fits and 32767.5 overflows. The check must precede the
    // cast, which is undefined for a value out of range.
    const double rounded = std::nearbyint(toNumber(v));  // default rounding: half to even
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max()))
        overflow();
    return static_cast<T>(rounded);
}

}  // namespace

bool CBool(const QVariant& v) { return toNumber(v) != 0.0; }
std::uint8_t CByte(const QVariant& v) { return toWhole<std::uint8_t>(v); }
std::int16_t CInt(const QVariant& v) { return toWhole<std::int16_t>(v); }
std::int32_t CLng(const QVariant& v) { return toWhole<std::int32_t>(v); }
double CDbl(const QVariant& v) { return toNumber(v); }

QString CStrNullEmpty(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads "0.3", and 3.0 reads
    // "3".
    if (v.typeId() == QMetaType::Double) return QLocale::c().toString(v.toDouble(), 'g', 15);
    return v.toString();
}

}  // namespace Vb
