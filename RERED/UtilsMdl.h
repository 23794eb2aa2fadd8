#pragma once

// The utility module: message boxes, the error log, and the small text, path,
// list and dialog procedures every window uses.

#include "RuntimeError.h"

#include <QString>
#include <cstdint>

namespace UtilsMdl {

// The application title, the default title of every message box.
extern QString gAppTitle;
// When True, error entries asked for with show True are logged without a box.
extern bool gSilent;

// The "show" argument of ErrorLog: 1 always shows the box, True (-1) shows it
// while gSilent is False, anything else never.
constexpr std::int16_t ShowAlways = 1;
constexpr std::int16_t ShowTrue = -1;

// The log file's name in the program folder.
inline constexpr const char kErrorLogFileName[] = "Errors.Txt";

// Shows a modal box with the application title when title is empty; returns
// 1 OK, 2 Cancel, 6 Yes, 7 No.
std::int16_t MsgBoxShow(const QString& prompt, int style, const QString& title = QString());

// Appends one entry to "Errors.Txt" and, as show and gSilent say, shows it.
void ErrorLog(const QString& text, const QString& source, const QString& procedure, std::int16_t show);
void ErrorLog(const RuntimeError& error, const QString& source, const QString& procedure, std::int16_t show);
// A Boolean show flag as the callers pass it: True is -1.
inline void ErrorLog(const QString& text, const QString& source, const QString& procedure, bool show) {
    ErrorLog(text, source, procedure, static_cast<std::int16_t>(show ? ShowTrue : 0));
}
inline void ErrorLog(const RuntimeError& error, const QString& source, const QString& procedure, bool show) {
    ErrorLog(error, source, procedure, static_cast<std::int16_t>(show ? ShowTrue : 0));
}

}  // namespace UtilsMdl
