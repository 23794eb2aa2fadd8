// The text and path helpers of the utility module.

#include "MsgBox.h"
#include "TestSupport.h"
#include "UtilsMdl.h"

#include <gtest/gtest.h>

using namespace UtilsMdl;

namespace {
// Turns the plain strings of the case tables into QString at run time, since QStringLiteral
// accepts only a literal. Decoding as UTF-8 lets a table or call spell a character as escaped
// bytes.
QString L(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// Pieces count from 1, and a number outside the range gives an empty text, the same answer as for
// a piece that is really empty: "a;;c" piece 2 and "a;b;c" piece 4 cannot be told apart. Going
// back, "a b c " has an empty piece 1 after its final blank, so "c" is piece 2.
TEST(StringPieceGet, PiecesForwardBackAndByLines) {
    const struct {
        const char* text;
        int piece;
        const char* delimiter;
        const char* direction;
        const char* expected;
    } cases[] = {
        // forward: the last delimiter is supplied
        {"a;b;c", 1, ";", "FORWARD", "a"},
        {"a;b;c", 2, ";", "FORWARD", "b"},
        {"a;b;c", 3, ";", "FORWARD", "c"},
        {"a;b;c", 4, ";", "FORWARD", ""},
        {"a;b;c", 0, ";", "FORWARD", ""},
        {"a;b;c", -1, ";", "FORWARD", ""},
        {"a;;c", 2, ";", "FORWARD", ""},
        {"a;b;", 2, ";", "FORWARD", "b"},
        {"a;b;", 3, ";", "FORWARD", ""},
        {"", 1, ";", "FORWARD", ""},
        {"ann@x.org; bob@y.org", 1, "; ", "FORWARD", "ann@x.org"},
        {"ann@x.org; bob@y.org", 2, "; ", "FORWARD", "bob@y.org"},
        {"ann@x.org; bob@y.org", 3, "; ", "FORWARD", ""},
        // the delimiter is found whatever its letter case
        {"oneANDtwoandthree", 2, "and", "FORWARD", "two"},
        {"oneANDtwoandthree", 3, "and", "FORWARD", "three"},
        // any direction but "BACK" counts forward
        {"a b c", 1, " ", "back", "a"},
        {"a b c", 1, " ", "", "a"},
        // lines: a last line without CR LF is no piece
        {"first\r\nsecond", 1, "\r\n", "FORWARD", "first"},
        {"first\r\nsecond", 2, "\r\n", "FORWARD", ""},
        {"first\r\nsecond\r\n", 2, "\r\n", "FORWARD", "second"},
        // back: counted from the end, only pieces with a delimiter before them
        {"12:30 file.txt", 1, " ", "BACK", "file.txt"},
        {"12:30 file.txt", 2, " ", "BACK", ""},
        {"file.txt", 1, " ", "BACK", ""},
        {"a b c", 1, " ", "BACK", "c"},
        {"a b c", 2, " ", "BACK", "b"},
        {"a b c", 3, " ", "BACK", ""},
        {"a b c ", 1, " ", "BACK", ""},
        {"a b c ", 2, " ", "BACK", "c"},
        {"drwx 1 ftp ftp 4096 Dec 1 my docs", 1, ":", "BACK", ""},
        {"-rw 1 u g 12 Dec 1 10:30 report.txt", 1, ":", "BACK", "30 report.txt"},
    };
    // The brackets in the message keep a delimiter of blanks visible.
    for (const auto& c : cases)
        EXPECT_EQ(StringPieceGet(L(c.text), c.piece, L(c.delimiter), L(c.direction)), L(c.expected))
            << c.text << " piece " << c.piece << " by [" << c.delimiter << "] " << c.direction;
}

// Piece 15000 starts 93887 characters into the text, beyond what even an unsigned 16-bit position
// can hold (65535), so a narrower counter would fail here. Piece 20000 adds the case of a last
// piece with no delimiter after it.
TEST(StringPieceGet, TextsLongerThanSixteenBitPositions) {
    QStringList names;
    for (int i = 1; i <= 20000; ++i) names << QStringLiteral("p%1").arg(i);
    const QString listing = names.join(QLatin1Char(';'));
    ASSERT_GT(listing.size(), 100000);
    EXPECT_EQ(StringPieceGet(listing, 15000, QStringLiteral(";"), QStringLiteral("FORWARD")), QStringLiteral("p15000"));
    EXPECT_EQ(StringPieceGet(listing, 20000, QStringLiteral(";"), QStringLiteral("FORWARD")), QStringLiteral("p20000"));
    EXPECT_EQ(StringPieceGet(listing, 2, QStringLiteral(";"), QStringLiteral("BACK")), QStringLiteral("p19999"));
}

// The character between a and b takes two UTF-16 units, and reversing unit by unit would swap them
// into an invalid pair. Its literal is split before the final letter because a and b are hex
// digits and would otherwise be read as part of the \x80 escape.
TEST(StringReverse, ReversesCharacters) {
    EXPECT_EQ(StringReverse(QString()), QString());
    EXPECT_EQ(StringReverse(QStringLiteral("abc")), QStringLiteral("cba"));
    // A character outside the basic plane stays whole.
    EXPECT_EQ(StringReverse(L("a\xF0\x9F\x98\x80" "b")), L("b\xF0\x9F\x98\x80" "a"));
}

// A limit of -1 is replaced by the length of the text on entry, 5 for "a,b,c", but stays -1 when
// the text or the find text is empty. The guard spares places that already read as wanted: in
// "a;b; c" the second semicolon is followed by a blank and is left alone, where a plain
// replacement would double the blank. Letter case counts, so "xXx" keeps its X.
TEST(Replace, ReplacesWithinTheLimitAndWritesTheLimitBack) {
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        qsizetype limit;
        const char* guard;
        const char* expected;
        qsizetype limitAfter;
    } cases[] = {
        {"a,b,c", ",", "; ", -1, "", "a; b; c", 5},
        {"a,b,c", ",", "; ", 1, "", "a; b,c", 1},
        {"a;b; c", ";", "; ", -1, "; ", "a; b; c", 6},
        {"a;b;c", ";", "; ", -1, "; ", "a; b; c", 5},
        {"", ",", ";", -1, "", "", -1},
        {"a,b", "", ";", -1, "", "a,b", -1},
        {"xXx", "x", "-", -1, "", "-X-", 3},
        {"abc", "z", "-", -1, "", "abc", 3},
        // a replacement that holds the find text: the search stops at the
        // length the text had on entry
        {"aa", "a", "aa", -1, "", "aaaa", 2},
        {"a,b,c", ",", "", -1, "", "abc", 5},
    };
    for (const auto& c : cases) {
        // Replace writes to its limit argument, so each case passes a copy of the constant table
        // value.
        qsizetype limit = c.limit;
        EXPECT_EQ(Replace(L(c.text), L(c.find), L(c.replacement), 1, limit, L(c.guard)), L(c.expected))
            << c.text << " [" << c.find << "] -> [" << c.replacement << "] limit " << c.limit;
        EXPECT_EQ(limit, c.limitAfter) << c.text;
    }
}

TEST(Replace, AFailureIsLoggedAndTheTextComesBackAsPassed) {
    testsupport::ProgramFolder folder(false, false);
    testsupport::MsgBoxRecorder boxes;
    gSilent = false;
    qsizetype limit = -1;
    // A start position of 0 is no position: the search fails.
    EXPECT_EQ(Replace(QStringLiteral("a,b,c"), QStringLiteral(","), QStringLiteral("; "), 0, limit, QString()),
              QStringLiteral("a,b,c"));
    // The limit is filled in although the call fails, so a changed limit does not tell a caller
    // that the replacement worked.
    EXPECT_EQ(limit, 5);
    const QByteArray log = testsupport::ReadFile(folder.file(QStringLiteral("Errors.Txt")));
    EXPECT_TRUE(log.contains("Source File Name   : UtilsMdl\r\n")) << log.constData();
    EXPECT_TRUE(log.contains("Procedure Name     : Replace\r\n")) << log.constData();
    EXPECT_TRUE(log.contains("Error Description  : Invalid procedure call or argument  [5]\r\n")) << log.constData();
    // Must be fatal, since front() on an empty list is undefined.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().style, 64);
}

// Positions count from 1 and 0 means not found. A start of 0 becomes the text length and a mode of
// 0 becomes 1, except with an empty find text, which leaves both as passed. A match must end at or
// before the start: in "abcabc" with start 5, the "bc" at 5 ends at 6, so the one at 2 is the
// answer. A start beyond the end, such as 100, is accepted and not cut down.
TEST(InStrRev, FindsTheLastOccurrenceWithinTheStartAndWritesBack) {
    const struct {
        const char* text;
        const char* find;
        qsizetype start;
        int mode;
        qsizetype expected;
        qsizetype startAfter;
        int modeAfter;
    } cases[] = {
        {"a\\b\\c", "\\", 0, 0, 4, 5, 1},
        {"a\\b\\c", "\\", 3, 1, 2, 3, 1},
        {"a\\b\\c", "\\", 1, 1, 0, 1, 1},
        {"a\\b\\c", "", 0, 0, 0, 0, 0},
        {"one\r\ntwo\r\nthree", "\r\n", 0, 0, 9, 15, 1},
        {"abcabc", "bc", 100, 2, 5, 100, 2},
        {"abcabc", "bc", 5, 1, 2, 5, 1},  // "bc" at 5 reaches past the start
        {"abcABC", "abc", 0, 1, 1, 6, 1},
        {"abc", "z", 0, 1, 0, 3, 1},
        {"", "z", 0, 0, 0, 0, 1},
        {"abc", "b", -1, 1, 0, -1, 1},
    };
    for (const auto& c : cases) {
        // Both are in-out arguments, so they need variables of their own for each case.
        qsizetype start = c.start;
        int mode = c.mode;
        EXPECT_EQ(InStrRev(L(c.text), L(c.find), start, mode), c.expected) << c.text << " start " << c.start;
        EXPECT_EQ(start, c.startAfter) << c.text << " start " << c.start;
        EXPECT_EQ(mode, c.modeAfter) << c.text << " start " << c.start;
    }
}

// The months are tried from January on and one occurrence is turned, so in "05 Dec 2025 Jan 1" it
// is Jan that changes although Dec stands first. The name needs its capital letter and a blank
// after it: "jan" and "Dec2026" stay as they are.
TEST(MonthNameToNumber, TurnsTheFirstMonthInCalendarOrder) {
    const struct { const char* text; const char* expected; } cases[] = {
        {"17 Mar 2026 10:00", "17 03 2026 10:00"},
        {"Fri, 05 Dec 2025 Jan 1", "Fri, 05 Dec 2025 01 1"},
        {"Jan Jan ", "01 Jan "},
        {"1 Sep 2 Oct 3", "1 09 2 Oct 3"},
        {"31 Dec 1999", "31 12 1999"},
        {"5 jan 2026", "5 jan 2026"},
        {"5 Dec2026", "5 Dec2026"},
        {"no month here", "no month here"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MonthNameToNumber(L(c.text)), L(c.expected)) << c.text;
}

// The slash itself belongs to neither half. "/x.822" and "x.822" therefore both give an empty
// folder, and the root cannot be told from no folder at all. Only the last slash is dropped, so
// "a//b" keeps one in "a/", and a backslash does not split.
TEST(Paths, FolderAndFileNameSplitAtTheLastSlash) {
    const struct { const char* path; const char* folder; const char* fileName; } cases[] = {
        {"/home/ann/Orvane/Inbox/x.822", "/home/ann/Orvane/Inbox", "x.822"},
        {"x.822", "", "x.822"},
        {"/x.822", "", "x.822"},
        {"Mail/Inbox/", "Mail/Inbox", ""},
        {"a//b", "a/", "b"},
        {"C:\\Mail\\x.822", "", "C:\\Mail\\x.822"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathGetFolder(L(c.path)), L(c.folder)) << c.path;
        EXPECT_EQ(PathGetFileName(L(c.path)), L(c.fileName)) << c.path;
    }
}
