#pragma once

// Dates of mail as the program reads them: the Date header of a message, the
// dates the store writes into its files and the dates the lists show. The
// store, the report lists and the windows read a date here, and nowhere else.

#include <QDateTime>
#include <QString>
#include <optional>

namespace mMail {

// A Date header without its weekday and zone (pWithFormat False), or that date
// shown as "ddd, dd/MM/yyyy HH:mm:ss" (pWithFormat True). An empty text
// gives the current date and time.
QString EMailDateNormalize(const QString& pDateText, bool pWithFormat);
// A date text as the store writes and shows them ("16 12 2026 10:05:00",
// "16/12/2026 10:05", "Wed, 16/12/2026 10:05"): day, month, year, time.
// An invalid QDateTime when it does not read as a date.
QDateTime EMailDateRead(const QString& text);

// EMailDateNormalize(text, True) that tells its caller when the date does not
// read instead of showing a box: ok False gives the text back as it came. The
// usual header form is read directly, every other form as the loud one reads it.
QString EMailDateNormalizeChecked(const QString& pDateText, bool& ok);
// Its result for a date in the usual header form, read directly without a
// log entry (so on any thread); nothing for any other form.
std::optional<QString> EMailDateNormalizeDirect(const QString& pDateText);

// A list date "dd/MM/yyyy HH:mm" with optional ":ss" (each part one or two
// digits but the four-digit year) and nothing else, read directly; an invalid
// QDateTime for any other text. Gives what EMailDateRead gives for these texts.
QDateTime EMailListDateRead(QStringView text);
// The same reading with the date and time kept as they stand, in UTC: no
// local-time lookup (the C library reads the zone file on each). For dates
// that are only shown or ordered as text.
QDateTime EMailListDateFields(QStringView text);

}  // namespace mMail
