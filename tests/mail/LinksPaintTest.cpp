// Links in a rich-text body: coloured blue and underlined where they stand.

#include "MailTestSupport.h"
#include "RichTextBox.h"
#include "TestSupport.h"
#include "mMailAddress.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

// The box's text with each painted character run in "[...]": a character
// counts as painted when it is blue and underlined.
QString painted(RichTextBox& box) {
    const QString text = box.Text();
    QString out;
    bool inLink = false;
    for (int i = 0; i < text.size(); ++i) {
        box.SetSelStart(i);
        box.SetSelLength(1);
        const bool link = box.SelColor() == QColor(0, 0, 255) && box.SelUnderline() == true;
        if (link != inLink) out += link ? QLatin1Char('[') : QLatin1Char(']');
        inLink = link;
        out += text.at(i);
    }
    if (inLink) out += QLatin1Char(']');
    return out;
}

TEST(LinksPaint, ColoursAndUnderlinesEachLinkAndPutsTheCaretAtTheStart) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"www.orvane.test", "[www.orvane.test]"},
        {"Write to ann@x.org.", "Write to [ann@x.org]."},
        {"ann@x.org wrote:\r\nsee http://a.test/b/ now", "[ann@x.org] wrote:\r\nsee [http://a.test/b]/ now"},
        {"Files at ftp://f.test/pub and www.w.test'", "Files at [ftp://f.test/pub] and [www.w.test]'"},
    };
    for (const Case& c : cases) {
        RichTextBox box;
        box.SetText(QString::fromUtf8(c.text));
        box.SetSelStart(3);
        mMail::LinksPaint(box);
        EXPECT_EQ(box.SelStart(), 0) << c.text;
        EXPECT_EQ(box.SelLength(), 0) << c.text;
        EXPECT_EQ(painted(box), QString::fromUtf8(c.expected)) << c.text;
    }
}

// A shown box relaid itself out after every link (minutes for a long body
// full of links): all links are painted as one change.
TEST(LinksPaint, AShownBodyIsPaintedInOneChange) {
    QString text;
    for (int i = 0; i < 300; ++i) text += QStringLiteral("see http://a.test/%1 or ann%1@x.org now\r\n").arg(i);
    RichTextBox box;
    box.resize(400, 300);
    box.show();
    box.SetText(text);
    int changes = 0;
    QObject::connect(&box, &RichTextBox::Change, [&] { ++changes; });
    mMail::LinksPaint(box);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.SelStart(), 0);
    const QString shown = painted(box);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("see [http://a.test/0] or [ann0@x.org] now\r\n"))) << shown.left(80).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("see [http://a.test/299] or [ann299@x.org] now\r\n"))) << shown.right(80).toStdString();
}

TEST(LinksPaint, ABodyWithoutLinksIsLeftAsItWas) {
    for (const char* text : {"Nothing to see here.\r\nReally nothing.", ""}) {
        RichTextBox box;
        box.SetText(QString::fromUtf8(text));
        const QByteArray before = box.TextRTF();
        box.SetSelStart(QString::fromUtf8(text).size() > 4 ? 4 : 0);
        const int caret = box.SelStart();
        mMail::LinksPaint(box);
        EXPECT_EQ(box.SelStart(), caret) << text;
        EXPECT_EQ(box.SelLength(), 0) << text;
        EXPECT_EQ(box.TextRTF(), before) << text;
    }
}

}  // namespace
