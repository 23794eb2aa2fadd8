#pragma once

// Process-wide services of the desktop runtime: the program folder, the clock,
// letting pending window messages run, and the hourglass pointer.

#include "Export.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <functional>

// The folder of the executable, without a closing "/". Never lower-cased.
ORV_PLATFORM_API QString AppPath();
// Tests point the program folder elsewhere; an empty text restores the real one.
ORV_PLATFORM_API void SetAppPathForTesting(const QString& folder);

// The current date and time; tests may replace the clock.
ORV_PLATFORM_API QDateTime Now();
ORV_PLATFORM_API void SetClockForTesting(std::function<QDateTime()> clock);
// Now() in seconds since the epoch, without the local time zone's lookup
// (the C library reads the zone file on every local-time conversion).
ORV_PLATFORM_API qint64 NowSecsSinceEpoch();
// The same in milliseconds.
ORV_PLATFORM_API qint64 NowMSecsSinceEpoch();

// Lets pending window messages run (timers, clicks, socket signals).
ORV_PLATFORM_API void pump();

// The hourglass is a state: set once, cleared once.
ORV_PLATFORM_API void SetHourglass();
ORV_PLATFORM_API void SetDefaultPointer();
ORV_PLATFORM_API bool IsHourglass();

// Date texts in the C locale with Qt format codes ("dd/MM/yyyy HH:mm").
ORV_PLATFORM_API QString FormatDate(const QDateTime& when, const QString& qtFormat);
// The general date form used in logs: "dd/MM/yyyy HH:mm:ss".
ORV_PLATFORM_API QString FormatGeneralDate(const QDateTime& when);
// A number formatted by a digit pattern such as "#,###,###,##0", "########0"
// or "000000000#": "0" places a digit always, "#" only where the number has
// one (from the first "0" on every place shows a digit), a "," anywhere in
// the whole part groups thousands, a "." starts the decimal places (each "0"
// or "#" after it is one decimal). Text before the first and after the last
// placeholder is kept. The number is rounded to the decimal places, halves
// away from zero; digits beyond the placeholders are all shown.
ORV_PLATFORM_API QString FormatNumber(double value, const QString& pattern);

// Window sizes and positions are kept in twips: 15 twips make one pixel at 96 dpi.
constexpr int TwipsPerPixel = 15;
ORV_PLATFORM_API int TwipsToPixels(int twips);
constexpr int PixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }
// The size of the primary screen in twips (0 x 0 without a screen).
ORV_PLATFORM_API QSize ScreenSizeTwips();
