// Header text in the main window: received headers as people write them
// shown decoded in the list and the preview, at receive and when the folder
// is listed again from the stored header files; our own sent mail likewise;
// the stored files keep their bytes; a huge header is shown cut.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "MimeHeaderText.h"
#include "MimeMessage.h"
#include "Servers.h"
#include "TestSupport.h"
#include "WindowDriver.h"
#include "mMailHeaders.h"
#include "mMailStore.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace mainwindowtest;
using A = fMailTestAccess;

namespace {

// Each test puts header bytes on the server or into a mail folder, makes the window list them, and
// compares rows and preview labels with the expected text. One table of raw and shown pairs drives
// the first test, so the same entry serves to build the mail, find its row and check the stored
// file. Rows are found by their decoded subject, which means a subject that is decoded wrongly
// shows up as a missing row. Mail must be delivered before the receive, and files written before
// the folder is viewed. The preview fills some time after a click, so its labels are waited for.
QString u(const char* text) { return QString::fromUtf8(text); }
// Takes bytes, not text, so a caller may end a word in the middle of a character.
QByteArray b64Word(const QByteArray& bytes) { return "=?utf-8?B?" + bytes.toBase64() + "?="; }

// The raw fields go into the message unchanged, folds included; the shown ones are what both the
// list and the preview must display.
struct Written {
    const char* name;
    QByteArray from;     // the From field as written
    QByteArray subject;  // the Subject field as written
    QString shownFrom;
    QString shownSubject;
};

std::vector<Written> writtenHeaders() {
    // The cuts at bytes 21 and 43 fall between two-byte letters. The middle piece has 22 bytes,
    // one more than a multiple of three, so its base64 ends in "==" and decoding has to go on past
    // that padding.
    const QByteArray hebrew = u("שלום עולם, נושא ארוך במילים מרופדות").toUtf8();
    // The euro sign is three bytes: two end the first word and the third opens the next. Decoding
    // each word to text by itself would lose the character, so the bytes have to be joined first.
    const QByteArray euro = u("€").toUtf8();
    return {
        {"padded words", "a@x.test", b64Word(hebrew.left(21)) + "\r\n " + b64Word(hebrew.mid(21, 22)) + "\r\n " +
                                         b64Word(hebrew.mid(43)),
         u("a@x.test"), QString::fromUtf8(hebrew)},
        {"split character", "b@x.test", b64Word("x" + euro.left(2)) + " " + b64Word(euro.mid(2) + "y"), u("b@x.test"),
         u("x€y")},
        {"Q words", "c@x.test", "=?iso-8859-1?Q?Caf=E9_cr=E8me?=", u("c@x.test"), u("Café crème")},
        {"unknown charset", "d@x.test", "=?x-none?B?w6k=?= kept", u("d@x.test"), u("=?x-none?B?w6k=?= kept")},
        {"broken word", "e@x.test", "=?utf-8?B?w6k*?= kept", u("e@x.test"), u("=?utf-8?B?w6k*?= kept")},
        {"name with a comma", "=?utf-8?Q?Doe=2C_J=C3=B6hn?= <f@x.test>", "name", u("Doe, Jöhn <f@x.test>"), u("name")},
        {"folded with tabs", "g@x.test", "bug demonstration\r\n\tof a subject folded\r\n\tover three lines", u("g@x.test"),
         u("bug demonstration of a subject folded over three lines")},
        {"raw UTF-8", u("Jörg <h@x.test>").toUtf8(), u("Grüße aus Köln").toUtf8(), u("Jörg <h@x.test>"),
         u("Grüße aus Köln")},
    };
}

QByteArray message(const Written& w, int second) {
    return "From: " + w.from + "\r\nTo: bob@example.test\r\nSubject: " + w.subject +
           "\r\nDate: Thu, 17 Dec 2026 10:00:" + QByteArray::number(second).rightJustified(2, '0') +
           " +0000\r\nMessage-ID: <m" + QByteArray::number(second) + "@example.test>\r\n\r\nHello\r\n";
}

}  // namespace

class HeaderTextWindow : public DovecotWindowTest {
protected:
    // Rows count from 1 and the first match wins, so subjects in a test must differ. Without a
    // match the result is an empty item, which callers detect by its Index() not being above 0.
    ListItem rowWithSubject(const QString& subject) const {
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i)
            if (w->ListViewMessages->Item(i).SubItem(2) == subject) return w->ListViewMessages->Item(i);
        return ListItem();
    }
    // Scrolls first, because the item's rectangle is relative to the visible area and a click
    // outside it would miss. The list counts rows from 1 and the tree from 0, hence the minus one.
    void clickRow(const ListItem& row) {
        QTreeWidget* tree = w->ListViewMessages->Widget();
        row.EnsureVisible();
        const QRect r = tree->visualItemRect(tree->topLevelItem(row.Index() - 1));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Every written header has its row with the decoded From and Subject, and
    // a click shows them in the preview.
    void expectShown(const char* when) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next step.
        ASSERT_EQ(w->ListViewMessages->Count(), static_cast<int>(writtenHeaders().size())) << when;
        for (const Written& h : writtenHeaders()) {
            const ListItem row = rowWithSubject(h.shownSubject);
            ASSERT_TRUE(row.Index() > 0) << when << ": " << h.name;
            EXPECT_EQ(row.Text(), h.shownFrom) << when << ": " << h.name;
            // Each click starts from the same state, and the emptied label means the wait below
            // can only end on text this click put there.
            A::ListIndex(*w) = 0;
            w->lblBodySubject->setText(QString());
            clickRow(row);
            ASSERT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == h.shownSubject; }))
                << when << ": " << h.name << " shows " << w->lblBodySubject->text().toStdString();
            EXPECT_EQ(w->lblBodyFrom->text(), h.shownFrom) << when << ": " << h.name;
        }
    }
};

TEST_F(HeaderTextWindow, ReceivedHeadersAreShownDecodedAndStoredAsWritten) {
    testsupport::ModelessBoxes boxes;
    int second = 0;
    for (const Written& h : writtenHeaders()) server->deliver(QStringLiteral("bob"), message(h, ++second));
    A::Receive(*w);
    boxes.answer(7);
    expectShown("at receive");

    // Listed again from the stored header files.
    w->EMailFolderView(QStringLiteral("OUTBOX"));
    w->EMailFolderView(QStringLiteral("INBOX"));
    expectShown("listed again");

    // The header files keep the fields as they came.
    QByteArray stored;
    // The file names do not tell which subject is inside, so all header files are joined and
    // searched together.
    for (const QString& f : QDir(mMail::InboxFolder).entryList({QStringLiteral("INBX_H_*.822")}, QDir::Files))
        stored += testsupport::ReadFile(mMail::InboxFolder + f);
    // A folded subject must be found with its line breaks and tabs in place, and the closing CR LF
    // shows that nothing was added behind it.
    for (const Written& h : writtenHeaders()) EXPECT_TRUE(stored.contains("Subject: " + h.subject + "\r\n")) << h.name;
}

// Our own sent mail in the Outbox: the row and the preview decoded, the
// header file's bytes unchanged; a huge address field is shown cut.
TEST_F(HeaderTextWindow, OwnMailIsShownDecodedAndAHugeFieldCut) {
    const QString subject = u("דוח שנתי 😀 — Grüße");
    QByteArray huge;
    for (int i = 0; huge.size() < 2'000'000; ++i) huge += (i ? ",\r\n " : "") + QByteArray("u") + QByteArray::number(i) + "@x.test";
    const QByteArray bytes = "From: bob@example.test\r\nTo: Cy <cy@example.test>\r\nSubject: " +
                             MimeHeaderText::EncodeText(subject) + "\r\nDate: Fri, 05 Jan 2024 10:00:00 +0000\r\n\r\n";
    const QByteArray hugeBytes = "From: " + huge + "\r\nTo: cy@example.test\r\nSubject: " + huge +
                                 "\r\nDate: Fri, 05 Jan 2024 11:00:00 +0000\r\n\r\n";
    // The digits repeat the Date field as day, month, year and time: 05 Jan 2024 10:00:00 is
    // 05012024100000.
    const QString header = mMail::OutboxFolder + QStringLiteral("SENT_H_bob_05012024100000.822");
    const QString hugeHeader = mMail::OutboxFolder + QStringLiteral("SENT_H_bob_05012024110000.822");
    testsupport::WriteFile(header, bytes);
    testsupport::WriteFile(hugeHeader, hugeBytes);
    w->EMailFolderView(QStringLiteral("OUTBOX"));
    ASSERT_EQ(w->ListViewMessages->Count(), 2);
    const ListItem row = rowWithSubject(subject);
    ASSERT_GT(row.Index(), 0);
    A::ListIndex(*w) = 0;
    clickRow(row);
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == subject; }));
    EXPECT_EQ(testsupport::ReadFile(header), bytes);

    // With exactly two rows, the huge one is whichever the first search did not return, so the
    // sort order does not matter.
    const ListItem big = w->ListViewMessages->Item(row.Index() == 1 ? 2 : 1);
    // The kept characters plus one for the ellipsis, U+2026, checked next.
    EXPECT_EQ(big.SubItem(2).size(), mMail::kShownHeaderChars + 1);
    EXPECT_TRUE(big.SubItem(2).endsWith(QChar(0x2026)));
    A::ListIndex(*w) = 0;
    clickRow(big);
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == big.SubItem(2); }));
    EXPECT_LE(w->lblBodyFrom->text().size(), mMail::kShownHeaderChars + 1);
    EXPECT_EQ(testsupport::ReadFile(hugeHeader), hugeBytes);
}

// Subjects people write, built by our builder, delivered to Dovecot and
// received: each row and preview shows the subject whole.
TEST_F(HeaderTextWindow, BuiltSubjectsComeBackWholeThroughTheServer) {
    testsupport::ModelessBoxes boxes;
    const auto subjects = testsupport::HeaderSubjects();
    // One file serves all subjects: each round overwrites it and delivers its bytes before the
    // next. The ASSERT on Encode keeps a failed build from sending the previous message again.
    const QString file = mMail::AttachmentsFolder + QStringLiteral("built.822");
    for (const auto& [name, subject] : subjects) {
        // A new message each round, so recipients and parts do not pile up.
        MimeMessage built;
        built.SetFrom(QStringLiteral("יוסי כהן <y@x.test>"));
        built.ToList().Add(QStringLiteral("bob@example.test"));
        built.SetSubject(subject);
        built.SubParts().Add().SetContentData(QStringLiteral("body"));
        ASSERT_TRUE(built.Encode(file)) << name;
        server->deliver(QStringLiteral("bob"), testsupport::ReadFile(file));
    }
    A::Receive(*w);
    boxes.answer(7);
    ASSERT_EQ(w->ListViewMessages->Count(), static_cast<int>(subjects.size()));
    for (const auto& [name, subject] : subjects) {
        const ListItem row = rowWithSubject(subject);
        ASSERT_GT(row.Index(), 0) << name;
        EXPECT_EQ(row.Text(), QStringLiteral("יוסי כהן <y@x.test>")) << name;
    }
    // Relies on the helper's list ending with its longest subject.
    const QString longest = subjects.back().second;
    A::ListIndex(*w) = 0;
    clickRow(rowWithSubject(longest));
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == longest; }));
}
