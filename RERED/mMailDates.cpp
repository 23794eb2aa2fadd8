/*
 * Turns date texts of mail into QDateTime values and into one shown form.
 * EMailDateNormalizeChecked tries a strict reader of the usual Date header first, then falls back
 * on cutting weekday and zone, turning the month name into a number and matching a pattern.
 * EMailDateNormalize takes that longer way directly, and list dates have a digit-by-digit reader
 * of their own. A zone is dropped, not applied, so the hour shown is the hour written. Apart from
 * constant tables, the functions share no state.
 */
#include "mMailDates.h"

#include "Runtime.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"
#include "Vb.h"

#include <QRegularExpression>

namespace mMail {

namespace {

// Runs one step; a failing step is logged and skipped.
template <class F>
void loggedStep(F&& statement) {
    // A step that throws before its assignment leaves the caller's text as it was, so the next
    // step goes on from the earlier value.
    try {
        statement();
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QString(), QString(), true);
    }
}

// The usual Date header, "[Ddd, ]d Mon yyyy HH:mm[:ss][ +hhmm| -hhmm| Zone]"
// and nothing else, read directly; an invalid QDateTime for any other text
// (which the store's reader then reads as it does every date). The date and
// time are kept in UTC as they stand: the result is only shown.
QDateTime headerDateRead(QStringView t) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Shared cursor of number and expect. number can move it even when it fails, so a failed read
    // has to end the function; nothing is tried again from the same place.
    qsizetype at = 0;
    const auto isDigit = [&](qsizetype i) { return i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); };
    const auto isUpper = [&](qsizetype i) { return i < t.size() && t[i] >= QLatin1Char('A') && t[i] <= QLatin1Char('Z'); };
    const auto isLower = [&](qsizetype i) { return i < t.size() && t[i] >= QLatin1Char('a') && t[i] <= QLatin1Char('z'); };
    const auto number = [&](int minDigits, int maxDigits, int& value) {
        int digits = 0;
        value = 0;
        // Stops at maxDigits even when more digits follow. That is why callers test !isDigit(at)
        // afterwards: without it "10:051" would pass as 10:05 with a stray 1.
        while (digits < maxDigits && isDigit(at)) {
            value = value * 10 + (t[at++].unicode() - '0');
            ++digits;
        }
        return digits >= minDigits;
    };
    const auto expect = [&](char c) {
        if (at >= t.size() || t[at] != QLatin1Char(c)) return false;
        ++at;
        return true;
    };
    // "Wed, " is five characters, so the day starts at 5. The weekday is checked for its shape
    // only, not against the date; without one, reading starts at 0.
    if (isUpper(0) && isLower(1) && isLower(2) && t.mid(3, 2) == QLatin1String(", ")) at = 5;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!number(1, 2, day) || !expect(' ')) return QDateTime();
    // Month names match in this exact case. Any other spelling leaves month at 0 and the text to
    // the slower reader.
    for (int m = 0; m < 12 && month == 0; ++m)
        if (t.mid(at, 3) == QLatin1String(kMonths[m])) month = m + 1;
    if (month == 0) return QDateTime();
    at += 3;
    if (!(expect(' ') && number(4, 4, year) && !isDigit(at) && expect(' ') && number(1, 2, hour) && !isDigit(at) &&
          expect(':') && number(1, 2, minute) && !isDigit(at)))
        return QDateTime();
    if (at < t.size() && t[at] == QLatin1Char(':') && !(expect(':') && number(1, 2, second) && !isDigit(at)))
        return QDateTime();
    if (at < t.size()) {
        // One zone after a blank: a numeric offset, or a word of capitals.
        if (!expect(' ')) return QDateTime();
        if (at < t.size() && (t[at] == QLatin1Char('+') || t[at] == QLatin1Char('-'))) {
            ++at;
            // The offset has to be four digits but its value is discarded: "10:05:00 +0530" stays
            // 10:05:00.
            int zone = 0;
            if (!number(4, 4, zone)) return QDateTime();
        } else {
            const qsizetype start = at;
            while (isUpper(at)) ++at;
            if (at == start) return QDateTime();
        }
        if (at != t.size()) return QDateTime();
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Catches what the digit counts let through, such as 31 Feb, hour 24 or second 60.
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

QString EMailDateNormalize(const QString& pDateText, bool pWithFormat) {
    QString t = pDateText;
    // Positions of the searches are held in a byte: a hit further on fails the step.
    const auto position = [](qsizetype p) {
        // Positions count from 0, so 254 is the last one accepted. The throw comes before the
        // assignment to t, which therefore stays uncut.
        if (p >= 255) throw RuntimeError(Err::Overflow, QStringLiteral("Overflow"));
        return p;
    };
    if (t.isEmpty()) {
        t = FormatGeneralDate(Now());
    } else {
        loggedStep([&] {
            // Everything up to the first ", " goes: "Wed, 16 Dec 2026 10:05:00 +0100" becomes "16
            // Dec 2026 10:05:00 +0100".
            const qsizetype p = t.indexOf(QLatin1String(", "));
            if (p >= 0) t = Vb::Trim(t.mid(position(p) + 2));
        });
        // Looked up before the cut below removes the sign, because the zone-word step still has to
        // know that there was one. A plus takes precedence when both signs occur.
        const bool plus = t.contains(QLatin1Char('+'));
        const bool minus = t.contains(QLatin1Char('-'));
        loggedStep([&] {
            if (plus)
                t = Vb::Trim(t.left(position(t.indexOf(QLatin1Char('+')))));
            else if (minus)
                t = Vb::Trim(t.left(position(t.indexOf(QLatin1Char('-')))));
        });
        loggedStep([&] {
            if (plus || minus) return;
            if (t.contains(QLatin1String("EDT")) || t.contains(QLatin1String("GMT")) || t.contains(QLatin1String("PDT"))) {
                // Cuts the last word: "16 Dec 2026 10:05:00 GMT" becomes "16 Dec 2026 10:05:00".
                // Other zone words, such as CET, stay in t, and EMailDateRead passes over them.
                const qsizetype blank = t.lastIndexOf(QLatin1Char(' '));
                if (blank >= 0) t = t.left(position(blank));
            }
        });
    }
    if (!pWithFormat) return t;
    loggedStep([&] {
        const QDateTime when = EMailDateRead(UtilsMdl::MonthNameToNumber(t));
        // Makes an unreadable date a failing step, so it is logged and t is returned with its
        // weekday and offset cut but otherwise unformatted.
        if (!when.isValid()) throw RuntimeError(Err::TypeMismatch, QStringLiteral("Type mismatch"));
        t = FormatDate(when, QStringLiteral("ddd, dd/MM/yyyy HH:mm")) + FormatDate(when, QStringLiteral(":ss"));
    });
    return t;
}

QDateTime EMailDateRead(const QString& text) {
    // An optional weekday, then day, month and year, then an optional time;
    // anything after the time (a zone word) is passed over.
    static const QRegularExpression rx(QStringLiteral(
        "^\\s*(?:[A-Za-z]{3},\\s*)?(\\d{1,2})[ /.](\\d{1,2})[ /.]\\s*(\\d{2,4})"
        "(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?(?:\\s.*)?$"));
    // The pattern takes the month as digits only, which is why callers holding a header date run
    // MonthNameToNumber first.
    const QRegularExpressionMatch m = rx.match(text);
    if (!m.hasMatch()) return QDateTime();
    int year = m.captured(3).toInt();
    // Two-digit years turn at 30: 29 gives 2029, 30 gives 1930. Years of three or four digits are
    // taken as written.
    if (m.captured(3).size() <= 2) year += year < 30 ? 2000 : 1900;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    // Parts that are missing count as zero, so a date alone reads as midnight.
    const QTime time(m.captured(4).isEmpty() ? 0 : m.captured(4).toInt(), m.captured(5).isEmpty() ? 0 : m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time);
}

namespace {

QString normalizedForm(const QDateTime& when) {
    // One format where the year has four digits (the two give the same text).
    if (when.date().year() >= 1000 && when.date().year() <= 9999)
        return FormatDate(when, QStringLiteral("ddd, dd/MM/yyyy HH:mm:ss"));
    // The same two calls as in EMailDateNormalize, so a year such as 126 comes out alike from
    // both.
    return FormatDate(when, QStringLiteral("ddd, dd/MM/yyyy HH:mm")) + FormatDate(when, QStringLiteral(":ss"));
}

}  // namespace

QString EMailDateNormalizeChecked(const QString& pDateText, bool& ok) {
    QDateTime when = headerDateRead(pDateText);
    // Asked for without the format, so an unreadable date does not raise the type mismatch there;
    // validity is judged here instead.
    if (!when.isValid()) when = EMailDateRead(UtilsMdl::MonthNameToNumber(EMailDateNormalize(pDateText, false)));
    ok = when.isValid();
    // Gives back the text as passed, not the stripped one that EMailDateNormalize would return.
    if (!ok) return pDateText;
    return normalizedForm(when);
}

std::optional<QString> EMailDateNormalizeDirect(const QString& pDateText) {
    const QDateTime when = headerDateRead(pDateText);
    if (!when.isValid()) return std::nullopt;
    return normalizedForm(when);
}

QDateTime EMailListDateRead(QStringView text) {
    const QDateTime fields = EMailListDateFields(text);
    if (!fields.isValid()) return QDateTime();
    // Built anew from the fields, not converted from UTC: a conversion would shift 10:05 by the
    // local offset.
    return QDateTime(fields.date(), fields.time());
}

QDateTime EMailListDateFields(QStringView text) {
    qsizetype at = 0;
    const auto number = [&](int minDigits, int maxDigits, int& value) {
        int digits = 0;
        value = 0;
        while (at < text.size() && digits < maxDigits && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9')) {
            value = value * 10 + (text[at].unicode() - '0');
            ++at;
            ++digits;
        }
        return digits >= minDigits;
    };
    const auto expect = [&](char c) {
        if (at >= text.size() || text[at] != QLatin1Char(c)) return false;
        ++at;
        return true;
    };
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!(number(1, 2, day) && expect('/') && number(1, 2, month) && expect('/') && number(4, 4, year) && expect(' ') &&
          number(1, 2, hour) && expect(':') && number(1, 2, minute)))
        return QDateTime();
    // Whatever follows the minutes has to be ":" and seconds, so a third minute digit fails here.
    if (at < text.size() && !(expect(':') && number(1, 2, second))) return QDateTime();
    // Refuses a third digit of the seconds and any trailing text, such as a zone.
    if (at != text.size()) return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace mMail
