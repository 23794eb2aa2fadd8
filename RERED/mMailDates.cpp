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
    try {
        statement();
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QString(), QString(), true);
    }
}

}  // namespace

QString EMailDateNormalize(const QString& pDateText, bool pWithFormat) {
    QString t = pDateText;
    // Positions of the searches are held in a byte: a hit further on fails the step.
    const auto position = [](qsizetype p) {
        if (p >= 255) throw RuntimeError(Err::Overflow, QStringLiteral("Overflow"));
        return p;
    };
    if (t.isEmpty()) {
        t = FormatGeneralDate(Now());
    } else {
        loggedStep([&] {
            const qsizetype p = t.indexOf(QLatin1String(", "));
            if (p >= 0) t = Vb::Trim(t.mid(position(p) + 2));
        });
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
                const qsizetype blank = t.lastIndexOf(QLatin1Char(' '));
                if (blank >= 0) t = t.left(position(blank));
            }
        });
    }
    if (!pWithFormat) return t;
    loggedStep([&] {
        const QDateTime when = EMailDateRead(UtilsMdl::MonthNameToNumber(t));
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
    const QRegularExpressionMatch m = rx.match(text);
    if (!m.hasMatch()) return QDateTime();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() <= 2) year += year < 30 ? 2000 : 1900;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    const QTime time(m.captured(4).isEmpty() ? 0 : m.captured(4).toInt(), m.captured(5).isEmpty() ? 0 : m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time);
}

}  // namespace mMail
