// Reading FTP listings: UNIX and DOS lines, dates without a year, sizes past
// 32 bits, links, and every line or name that must be passed over.

#include "FtpListing.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using FtpListing::Entry;

// Literals are decoded as UTF-8, so accented names in the tables reach the parser as the
// characters they spell.
QString s(const char* t) { return QString::fromUtf8(t); }

// Listing dates without a year are resolved against this fixed day, so results never depend on the
// clock. Being 1 January, it puts "Jan 01" in 2025 and "Dec 30" in 2024.
const QDate kToday(2025, 1, 1);

// What one parsed entry must look like. Type 1 is a file and 2 a folder; permissions, owner, group
// and link count are not compared here.
struct Row {
    const char* name;
    int type;
    qint64 size;
    const char* date;  // "yyyy-MM-dd HH:mm", "" for none
};

// Compares entries and rows pairwise, so order matters as well as content. The size check comes
// first because the loop indexes both vectors; when it fails, only this helper returns and the
// calling test goes on to its next case.
void ExpectRows(const std::vector<Entry>& got, const std::vector<Row>& want, const char* label) {
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].name, s(want[i].name)) << label << " #" << i;
        EXPECT_EQ(got[i].fileType, want[i].type) << label << " " << want[i].name;
        EXPECT_EQ(got[i].size, want[i].size) << label << " " << want[i].name;
        // An entry without a valid date becomes empty text, which is how a row says that no date
        // is expected.
        const QString date = got[i].date.isValid() ? got[i].date.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
        EXPECT_EQ(date, s(want[i].date)) << label << " " << want[i].name;
    }
}

}  // namespace

// Rows stand in listing order, and lines that are no entries simply leave no row. A line giving a
// year instead of a time reads as midnight. DOS lines use a 12-hour clock and two-digit years:
// 01:30PM becomes 13:30, 24 becomes 2024 and 99 becomes 1999.
TEST(FtpListing, ReadsWholeListingsOfEachLayout) {
    const struct {
        const char* label;
        const char* listing;
        std::vector<Row> rows;
    } cases[] = {
        {"with total, CR LF",
         "total 12\r\n"
         "-rw-r--r--   1 owner    group         120 Dec 30 10:15 first.txt\r\n"
         "drwxr-xr-x   2 owner    group        4096 Mar  5  2020 v1.2\r\n",
         {{"first.txt", 1, 120, "2024-12-30 10:15"}, {"v1.2", 2, 4096, "2020-03-05 00:00"}}},
        {"no total: the first entry is kept",
         "-rw-r--r-- 1 owner group 5 Jun 01 09:00 a\r\n-rw-r--r-- 1 owner group 0 Jun 01 09:00 b\r\n",
         {{"a", 1, 5, "2024-06-01 09:00"}, {"b", 1, 0, "2024-06-01 09:00"}}},
        {"LF only, an empty line inside, last line without an end",
         "-rw-r--r-- 1 o g 1 Jan 01 00:00 one\n\n-rw-r--r-- 1 o g 2 Jan 01 00:00 two\n-rw-r--r-- 1 o g 3 Jan 01 00:00 three",
         {{"one", 1, 1, "2025-01-01 00:00"}, {"two", 1, 2, "2025-01-01 00:00"}, {"three", 1, 3, "2025-01-01 00:00"}}},
        {"no group column",
         "-rw-r--r-- 1 ftp 77 Nov 11  2019 nogroup.txt\r\n",
         {{"nogroup.txt", 1, 77, "2019-11-11 00:00"}}},
        {"DOS",
         "03-05-24  01:30PM       <DIR>          Reports 2024\r\n"
         "12-31-99  09:05AM              3000000000 big file.iso\r\n",
         {{"Reports 2024", 2, 0, "2024-03-05 13:30"}, {"big file.iso", 1, 3000000000LL, "1999-12-31 09:05"}}},
        {"garbage between entries",
         "hello there\r\n550 nothing\r\n-rw-r--r-- 1 o g 9 Feb 02 12:00 ok\r\ntotal\r\n",
         {{"ok", 1, 9, "2024-02-02 12:00"}}},
    };
    for (const auto& c : cases) ExpectRows(FtpListing::Parse(s(c.listing), kToday), c.rows, c.label);
}

// Exactly one blank separates the date from the name, so further blanks belong to the name. For a
// link, the arrow and target are cut off and the type is inferred: with an extension and a size
// above 0 it counts as a file, otherwise as a folder. So link2readme.txt with size 6 gives 1,
// while l.txt with size 0 gives 2.
TEST(FtpListing, NamesKeepEverythingAfterTheDate) {
    const struct {
        const char* line;
        const char* name;
        int type;
    } cases[] = {
        {"-rw-r--r-- 1 o g 1 Jan 01 00:00 a b", "a b", 1},
        {"-rw-r--r-- 1 o g 1 Jan 01 00:00 a  b  ", "a  b  ", 1},   // inner and trailing blanks
        {"-rw-r--r-- 1 o g 1 Jan 01 00:00  lead", " lead", 1},    // a leading blank is part of it
        {"-rw-r--r-- 1 o g 1 Jan 01 00:00 a:b.txt", "a:b.txt", 1},
        {"-rw-r--r-- 1 o g 1 Jan 01 00:00 #1 -dash", "#1 -dash", 1},
        {"-rw-r--r-- 1 o g 1 Jan 01  2020 5  2020 old.txt", "5  2020 old.txt", 1},
        {"-rw-r--r-- 1 o g 1 Jan 01 00:00 caf\u00e9-\u00f1.txt", "caf\u00e9-\u00f1.txt", 1},
        {"-rw-r--r-- 1 o g 0 Jan 01 00:00 empty", "empty", 1},     // a file, whatever its size
        {"drwxr-xr-x 9 o g 0 Jan 01 00:00 Makefile.d", "Makefile.d", 2},
        {"lrwxrwxrwx 1 o g 6 Jan 01 00:00 link2readme.txt -> README", "link2readme.txt", 1},
        {"lrwxrwxrwx 1 o g 6 Jan 01 00:00 link2readme -> README", "link2readme", 2},  // no extension
        {"lrwxrwxrwx 1 o g 0 Jan 01 00:00 l.txt -> x", "l.txt", 2},                     // size 0
        {"crw-rw-rw- 1 o g 0 Jan 01 00:00 null", "null", 1},                          // other kinds: files
    };
    for (const auto& c : cases) {
        const auto e = FtpListing::ParseLine(s(c.line), kToday);
        // Stops the test at the first line that yields nothing, since the checks below dereference
        // the optional.
        ASSERT_TRUE(e.has_value()) << c.line;
        EXPECT_EQ(e->name, s(c.name)) << c.line;
        EXPECT_EQ(e->fileType, c.type) << c.line;
    }
}

TEST(FtpListing, ColumnsSizesAndDates) {
    auto e = FtpListing::ParseLine(s("-rw-r----- 3 alice staff 5368709120 Dec 31 23:59 huge.bin"), kToday);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->permissions, s("-rw-r-----"));
    EXPECT_EQ(e->links, 3);
    EXPECT_EQ(e->owner, s("alice"));
    EXPECT_EQ(e->group, s("staff"));
    // This is 5 * 2^30; cut to 32 bits it would read as 1073741824.
    EXPECT_EQ(e->size, Q_INT64_C(5368709120));  // past 2^32
    EXPECT_EQ(e->date, QDateTime(QDate(2024, 12, 31), QTime(23, 59)));  // 31 Dec read on 1 Jan: last year

    // Each case brings its own current day, because the year chosen for a date without one depends
    // on it.
    const struct {
        QDate today;
        const char* date;
        // Three outcomes are told apart: a date text, "" for an entry kept without a valid date,
        // and nullptr for a line that is rejected altogether.
        const char* expected;
    } dates[] = {
        {QDate(2025, 1, 1), "Jan 02 10:00", "2025-01-02 10:00"},   // a day ahead: still this year (clock skew)
        {QDate(2025, 1, 1), "Jan 03 10:00", "2024-01-03 10:00"},   // further ahead: last year
        {QDate(2024, 3, 1), "Feb 29 08:00", "2024-02-29 08:00"},   // leap year
        {QDate(2025, 3, 1), "Feb 29 08:00", "2024-02-29 08:00"},   // not this year: the last
        {QDate(2026, 3, 1), "Feb 29 08:00", ""},                   // neither year has it
        {QDate(2025, 3, 1), "Feb 29  2024", "2024-02-29 00:00"},
        {QDate(2025, 3, 1), "Feb 30  2024", ""},
        {QDate(2025, 3, 1), "Apr 31 10:00", ""},
        {QDate(2025, 3, 1), "Mar 01 25:00", nullptr},              // no time: line of no known form
    };
    for (const auto& d : dates) {
        const auto r = FtpListing::ParseLine(s("-rw-r--r-- 1 o g 1 ") + s(d.date) + s(" f"), d.today);
        if (!d.expected) {
            EXPECT_FALSE(r.has_value()) << d.date;
            continue;
        }
        // An impossible day such as Feb 30 must not lose the file: the entry is still returned,
        // only its date is invalid.
        ASSERT_TRUE(r.has_value()) << d.date;
        EXPECT_EQ(r->date.isValid() ? r->date.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString(), s(d.expected))
            << d.date;
    }
}

// Unusable lines yield no entry at all; a bad name is refused rather than trimmed or repaired into
// another one.
TEST(FtpListing, PassesOverUnusableNamesAndLines) {
    const char* const skipped[] = {
        "-rw-r--r-- 1 o g 1 Jan 01 00:00 .",
        "drwxr-xr-x 1 o g 1 Jan 01 00:00 ..",
        "-rw-r--r-- 1 o g 1 Jan 01 00:00 ",      // empty name
        "-rw-r--r-- 1 o g 1 Jan 01 00:00    ",   // blank name
        "-rw-r--r-- 1 o g 1 Jan 01 00:00",       // no name at all
        "-rw-r--r-- 1 o g 1 Jan 01 00:00 ../../evil.txt",
        "-rw-r--r-- 1 o g 1 Jan 01 00:00 a/b",
        "-rw-r--r-- 1 o g 1 Jan 01 00:00 a\rb",
        "-rw-r--r-- 1 o g 99999999999999999999 Jan 01 00:00 toolarge",
        "-rw-r--r-- x o g 1 Jan 01 00:00 nolinks",
        "-rw-r--r-- 1 o g 1 Foo 01 00:00 nomonth",
        "rw 1 o g 1 Jan 01 00:00 shortperms",
        "total 5",
    };
    for (const char* line : skipped) EXPECT_FALSE(FtpListing::ParseLine(s(line), kToday).has_value()) << line;
    // The NUL is added as a QChar because a C string passed to s() would end at it, leaving the
    // harmless name "a".
    const QString nul = s("-rw-r--r-- 1 o g 1 Jan 01 00:00 a") + QChar(0) + s("b");
    EXPECT_FALSE(FtpListing::ParseLine(nul, kToday).has_value());
    // The limit counts the whole line: the 32 characters before the name push this one past it,
    // although the name alone would just fit.
    const QString longLine = s("-rw-r--r-- 1 o g 1 Jan 01 00:00 ") + QString(FtpListing::MaxLineLength, QLatin1Char('x'));
    EXPECT_FALSE(FtpListing::ParseLine(longLine, kToday).has_value());
    // A line of exactly the maximum length is still accepted. Cutting from the right keeps the
    // columns intact and only shortens the name.
    EXPECT_TRUE(FtpListing::ParseLine(longLine.left(FtpListing::MaxLineLength), kToday).has_value());

    // A name met again is dropped; names differing in letter case are two entries.
    const auto rows = FtpListing::Parse(s("-rw-r--r-- 1 o g 1 Jan 01 00:00 README\r\n"
                                          "-rw-r--r-- 1 o g 2 Jan 01 00:00 readme\r\n"
                                          "drwxr-xr-x 2 o g 3 Jan 01 00:00 README\r\n"),
                                        kToday);
    // The first README wins, even though the later one is a folder with another size.
    ExpectRows(rows, {{"README", 1, 1, "2025-01-01 00:00"}, {"readme", 1, 2, "2025-01-01 00:00"}}, "duplicates");
}

// Uses ParseLine as the reference for Parse: anything wrongly carried from one line to the next
// shows up as a difference between the two results.
TEST(FtpListing, AWholeListingReadsAsEachLineAlone) {
    // Lines repeating the stamp, owner, group or permissions of the line
    // before, and lines changing one of them; a stamp that comes back after
    // another; DOS lines among them.
    const char* stamps[] = {"Jan 01 12:00", "Jan 01 12:00", "Jun 30  2019", "Jan 01 12:00", "Dec 31 23:59", "Jan 01 12:01"};
    // The last value has no group column, so a group left over from the line before would be
    // noticed.
    const char* owners[] = {"owner group", "owner group", "other group", "owner staff", "ftp"};
    const char* kinds[] = {"-rw-r--r--", "-rw-r--r--", "drwxr-xr-x", "-rw-------", "lrwxrwxrwx"};
    QStringList lines;
    // Owners advance every 2 lines and stamps every 3, so columns repeat and change in varying
    // combinations. The index ends every name, which keeps names unique; Parse would drop repeated
    // ones and upset the count below.
    for (int i = 0; i < 400; ++i) {
        if (i % 50 == 7) {
            // For i = 57 this gives "04-02-24  10:37AM" and the name "dos 57". The month stays
            // within 1 to 9, so the leading zero always fits.
            lines << QStringLiteral("0%1-02-24  10:3%2AM       <DIR>          dos %3").arg(1 + i % 9).arg(i % 10).arg(i);
            continue;
        }
        // For i = 10 the line is "-rw-r--r-- 1 owner group 370 Jan 01 12:00 entry 10".
        lines << QStringLiteral("%1 1 %2 %3 %4 entry %5")
                     .arg(s(kinds[i % 5]), s(owners[(i / 2) % 5]))
                     .arg(i * 37)
                     .arg(s(stamps[(i / 3) % 6]))
                     .arg(i);
    }
    const std::vector<Entry> whole = FtpListing::Parse(lines.join(s("\r\n")), kToday);
    // Equal counts mean no line was dropped, so index i below refers to the same line in both
    // results.
    ASSERT_EQ(whole.size(), static_cast<size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto alone = FtpListing::ParseLine(lines[i], kToday);
        ASSERT_TRUE(alone.has_value()) << lines[i].toStdString();
        const Entry& e = whole[static_cast<size_t>(i)];
        EXPECT_EQ(std::tie(e.name, e.fileType, e.size, e.permissions, e.owner, e.group, e.links),
                  std::tie(alone->name, alone->fileType, alone->size, alone->permissions, alone->owner, alone->group,
                           alone->links))
            << lines[i].toStdString();
        EXPECT_EQ(e.date, alone->date) << lines[i].toStdString();
        // QDateTime equality compares moments in time; the ISO text also catches a differing time
        // specification that denotes the same moment.
        EXPECT_EQ(e.date.toString(Qt::ISODate), alone->date.toString(Qt::ISODate)) << lines[i].toStdString();
    }
}
