/*
 * Checks the two steps a mail date goes through: normalizing the text of a Date header, and
 * reading the result back as a date and time. Normalizing drops the weekday and known zones and
 * can also give the form shown to the user. The time of day is kept as written and is not
 * converted between zones. An empty date stands for the current time, which the test fixes through
 * a replaceable clock.
 */
#include "StoreFixture.h"

#include "Runtime.h"
#include "mMailDates.h"

using namespace mMail;

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TEST_F(StoreTest, DateNormalizeDropsWeekdayAndZone) {
    const struct {
        const char* in;
        const char* plain;
        const char* shown;
    } cases[] = {
        {"Wed, 16 Dec 2026 10:15:02 +0100", "16 Dec 2026 10:15:02", "Wed, 16/12/2026 10:15:02"},
        {"Wed, 16 Dec 2026 10:15:02 -0500 (EST)", "16 Dec 2026 10:15:02", "Wed, 16/12/2026 10:15:02"},
        {"16 Dec 2026 10:15:02 GMT", "16 Dec 2026 10:15:02", "Wed, 16/12/2026 10:15:02"},
        {"Mon, 3 Aug 2026 07:01:00 PDT", "3 Aug 2026 07:01:00", "Mon, 03/08/2026 07:01:00"},
        // Other zone words stay; the date still reads.
        {"Wed, 16 Dec 2026 10:15:02 CET", "16 Dec 2026 10:15:02 CET", "Wed, 16/12/2026 10:15:02"},
        // A shown date goes through unchanged in substance.
        {"Wed, 16/12/2026 10:15", "16/12/2026 10:15", "Wed, 16/12/2026 10:15:00"},
        // A date part holding "-" is cut before it.
        {"16-Dec-2026 10:15:02", "16", "16"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EMailDateNormalize(s(c.in), false), s(c.plain)) << c.in;
        EXPECT_EQ(EMailDateNormalize(s(c.in), true), s(c.shown)) << c.in;
    }
    // A fixed clock makes the result for an empty date predictable. The empty function passed at
    // the end takes it away again, so that later tests do not inherit it.
    SetClockForTesting([] { return QDateTime(QDate(2026, 12, 16), QTime(8, 30, 0)); });
    EXPECT_EQ(EMailDateNormalize(QString(), true), s("Wed, 16/12/2026 08:30:00"));
    EXPECT_EQ(EMailDateRead(EMailDateNormalize(QString(), false)), QDateTime(QDate(2026, 12, 16), QTime(8, 30, 0)));
    SetClockForTesting({});
}

TEST_F(StoreTest, DateNormalizeLogsAHitBeyondPosition255AndGoesOn) {
    // The ", " stands past position 255: that step fails and is skipped, the zone step still runs.
    const QString longDate = s("16 Dec 2026 10:15:02 +0100 ") + QString(300, QLatin1Char('x')) + s(", tail");
    // Only the zone step has worked here: it cut the text from " +0100" on, which also removed the
    // long tail. The failed step must leave a log entry and a message box, not stop the call.
    EXPECT_EQ(EMailDateNormalize(longDate, false), s("16 Dec 2026 10:15:02"));
    EXPECT_TRUE(errorLog().contains("Overflow"));
    EXPECT_FALSE(boxes.shown().empty());
}

// Day comes before month, and blanks, slashes and dots all separate. Two-digit years land in
// either century: 26 is 2026 and 95 is 1995. Impossible days or hours, month names and empty text
// give an invalid QDateTime, not a guess.
TEST_F(StoreTest, DateReadTakesTheFormsTheStoreWritesAndShows) {
    const QDateTime five(QDate(2026, 12, 16), QTime(10, 5, 0));
    const struct {
        const char* in;
        QDateTime out;
    } cases[] = {
        {"16 12 2026 10:05:00", five},
        {"16/12/2026 10:05", five},
        {"Wed, 16/12/2026 10:05", five},
        {"16.12.2026 10:05 CET", five},
        {"16/12/26", QDateTime(QDate(2026, 12, 16), QTime(0, 0))},
        {"16/12/95 10:05", QDateTime(QDate(1995, 12, 16), QTime(10, 5))},
        {"31/02/2026 10:05", QDateTime()},
        {"16/12/2026 25:05", QDateTime()},
        {"16 Dec 2026 10:05:00", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) EXPECT_EQ(EMailDateRead(s(c.in)), c.out) << c.in;
}
