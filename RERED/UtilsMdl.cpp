#include "UtilsMdl.h"

#include "MsgBox.h"
#include "Runtime.h"
#include "Vb.h"

#include <QFile>

namespace UtilsMdl {

QString gAppTitle;
bool gSilent = false;

std::int16_t MsgBoxShow(const QString& prompt, int style, const QString& title) {
    QString shownTitle = title;
    if (shownTitle.isEmpty()) {
        shownTitle = Vb::Trim(gAppTitle);
        if (shownTitle.isEmpty()) shownTitle = QString::fromLatin1(kMsgBoxFallbackTitle);
    }
    return static_cast<std::int16_t>(MsgBox(prompt, style, shownTitle));
}

namespace {

// A log entry is one line per field: control characters from outside text
// (a server's reply, a file name) must not start a line of their own.
QString oneLine(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return s;
}

void writeEntry(const QString& description, const QString& source, const QString& procedure) {
    static const QByteArray crlf("\r\n");
    QByteArray entry;
    entry += "Date               : " + FormatGeneralDate(Now()).toLatin1() + crlf;
    entry += "Error Description  : " + oneLine(description).toLatin1() + crlf;
    if (!source.isEmpty()) entry += "Source File Name   : " + oneLine(source).toLatin1() + crlf;
    if (!procedure.isEmpty()) entry += "Procedure Name     : " + oneLine(procedure).toLatin1() + crlf;
    entry += "**------------------------------------------**" + crlf;
    // A log that cannot be written loses this entry; the caller's error
    // handling goes on (and the box is still shown when asked for).
    QFile log(AppPath() + QLatin1Char('/') + QLatin1String(kErrorLogFileName));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        log.write(entry);
        log.close();
    }
}

void logAndShow(const QString& description, const QString& source, const QString& procedure, std::int16_t show) {
    writeEntry(description, source, procedure);
    QString box = QStringLiteral("Error Description  : ") + oneLine(description);
    if (!source.isEmpty()) box += QStringLiteral("\rSource File Name: ") + oneLine(source);
    if (!procedure.isEmpty()) box += QStringLiteral("\rProcedure Name : ") + oneLine(procedure);
    if (show == ShowAlways || (show == ShowTrue && !gSilent)) MsgBoxShow(box, 64, QString());
}

}  // namespace

void ErrorLog(const QString& text, const QString& source, const QString& procedure, std::int16_t show) {
    logAndShow(text, source, procedure, show);
}

void ErrorLog(const RuntimeError& error, const QString& source, const QString& procedure, std::int16_t show) {
    logAndShow(error.Description() + QStringLiteral("  [") + QString::number(error.Number()) + QLatin1Char(']'), source,
               procedure, show);
}

}  // namespace UtilsMdl
