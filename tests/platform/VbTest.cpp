/*
 * Pins down Basic-like text functions and conversions, together with the date, number and twips
 * formatters, by comparing fixed inputs with exact results. The tests share no state and can run
 * in any order. Longer lists of cases sit in tables run by one loop. Failed conversions are told
 * apart by the number the RuntimeError carries, not just by the fact that something was thrown.
 */
#include "RuntimeError.h"
#include "Runtime.h"
#include "Vb.h"

#include <gtest/gtest.h>

TEST(Vb, TrimTouchesBlanksOnly) {
    EXPECT_EQ(Vb::Trim(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    // Only the last blank goes. The tab in front shields the blank behind it, and the line break
    // stops the trimming from the right.
    EXPECT_EQ(Vb::Trim(QStringLiteral("\t a\r\n ")), QStringLiteral("\t a\r\n"));
    EXPECT_EQ(Vb::LTrim(QStringLiteral("  x ")), QStringLiteral("x "));
    EXPECT_EQ(Vb::RTrim(QStringLiteral("  x ")), QStringLiteral("  x"));
}

TEST(Vb, ValReadsTheLeadingNumber) {
    // Reading stops at the first character that cannot continue the number: "1.2.3" gives 1.2, and
    // "9.75e2" gives 9.75 because the exponent is not read. Text without a leading number gives 0,
    // not an error.
    const struct { const char* text; double value; } cases[] = {
        {"42", 42}, {"  17abc", 17}, {"-3.5x", -3.5}, {"abc", 0}, {"", 0}, {".5", 0.5}, {"1.2.3", 1.2}, {"+7", 7}, {"-", 0},
        {"007", 7}, {"-12 ", -12}, {"123456789012345", 123456789012345.0}, {"12345678901234567890", 12345678901234567890.0},
        {"42.", 42}, {"9.75e2", 9.75},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Vb::Val(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(Vb, WholeNumberConversionsRoundHalfToEvenAndCheckRange) {
    EXPECT_EQ(Vb::CLng(2.5), 2);
    EXPECT_EQ(Vb::CLng(3.5), 4);
    EXPECT_EQ(Vb::CLng(-2.5), -2);
    EXPECT_EQ(Vb::CLng(QStringLiteral(" 12 ")), 12);
    EXPECT_EQ(Vb::CInt(32767), 32767);
    EXPECT_EQ(Vb::CByte(255), 255);
    // Turns a raised RuntimeError into its number. It gives 0 when nothing was raised, so a
    // missing error fails the comparison.
    const auto number = [](auto f) {
        try {
            f();
        } catch (const RuntimeError& e) {
            return e.Number();
        }
        return 0;
    };
    // The accepted limits stand above: 255 and 32767 pass, while 32768 is one too many and a byte
    // has no negative values.
    EXPECT_EQ(number([] { Vb::CByte(300); }), Err::Overflow);
    EXPECT_EQ(number([] { Vb::CInt(32768); }), Err::Overflow);
    EXPECT_EQ(number([] { Vb::CByte(-1); }), Err::Overflow);
    EXPECT_EQ(number([] { Vb::CLng(QStringLiteral("abc")); }), Err::TypeMismatch);
    // An invalid QVariant plays the part of Null, which has an error number of its own, apart from
    // text that is no number.
    EXPECT_EQ(number([] { Vb::CLng(QVariant()); }), Err::InvalidUseOfNull);
    EXPECT_EQ(number([] { Vb::CBool(QVariant()); }), Err::InvalidUseOfNull);
    EXPECT_TRUE(Vb::CBool(-1));
    EXPECT_TRUE(Vb::CBool(QStringLiteral("True")));
    EXPECT_FALSE(Vb::CBool(0));
    // True is -1 as a number, as in Basic, not the 1 of C++.
    EXPECT_EQ(Vb::CLng(true), -1);
}

TEST(Vb, OneBasedTextHelpers) {
    EXPECT_EQ(Vb::Mid(QStringLiteral("abcdef"), 2, 3), QStringLiteral("bcd"));
    // A start past the end gives empty text, not an error.
    EXPECT_EQ(Vb::Mid(QStringLiteral("abc"), 5), QString());
    EXPECT_EQ(Vb::InStr(QStringLiteral("abcabc"), QStringLiteral("c")), 3);
    // The search begins at position 4, but the result still counts from the start of the text: 6,
    // not 3.
    EXPECT_EQ(Vb::InStr(4, QStringLiteral("abcabc"), QStringLiteral("c")), 6);
    EXPECT_EQ(Vb::InStr(QStringLiteral("abc"), QStringLiteral("C")), 0);
    EXPECT_EQ(Vb::InStr(QStringLiteral("abc"), QStringLiteral("C"), Qt::CaseInsensitive), 3);
    EXPECT_EQ(Vb::Left(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(Vb::Right(QStringLiteral("abc"), 2), QStringLiteral("bc"));
}

TEST(Formats, DatesUseTheCLocaleAndNumbersGroupByThousands) {
    const QDateTime when(QDate(2026, 12, 6), QTime(9, 5, 7));
    EXPECT_EQ(FormatDate(when, QStringLiteral("ddMMyyyyHHmmss")), QStringLiteral("06122026090507"));
    // MM is the month and mm the minutes. The day name must be the English one whatever the
    // system's language.
    EXPECT_EQ(FormatDate(when, QStringLiteral("ddd, dd/MM/yyyy HH:mm")), QStringLiteral("Sun, 06/12/2026 09:05"));
    const struct { qint64 v; const char* text; } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {2147483647, "2,147,483,647"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(double(c.v), QStringLiteral("#,###,###,##0")), QLatin1String(c.text));
    EXPECT_EQ(TwipsToPixels(15), 1);
    // One pixel is 15 twips: 7245 / 15 = 483.
    EXPECT_EQ(TwipsToPixels(7245), 483);
}

TEST(FormatNumber, DigitPatterns) {
    const struct {
        double value;
        const char* pattern;
        const char* out;
    } cases[] = {
        {1200, "########0", "1200"},
        {0, "########0", "0"},
        {1234567, "#,###,###,##0", "1,234,567"},
        {0, "#,###,###,##0", "0"},
        {999, "#,###,###,##0", "999"},
        {5, "000000000#", "0000000005"},
        {45000, "000000000#", "0000045000"},
        {123456789012.0, "000000000#", "123456789012"},
        {1200.6, "##########", "1201"},
        {0, "##########", ""},
        {-1500, "#,##0", "-1,500"},
        {3.14159, "0.00", "3.14"},
        {0.5, "#,##0 Bytes", "1 Bytes"},
    };
    // A 0 forces a digit and a # shows one only if needed, so zero gives "" with # alone. Digits
    // beyond the pattern are kept. Here 0.5 rounds up to 1, while CLng rounds halves to even.
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.out)) << c.value << " " << c.pattern;
}
