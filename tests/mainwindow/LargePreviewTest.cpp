// The preview of a long body: its first screen shows at once and the rest
// goes in while the window runs. Whatever happens meanwhile (the fill runs to
// its end, another message is clicked, a key needs the whole text, the window
// closes), the box ends with exactly the text and link colours it shows when
// the whole body is put in at once. Real main window, real stored files.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "RichTextBox.h"
#include "TestSupport.h"
#include "WindowDriver.h"
#include "Rtf.h"
#include "mMailAddress.h"
#include "mMailStore.h"

#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace mainwindowtest;
using A = fMailTestAccess;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }
QByteArray n(int i) { return QByteArray::number(i); }

// About half a megabyte of links of every kind: FTP links long before any
// "http://" or "www." comes, a word longer than any part the box puts in at
// once, lone LF line ends, quoted addresses and trailing dots.
QByteArray longBody() {
    QByteArray b;
    for (int i = 0; i < 3000; ++i) b += "files at ftp://f.test/pub/" + n(i) + " or ann" + n(i) + "@x.test, ok\r\n";
    b += "start " + QByteArray(50000, 'y') + "@long.test " + QByteArray(40000, 'z') + " end\r\n";
    for (int i = 0; i < 9000; ++i) {
        switch (i % 4) {
        case 0: b += "see http://example.test/p" + n(i) + "/ now\r\n"; break;
        case 1: b += "visit www.w" + n(i) + ".test. or 'q" + n(i) + "@r.test'\r\n"; break;
        case 2: b += "a lone line end\n"; break;
        default: b += "mail \"x" + n(i) + "@y.test\" and ftp://g.test/" + n(i) + "\r\n"; break;
        }
    }
    return b + "last http://end.test";
}

// The underlined runs of an RTF text, as "start+length" at places of the
// text with CR LF line breaks; runs that touch are one.
QStringList underlinedRuns(const QByteArray& rtf) {
    QList<QPair<int, int>> runs;
    int at = 0;
    for (const Rtf::Paragraph& p : Rtf::Read(rtf).paragraphs) {
        for (const Rtf::Run& r : p.runs) {
            if (r.props.underline) {
                if (!runs.isEmpty() && runs.last().first + runs.last().second == at) runs.last().second += r.text.size();
                else runs.append({at, static_cast<int>(r.text.size())});
            }
            at += r.text.size();
        }
        at += 2;
    }
    QStringList out;
    for (const auto& [start, length] : runs) out << QStringLiteral("%1+%2").arg(start).arg(length);
    return out;
}

// The links of a text, found in it whole, in the same form.
QStringList linkRuns(const QString& text) {
    QList<QPair<int, int>> runs;
    for (const mMail::LinkSpan& link : mMail::LinkSpans(text)) {
        if (!runs.isEmpty() && runs.last().first + runs.last().second >= link.start)
            runs.last().second = std::max(runs.last().second, link.start + link.length - runs.last().first);
        else runs.append({link.start, link.length});
    }
    QStringList out;
    for (const auto& [start, length] : runs) out << QStringLiteral("%1+%2").arg(start).arg(length);
    return out;
}

// What the box shows: its text and its formats.
struct Shown {
    QString text;
    QByteArray rtf;
};

class LargePreviewTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        mMail::MailUserName = s("bob");
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        box = w->txtBodyMessage;
        view = box->editor();
        large = stored(1, s("long"), longBody());
        small = stored(2, s("short"), "Write to ann@x.test or see www.orvane.test.\r\n");
        w->EMailFolderView(s("INBOX"));
    }

    // A stored Inbox message with a plain text body; returns its content path.
    QString stored(int number, const QString& subject, const QByteArray& body) {
        const QString header = mMail::InboxFolder + s("INBX_H_bob_0201202410000%1_%1.822").arg(number);
        const QString head = s("From: ann@x.test\r\nTo: bob@x.test\r\nSubject: %1\r\nDate: Tue, 02 Jan 2024 10:00:0%2 +0000\r\n")
                                 .arg(subject)
                                 .arg(number);
        EXPECT_TRUE(mMail::EMailInboxHeaderWrite(header, head, 1000));
        const QString content = mMail::EMailHeaderFileName(header, 2);
        testsupport::WriteFile(content, head.toUtf8() + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body);
        return content;
    }
    // Clicks the message's row and waits for its preview to start.
    void preview(const QString& content) {
        const ListItem row = w->ListViewMessages->Find(content);
        ASSERT_TRUE(row.IsValid());
        ASSERT_TRUE(testsupport::ClickListRow(*w->ListViewMessages, row.Index()));
        ASSERT_TRUE(testsupport::WaitFor([&] { return !w->TimerSpeedShow->isActive() && A::MailState(*w) == 0; }));
    }
    Shown shown() const { return {box->Text(), box->TextRTF()}; }
    // What the box shows once the rest went in while the window ran.
    Shown filled() {
        EXPECT_TRUE(testsupport::WaitFor([&] { return !box->Filling(); }, std::chrono::seconds(120)));
        return shown();
    }
    // What the box shows of a message put in whole at once.
    Shown whole(const QString& content, const QString& other) {
        box->SetFillInSteps(false);
        preview(other);
        preview(content);
        const Shown result = shown();
        box->SetFillInSteps(true);
        return result;
    }

    fMail* w = nullptr;
    RichTextBox* box = nullptr;
    QTextEdit* view = nullptr;
    QString large, small;
};

TEST_F(LargePreviewTest, TheBodyEndsAsShownWholeWhateverComesDuringTheFill) {
    const Shown largeWhole = whole(large, small);
    const Shown smallWhole = whole(small, large);
    ASSERT_GT(largeWhole.text.size(), 400000);
    // Shown whole, the body has its links where a scan of its whole text finds them.
    const QStringList links = linkRuns(largeWhole.text);
    ASSERT_GT(links.size(), 5000);
    EXPECT_TRUE(underlinedRuns(largeWhole.rtf) == links);

    // Left to run: the first screen at once, the rest while the window runs.
    preview(large);
    EXPECT_TRUE(box->Filling());
    EXPECT_EQ(box->SelStart(), 0);
    const Shown ran = filled();
    EXPECT_EQ(ran.text, largeWhole.text);
    EXPECT_TRUE(ran.rtf == largeWhole.rtf);

    // Another message clicked in the middle: it alone is shown, and nothing
    // of the long one comes after it.
    preview(small);
    preview(large);
    ASSERT_TRUE(box->Filling());
    preview(small);
    EXPECT_FALSE(box->Filling());
    QTest::qWait(100);
    const Shown switched = shown();
    EXPECT_EQ(switched.text, smallWhole.text);
    EXPECT_TRUE(switched.rtf == smallWhole.rtf);

    // A key that goes to the end meets the whole text.
    preview(large);
    ASSERT_TRUE(box->Filling());
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(box->Filling());
    EXPECT_EQ(box->SelStart(), largeWhole.text.size());
    const Shown keyed = shown();
    EXPECT_EQ(keyed.text, largeWhole.text);
    EXPECT_TRUE(keyed.rtf == largeWhole.rtf);

    // Select all and copy: the whole text.
    preview(small);
    preview(large);
    ASSERT_TRUE(box->Filling());
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->SelText(), largeWhole.text);
}

// The window closes while the rest of a long body goes in: it is released and
// nothing of it runs afterwards.
TEST_F(LargePreviewTest, TheWindowClosesInTheMiddleOfAFill) {
    preview(large);
    ASSERT_TRUE(box->Filling());
    QPointer<fMail> window(w);
    QPointer<RichTextBox> shownBox(box);
    w->close();
    EXPECT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull() && shownBox.isNull();
    }));
    QTest::qWait(100);
}

}  // namespace
