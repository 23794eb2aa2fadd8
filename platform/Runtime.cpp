/*
 * Provides process-wide services: application folder, clock, event pumping, wait pointer, date and
 * number formatting, and twip conversion. The folder and the clock can be replaced through two
 * file-level variables, which the functions consult before asking the system. Dates go through a
 * quick writer for common formats first and through QLocale when it declines. Number formatting
 * works on its own, from a pattern of "0" and "#".
 */
#include "Runtime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <cmath>

namespace {
QString g_appPathOverride;
std::function<QDateTime()> g_clock;
bool g_hourglass = false;
}  // namespace

QString AppPath() {
    if (!g_appPathOverride.isEmpty()) return g_appPathOverride;
    QString dir;
    // Before the application object exists, Qt cannot name its folder, so the link /proc/self/exe
    // is read instead.
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return dir;
}

// An empty folder removes the override.
void SetAppPathForTesting(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    g_appPathOverride = f;
}

QDateTime Now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

// An empty function brings the system clock back for the three functions that read the time.
void SetClockForTesting(std::function<QDateTime()> clock) { g_clock = std::move(clock); }

qint64 NowSecsSinceEpoch() { return g_clock ? g_clock().toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch(); }

qint64 NowMSecsSinceEpoch() { return g_clock ? g_clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch(); }

void pump() {
    // Pending handlers run inside this call, so a caller's state may have changed when it returns.
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetHourglass() {
    // Repeated calls do not stack: one override cursor is set however often this runs, and one
    // SetDefaultPointer ends it.
    if (g_hourglass) return;
    g_hourglass = true;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void SetDefaultPointer() {
    if (!g_hourglass) return;
    g_hourglass = false;
    // Empties the whole stack of override cursors, including those set elsewhere.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

bool IsHourglass() { return g_hourglass; }

namespace {

// The common list and file-name forms ("ddd", "dd", "MM", "yyyy", "HH", "mm",
// "ss" and the separators ", /:-.") written directly; false for any other
// format, which goes through QLocale.
bool formatDateDirect(const QDateTime& when, QStringView format, QString& out) {
    if (!when.isValid()) return false;
    const QDate date = when.date();
    const QTime time = when.time();
    // The year is written as two pairs of digits, 2024 as 20 and 24, which needs exactly four
    // digits.
    if (date.year() < 1000 || date.year() > 9999) return false;
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    out.clear();
    out.reserve(format.size() + 4);
    const auto two = [&](int v) {
        out += QLatin1Char(char('0' + v / 10));
        out += QLatin1Char(char('0' + v % 10));
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // Length of the run of equal characters, which selects the form: "dd" is the day number,
        // "ddd" the day name.
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        // A character outside ASCII becomes '\0', which matches no branch and sends the format to
        // QLocale.
        const char ch = c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\0';
        // dayOfWeek() counts from 1 for Monday, hence the - 1.
        if (ch == 'd' && run == 3) out += QLatin1String(kDays[date.dayOfWeek() - 1]);
        else if (ch == 'd' && run == 2) two(date.day());
        else if (ch == 'M' && run == 2) two(date.month());
        else if (ch == 'y' && run == 4) {
            two(date.year() / 100);
            two(date.year() % 100);
        } else if (ch == 'H' && run == 2) two(time.hour());
        else if (ch == 'm' && run == 2) two(time.minute());
        else if (ch == 's' && run == 2) two(time.second());
        else if (ch == ',' || ch == ' ' || ch == '/' || ch == ':' || ch == '-' || ch == '.')
            for (qsizetype k = 0; k < run; ++k) out += c;
        else return false;
        i += run;
    }
    return true;
}

}  // namespace

QString FormatDate(const QDateTime& when, const QString& qtFormat) {
    QString direct;
    // On false, direct may hold a half-written text, so it is dropped.
    if (formatDateDirect(when, qtFormat, direct)) return direct;
    return QLocale::c().toString(when, qtFormat);
}

QString FormatGeneralDate(const QDateTime& when) {
    return FormatDate(when, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Splits the pattern into prefix, number body and suffix, then builds the digits from a rounded
// whole number. For -1234.5 with "#,##0.00": two decimals give 123450, split into "1234" and "50",
// grouped to "1,234", and the result is "-1,234.50".
QString FormatNumber(double value, const QString& pattern) {
    const auto isPlaceholder = [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); };
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (isPlaceholder(pattern.at(i))) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // A pattern without placeholders is returned as plain text, whatever the value.
    if (first < 0) return pattern;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? body : body.left(point);
    const QString fraction = point < 0 ? QString() : body.mid(point + 1);

    int forced = 0;  // places from the first "0" on
    bool seenZero = false;
    for (QChar c : whole) {
        if (!isPlaceholder(c)) continue;
        // From the first "0" on, a "#" counts too: "#00" and "0#" both force two places.
        if (c == QLatin1Char('0')) seenZero = true;
        if (seenZero) ++forced;
    }
    int decimals = 0;
    for (QChar c : fraction)
        if (isPlaceholder(c)) ++decimals;
    const bool grouped = whole.contains(QLatin1Char(','));

    const double scale = std::pow(10.0, decimals);
    // Rounding the absolute value treats both signs alike, with halves going away from zero: 2.5
    // and -2.5 with "0" give 3 and -3.
    const double scaled = std::round(std::fabs(value) * scale);
    // A value that rounds to zero loses its minus: -0.001 with "0.00" gives "0.00".
    const bool negative = value < 0 && scaled != 0;
    QString digits = QString::number(scaled, 'f', 0);
    QString wholeDigits = decimals > 0 ? digits.left(std::max<qsizetype>(0, digits.size() - decimals)) : digits;
    QString fractionDigits;
    // Zeros on the left make up missing places: 0.05 with "0.00" has the digits "5", which become
    // "05".
    if (decimals > 0) fractionDigits = digits.right(std::min<qsizetype>(digits.size(), decimals)).rightJustified(decimals, QLatin1Char('0'));
    // A lone zero is dropped so that "#.00" shows 0.5 as ".50"; the padding below restores it
    // where the pattern has a "0".
    if (wholeDigits == QLatin1String("0") || wholeDigits.isEmpty()) wholeDigits.clear();
    if (wholeDigits.size() < forced) wholeDigits = wholeDigits.rightJustified(forced, QLatin1Char('0'));
    // Runs after the padding, so forced zeros are grouped as well. Working from the right keeps
    // the remaining positions valid: 1234567 becomes "1234,567", then "1,234,567".
    if (grouped)
        for (qsizetype i = wholeDigits.size() - 3; i > 0; i -= 3) wholeDigits.insert(i, QLatin1Char(','));
    QString out = wholeDigits;
    if (decimals > 0) out += QLatin1Char('.') + fractionDigits;
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

int TwipsToPixels(int twips) {
    // In the default rounding mode halves go to the even number: 2.5 pixels become 2, and 3.5
    // become 4.
    return static_cast<int>(std::nearbyint(static_cast<double>(twips) / TwipsPerPixel));
}

QSize ScreenSizeTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QSize(0, 0);
    const QSize pixels = screen->geometry().size();
    return QSize(PixelsToTwips(pixels.width()), PixelsToTwips(pixels.height()));
}
