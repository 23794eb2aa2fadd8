/*
 * Checks how a name from outside becomes a single entry in a folder. SafeFileName repairs a name
 * by replacing characters, and IsSafeFileName accepts just those names the repair would leave
 * alone. ShownName makes hidden characters visible for display. SafeJoin does not repair: it
 * returns an empty string for a name it will not accept, so callers must test its result or repair
 * the name first.
 */
#include "SafeNames.h"

#include "HiddenNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Decodes UTF-8, so \xc3\xa9 becomes one character. The text ends at the first zero byte, which is
// why tests add a NUL as QChar(0).
QString s(const char* text) { return QString::fromUtf8(text); }
}  // namespace

// Slashes, backslashes and control characters become one underscore each, so CR LF gives two. Dots
// stay, except that a name of just "." or ".." becomes a single underscore.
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
    // The second argument names further characters to replace; without it the semicolon is kept.
    EXPECT_EQ(SafeNames::SafeFileName(s("a;b"), s(";")), s("a_b"));
    EXPECT_EQ(SafeNames::SafeFileName(s("a;b")), s("a;b"));
}

// Names that show something else than they are, and names with nothing to
// show: made visible where shown, replaced where written.
TEST(SafeNames, HiddenCharactersAreShownAndReplacedAndBlankNamesAreNoNames) {
    for (const testsupport::HiddenName& c : testsupport::HiddenNames()) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SafeNames::ShownName(c.name), c.shown);
        EXPECT_EQ(SafeNames::SafeFileName(c.name), c.written);
        EXPECT_EQ(SafeNames::IsSafeFileName(c.name), c.name == c.written);
        // What is written is itself safe, and shows as it is.
        if (!c.written.isEmpty()) {
            EXPECT_TRUE(SafeNames::IsSafeFileName(c.written));
            EXPECT_EQ(SafeNames::ShownName(c.written), c.written);
        }
    }
    EXPECT_EQ(SafeNames::SafeFileName(s("a%00b.txt")), s("a%00b.txt"));  // a percent sign is no escape in a file name
    EXPECT_EQ(SafeNames::SafeFileName(s("\t")), s("_"));
    EXPECT_EQ(SafeNames::ShownName(QString()), s("\"\""));
    // A lone half of a surrogate pair is no character.
    EXPECT_EQ(SafeNames::SafeFileName(s("a") + QChar(0xD800) + s("b")), s("a_b"));
    EXPECT_EQ(SafeNames::SafeFileName(QChar(0xDC00) + s("b")), s("_b"));
    QTemporaryDir dir;
    EXPECT_EQ(SafeNames::SafeJoin(dir.path(), s("   ")), QString());
    // U+202E turns the display order around, so this name would appear as "aexe.txt" although it
    // ends in .exe.
    EXPECT_EQ(SafeNames::SafeJoin(dir.path(), s("a\u202Etxt.exe")), QString());
    EXPECT_EQ(SafeNames::SafeJoin(dir.path(), s("zero\u200Bwidth.txt")), QString());
}

TEST(SafeNames, LongNamesKeepTheirExtensionWithinTheLimit) {
    // 300 letters take 600 bytes, 604 with the extension. Keeping ".pdf" leaves 251 of the 255
    // bytes, enough for 125 whole letters, so 254 bytes in all; the lower bound below catches a
    // cut that takes too much.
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
    // The folder may come with or without its trailing slash; the result is the same.
    EXPECT_EQ(SafeNames::SafeJoin(dir.path(), s("a.txt")), folder + s("a.txt"));
    for (const char* bad : {"", "..", ".", "../a", "a/b", "/etc/passwd", "a\\b"})
        EXPECT_EQ(SafeNames::SafeJoin(folder, s(bad)), QString()) << bad;
    EXPECT_EQ(SafeNames::SafeJoin(QString(), s("a")), QString());
    EXPECT_TRUE(SafeNames::IsDirectlyInside(folder, folder + s("x")));
    EXPECT_FALSE(SafeNames::IsDirectlyInside(folder, folder + s("sub/x")));
    // This path begins with the folder's own text yet leads out of it, so comparing prefixes would
    // not be enough.
    EXPECT_FALSE(SafeNames::IsDirectlyInside(folder, folder + s("../x")));
}
