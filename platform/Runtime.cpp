#include "Runtime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <cmath>

namespace {
QString g_appPathOverride;
std::function<QDateTime()> g_clock;
bool g_hourglass = false;
}  // namespace

QString AppPath() {
    if (!g_appPathOverride.isEmpty()) return g_appPathOverride;
    QString dir;
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return dir;
}

void SetAppPathForTesting(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    g_appPathOverride = f;
}

QDateTime Now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

void SetClockForTesting(std::function<QDateTime()> clock) { g_clock = std::move(clock); }

void pump() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetHourglass() {
    if (g_hourglass) return;
    g_hourglass = true;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void SetDefaultPointer() {
    if (!g_hourglass) return;
    g_hourglass = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

bool IsHourglass() { return g_hourglass; }

QString FormatDate(const QDateTime& when, const QString& qtFormat) {
    return QLocale::c().toString(when, qtFormat);
}

QString FormatGeneralDate(const QDateTime& when) {
    return FormatDate(when, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString FormatGrouped(qint64 value) {
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -static_cast<quint64>(value) : static_cast<quint64>(value));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

int TwipsToPixels(int twips) {
    return static_cast<int>(std::nearbyint(static_cast<double>(twips) / TwipsPerPixel));
}
