#include "SafeNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TEST(SafeNames, ReduceToOneComponent) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"report.pdf", "report.pdf"},   {"../../x", ".._.._x"},         {"/etc/passwd", "_etc_passwd"},
        {"a\\b", "a_b"},                {"..", "_"},                    {".", "_"},
        {"tab\there", "tab_here"},      {"nl\r\nx", "nl__x"},           {"del\x7f", "del_"},
        {"caf\xc3\xa9 \xe2\x82\xac.txt", "caf\xc3\xa9 \xe2\x82\xac.txt"}, {"", ""},
        {".hidden", ".hidden"},         {"...", "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeNames::SafeFileName(s(c.in)), s(c.out)) << c.in;
    EXPECT_EQ(SafeNames::SafeFileName(QString(QChar(0)) + s("x")), s("_x"));
    EXPECT_EQ(SafeNames::SafeFileName(s("a") + QChar(0) + s("b.txt")), s("a_b.txt"));
    EXPECT_EQ(SafeNames::SafeFileName(s("a;b"), s(";")), s("a_b"));
    EXPECT_EQ(SafeNames::SafeFileName(s("a;b")), s("a;b"));
}

// Names that show something else than they are, and names with nothing to show.
TEST(SafeNames, DirectionMarksGoAndBlankNamesAreNoNames) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"invoice\u202Efdp.exe", u"invoicefdp.exe"},  // right-to-left override
        {u"\u202Aa\u202Bb\u202Cc\u202Dd.txt", u"abcd.txt"},
        {u"\u2066a\u2067b\u2068c\u2069.pdf", u"abc.pdf"},
        {u"\u200Ename\u200F.doc", u"name.doc"},
        {u"\u05E9\u05DC\u05D5\u05DD.txt", u"\u05E9\u05DC\u05D5\u05DD.txt"},  // Hebrew letters stay
        {u"\u200B.txt", u"\u200B.txt"},                               // other format marks stay
        {u"   ", u""},
        {u" ", u""},
        {u"\u202E", u""},
        {u" \u202E ", u""},
        {u"\t", u"_"},
        {u" a ", u" a "},
        {u"a%00b.txt", u"a%00b.txt"},  // a percent sign is no escape in a file name
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(SafeNames::SafeFileName(in), QString::fromUtf16(c.out)) << in.toStdString();
        EXPECT_EQ(SafeNames::IsSafeFileName(in), in == QString::fromUtf16(c.out)) << in.toStdString();
    }
    QTemporaryDir dir;
    EXPECT_EQ(SafeNames::SafeJoin(dir.path(), s("   ")), QString());
    EXPECT_EQ(SafeNames::SafeJoin(dir.path(), s("a\u202Etxt.exe")), QString());
}

TEST(SafeNames, LongNamesKeepTheirExtensionWithinTheLimit) {
    const QString name = QString(300, QChar(0x00e9)) + s(".pdf");  // two bytes each on disk
    const QString safe = SafeNames::SafeFileName(name);
    EXPECT_TRUE(safe.endsWith(s(".pdf")));
    EXPECT_LE(QFile::encodeName(safe).size(), 255);
    EXPECT_GT(QFile::encodeName(safe).size(), 250);
}

TEST(SafeNames, JoinStaysInsideTheFolder) {
    QTemporaryDir dir;
    const QString folder = dir.path() + s("/");
    EXPECT_EQ(SafeNames::SafeJoin(folder, s("a.txt")), folder + s("a.txt"));
    EXPECT_EQ(SafeNames::SafeJoin(dir.path(), s("a.txt")), folder + s("a.txt"));
    for (const char* bad : {"", "..", ".", "../a", "a/b", "/etc/passwd", "a\\b"})
        EXPECT_EQ(SafeNames::SafeJoin(folder, s(bad)), QString()) << bad;
    EXPECT_EQ(SafeNames::SafeJoin(QString(), s("a")), QString());
    EXPECT_TRUE(SafeNames::IsDirectlyInside(folder, folder + s("x")));
    EXPECT_FALSE(SafeNames::IsDirectlyInside(folder, folder + s("sub/x")));
    EXPECT_FALSE(SafeNames::IsDirectlyInside(folder, folder + s("../x")));
}
