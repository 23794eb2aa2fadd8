// Text a server sent, as people read it: UTF-8 where its bytes are UTF-8,
// else byte by byte; control characters as blanks wherever it is shown (a
// status panel, a message box).

#include "MsgBox.h"
#include "StatusBar.h"
#include "TextUtils.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(ServerText, UnicodeWhereValidElseByteByByte) {
    const struct {
        QByteArray bytes;
        QString text;
        bool utf8;
    } cases[] = {
        {"250 ok", U("250 ok"), true},
        {"", U(""), true},
        {"554 Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC", U("554 Größe 日本 €"), true},
        // Latin-1: not UTF-8, every byte one character
        {"554 Gr\xF6\xDF" "e", U("554 Größe"), false},
        // a UTF-8 sequence cut short is no UTF-8: nothing is lost either
        {"550 \xE6\x97", QString::fromLatin1("550 \xE6\x97"), false},
        // control characters are decoded as they are (shown ones are blanked)
        {"550 a\x01\x1b[31m", QString::fromLatin1("550 a\x01\x1b[31m"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        bool utf8 = !c.utf8;
        EXPECT_EQ(TextUtils::ServerText(c.bytes, &utf8), c.text);
        EXPECT_EQ(utf8, c.utf8);
        EXPECT_EQ(TextUtils::ServerText(c.bytes), c.text);
    }
}

TEST(ServerText, ControlCharactersAreBlanks) {
    const struct {
        QString text;
        QString oneLine;
        QString lines;  // keeping line breaks
    } cases[] = {
        {U("plain Größe 日本"), U("plain Größe 日本"), U("plain Größe 日本")},
        {U("a\x01" "b\x1b[31mc\x7f" "d"), U("a b [31mc d"), U("a b [31mc d")},
        {U("tab\there"), U("tab here"), U("tab here")},
        {U("one\r\ntwo\rthree\nfour"), U("one  two three four"), U("one\r\ntwo\rthree\nfour")},
        // C1 controls, line and paragraph separators
        {U("a\u0085b\u009bc\u2028d\u2029e"), U("a b c d e"), U("a b c d e")},
        {QString(QChar(0)) + U("x"), U(" x"), U(" x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TextUtils::ControlsBlanked(c.text), c.oneLine);
        EXPECT_EQ(TextUtils::ControlsBlanked(c.text, true), c.lines);
    }
}

// Every status panel and every box shows control characters as blanks,
// whoever gives it the text; a box keeps its line breaks.
TEST(ServerText, PanelsAndBoxesBlankControlCharacters) {
    TrovStatusBar bar;
    bar.Panels().Add(1, QStringLiteral("TEXT"), 0, QString());
    StatusPanel panel = bar.Panels().Item("TEXT");
    panel.SetText(U("+OK 1 uid\x01\x1b[31mred\r\n"));
    EXPECT_EQ(panel.Text(), U("+OK 1 uid  [31mred  "));

    QString prompt;
    const MsgBoxHandler before = SetMsgBoxHandler([&](const QString& p, int, const QString&) {
        prompt = p;
        return 1;
    });
    MsgBox(U("Error: 550\x1b[31m red\x07\rSource File Name: x\r\ny"), 64, U("Orvane"));
    SetMsgBoxHandler(before);
    EXPECT_EQ(prompt, U("Error: 550 [31m red \rSource File Name: x\r\ny"));
}
