#pragma once

// Reads the text of an FTP LIST answer into entries: UNIX long listings
// ("drwxr-xr-x 2 owner group 4096 Mar  5 12:30 name") and DOS listings
// ("03-05-24  12:30PM  <DIR>  name"). Lines of no known form are passed over,
// and so are names no folder can hold.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace FtpListing {

struct Entry {
    QString name;
    int fileType = 1;      // 1 file, 2 folder
    qint64 size = 0;
    QDateTime date;        // invalid when the listing gives no readable date
    QString permissions;   // empty for DOS lines
    QString owner;
    QString group;
    int links = 0;
};

// The longest line read; longer lines are passed over.
constexpr int MaxLineLength = 4096;

// One line, or nothing for a line of no known form or with a name that is
// not usable (empty, blank, ".", "..", holding "/", NUL, CR or LF). A date
// without a year is taken in today's year, or the year before when that
// would put it more than a day ahead of today.
std::optional<Entry> ParseLine(const QString& line, const QDate& today = QDate::currentDate());

// The whole listing: lines end with CR LF or LF, the last one may end with
// neither; empty lines and a "total <n>" line are passed over, and so is a
// name met before in the same listing.
std::vector<Entry> Parse(const QString& listing, const QDate& today = QDate::currentDate());

// "Jan" … "Dec" (letter case ignored) as 1 … 12; 0 for anything else.
int MonthNumber(const QString& abbreviation);

}  // namespace FtpListing
