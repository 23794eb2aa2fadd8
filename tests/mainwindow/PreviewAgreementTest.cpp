// The preview, the highlighted row and the row the commands act on stay one
// message through clicks, double-clicks, keys, receives and deletes; a
// message without a Date line keeps its receipt date; the count panel
// follows the rows. Real Dovecot on loopback, real clicks and keys.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "MailboxHelpers.h"
#include "RichTextBox.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "TrovToolBar.h"
#include "WindowDriver.h"
#include "cButton.h"
#include "cToolBar.h"
#include "fMessage.h"
#include "fMessageFind.h"
#include "mMailStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace mainwindowtest;
using A = fMailTestAccess;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

QByteArray dated(const QByteArray& subject, int minute) { return testsupport::PlainMessage(subject, minute, 0); }

class PreviewAgreementTest : public DovecotWindowTest {
protected:
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<fMessage*>(top)) m->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DovecotWindowTest::TearDown();
    }
    // Message windows open for real while the test lives.
    OpeningFactory* openReal() {
        auto factory = std::make_unique<OpeningFactory>(&windows);
        OpeningFactory* raw = factory.get();
        MessageWindowFactorySet(std::move(factory));
        return raw;
    }
    void deliver(const QByteArray& m) { server->deliver(s("bob"), m); }

    // A receive started from the Tools menu, waited for.
    void receive() {
        ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuToolsReciveMessages")));
        ASSERT_TRUE(testsupport::WaitFor([&] { return A::MailState(*w) == 0 && !w->Pop3().IsHeld(); }));
        settle();
    }
    // Waits until no preview is pending or running.
    void settle() {
        ASSERT_TRUE(testsupport::WaitFor([&] { return !w->TimerSpeedShow->isActive() && A::MailState(*w) == 0; }));
    }
    ListView& list() { return *w->ListViewMessages; }
    int rowOf(const QString& subject) {
        for (int i = 1; i <= list().Count(); ++i)
            if (list().Item(i).SubItem(2) == subject) return i;
        return 0;
    }
    QStringList selectedSubjects() {
        QStringList out;
        for (int i = 1; i <= list().Count(); ++i)
            if (list().Item(i).Selected()) out << list().Item(i).SubItem(2);
        return out;
    }
    // The preview's labels name the highlighted row, which is the list
    // position, and it is the subject given.
    void expectAgreement(const char* subject, int line = __builtin_LINE()) {
        SCOPED_TRACE(testing::Message() << "agreement at line " << line << " on " << subject);
        settle();
        const ListItem current = list().SelectedItem();
        ASSERT_TRUE(current.IsValid());
        EXPECT_TRUE(current.Selected());
        EXPECT_EQ(current.SubItem(2), s(subject));
        EXPECT_EQ(A::ListIndex(*w), current.Index());
        EXPECT_EQ(w->lblBodySubject->text(), current.SubItem(2));
        EXPECT_EQ(w->lblBodySent->text(), current.SubItem(3));
        EXPECT_EQ(w->lblBodyFrom->text(), current.Text());
    }
    QWidget* keyButton(const char* key) {
        cToolBar* band = w->TrovToolBarMain->Item(s("MESSAGES"));
        for (cButton* b : band->Items())
            if (b->Key() == QLatin1String(key)) return b->Control;
        return nullptr;
    }
    QStringList inboxFiles(const char* pattern) const {
        return QDir(mMail::InboxFolder).entryList({QLatin1String(pattern)}, QDir::Files, QDir::Name);
    }
    QString itemsText() const { return w->PanelText(s("ITEMS")); }
    // A double-click as the window system delivers it: press, release, then
    // the second press, the double-click and the second release.
    bool userDoubleClick(int row) {
        QTreeWidget* tree = list().Widget();
        QTreeWidgetItem* item = row >= 1 && row <= tree->topLevelItemCount() ? tree->topLevelItem(row - 1) : nullptr;
        if (!item) return false;
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &dbl);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
        return true;
    }

    testsupport::MsgBoxRecorder boxes;  // questions answered with their first button
};

// The sequence a user found: click A, double-click B, click B again; then
// arrows, Ctrl- and Shift-clicks, Reply, Delete and a receive. After each the
// preview, the highlighted row and what Reply and Delete act on agree.
TEST_F(PreviewAgreementTest, PreviewHighlightAndCommandsNameOneMessage) {
    mMail::DownloadMessageType = 1;  // contents stored, so a double-click opens
    OpeningFactory* opening = openReal();
    for (int i = 1; i <= 5; ++i) deliver(dated("M" + QByteArray::number(i), i));
    receive();
    ASSERT_EQ(list().Count(), 5);
    // Newest first: M5 .. M1.
    ASSERT_EQ(rowOf(s("M5")), 1);

    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("M4"))));
    expectAgreement("M4");

    windows.clear();
    ASSERT_TRUE(userDoubleClick(rowOf(s("M3"))));
    expectAgreement("M3");
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.back().sMessageFileName, list().Item(rowOf(s("M3"))).Key());
    ASSERT_FALSE(opening->opened.isEmpty());
    ASSERT_TRUE(opening->opened.back());
    EXPECT_EQ(opening->opened.back()->txtSubject->text(), s("M3"));

    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("M3"))));
    expectAgreement("M3");

    // Reply answers the message the preview shows.
    windows.clear();
    QTest::mouseClick(keyButton("MESSAGE_REPLY"), Qt::LeftButton);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].sForward, s("REPLY"));
    EXPECT_EQ(windows[0].sMessageFileName, list().Item(rowOf(s("M3"))).Key());
    ASSERT_TRUE(opening->opened.back());
    EXPECT_TRUE(opening->opened.back()->txtSubject->text().endsWith(s("M3"))) << opening->opened.back()->txtSubject->text().toStdString();

    // Arrows move the preview with the highlight.
    QTest::keyClick(list().Widget(), Qt::Key_Down);
    expectAgreement("M2");
    QTest::keyClick(list().Widget(), Qt::Key_Up);
    expectAgreement("M3");

    // Ctrl-click adds a row and Shift-click a range without a preview; Reply
    // and the right-click Delete then act on exactly the rows selected.
    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("M1")), Qt::ControlModifier));
    settle();
    EXPECT_EQ(selectedSubjects(), (QStringList{s("M3"), s("M1")}));
    windows.clear();
    QTest::mouseClick(keyButton("MESSAGE_REPLY"), Qt::LeftButton);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].sMessageFileName, list().Item(rowOf(s("M3"))).Key());
    EXPECT_EQ(windows[1].sMessageFileName, list().Item(rowOf(s("M1"))).Key());
    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("M5")), Qt::ShiftModifier));
    settle();
    EXPECT_EQ(selectedSubjects(), (QStringList{s("M5"), s("M4"), s("M3"), s("M2"), s("M1")}));

    // A plain click on the row that is already the list position shows it.
    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("M5"))));
    expectAgreement("M5");

    // Delete moves the previewed message, and only it, to Deleted Items; the
    // next row is then previewed and highlighted.
    const QString m5 = list().Item(rowOf(s("M5"))).Key();
    const QString m4 = list().Item(rowOf(s("M4"))).Key();
    QTest::keyClick(list().Widget(), Qt::Key_Delete);
    settle();
    EXPECT_FALSE(QFile::exists(m5));
    EXPECT_TRUE(QFile::exists(m4));
    EXPECT_TRUE(QFile::exists(mMail::DeletedFolder + QFileInfo(m5).fileName()));
    EXPECT_EQ(list().Count(), 4);
    expectAgreement("M4");
    EXPECT_EQ(itemsText(), s("4 Items"));

    // A receive ends on the newest new message, previewed and highlighted
    // (M5, still on the server, comes back too).
    deliver(dated("M6", 30));
    receive();
    expectAgreement("M6");
    EXPECT_EQ(list().Count(), 6);
    EXPECT_EQ(itemsText(), s("6 Items"));
}

// A message with no Date line is dated by its receipt, the stamp its header
// file's name carries: the same Sent text after the receive and after every
// listing, in the preview too, and no entry in "Errors.Txt".
TEST_F(PreviewAgreementTest, AMessageWithoutDateKeepsItsReceiptDate) {
    deliver("From: alice@example.test\r\nTo: bob@example.test\r\nSubject: Undated\r\n"
            "Message-ID: <undated@example.test>\r\n\r\nNo date here\r\n");
    deliver(dated("Dated", 5));
    const QString log = folder().file(s("Errors.Txt"));
    const QByteArray logBefore = testsupport::ReadFile(log);
    receive();
    ASSERT_EQ(list().Count(), 2);
    const ListItem undated = list().Item(rowOf(s("Undated")));
    const QString sent = undated.SubItem(3);
    const QStringList headers = inboxFiles("INBX_H_*.822");
    ASSERT_EQ(headers.size(), 2);
    QString header;
    for (const QString& h : headers)
        if (testsupport::ReadFile(mMail::InboxFolder + h).contains("Subject: Undated")) header = h;
    ASSERT_FALSE(header.isEmpty());
    // The stamp of "INBX_H_bob_<ddMMyyyyHHmmss>_<n>.822", as the list shows dates.
    const QDateTime receipt = QDateTime::fromString(header.section(QLatin1Char('_'), 3, 3), s("ddMMyyyyHHmmss"));
    ASSERT_TRUE(receipt.isValid()) << header.toStdString();
    const QString expected = QLocale::c().toString(receipt, s("ddd, dd/MM/yyyy HH:mm"));
    EXPECT_EQ(sent, expected);

    for (int listing = 1; listing <= 3; ++listing) {
        SCOPED_TRACE(listing);
        ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuGotoMailInbox")));
        settle();
        ASSERT_EQ(list().Count(), 2);
        EXPECT_EQ(list().Item(rowOf(s("Undated"))).SubItem(3), expected);
    }
    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("Undated"))));
    expectAgreement("Undated");
    EXPECT_EQ(w->lblBodySent->text(), expected);
    EXPECT_EQ(testsupport::ReadFile(log), logBefore);
}

// Find Next over a folder whose hit lies far below the current row: the row
// found becomes the list position and is previewed as a click on it is, and
// Reply, Open and Delete act on it. With several hits selected the first one
// is the list position and the preview.
TEST_F(PreviewAgreementTest, FindNextPreviewsTheRowFound) {
    mMail::DownloadMessageType = 1;  // contents stored at the receive
    OpeningFactory* opening = openReal();
    for (int i = 1; i <= 80; ++i) {
        QByteArray subject = "M" + QByteArray::number(i);
        if (i == 3) subject = "BIG";
        if (i == 10) subject = "Pair one";
        if (i == 20) subject = "Pair two";
        deliver(testsupport::PlainMessage(subject, i / 60, i % 60));
    }
    receive();
    ASSERT_EQ(list().Count(), 80);
    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("M80"))));
    expectAgreement("M80");

    ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuFindMessages")));
    fMessageFind* find = w->findChild<fMessageFind*>();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    QTest::keyClicks(find->txtFind, s("BIG"));
    QTest::mouseClick(find->btnFindNext, Qt::LeftButton);
    expectAgreement("BIG");
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("Body of BIG")));
    EXPECT_EQ(selectedSubjects(), QStringList{s("BIG")});
    const QString big = list().Item(rowOf(s("BIG"))).Key();

    windows.clear();
    QTest::mouseClick(keyButton("MESSAGE_REPLY"), Qt::LeftButton);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].sMessageFileName, big);
    ASSERT_TRUE(opening->opened.back());
    EXPECT_EQ(opening->opened.back()->txtTo->text(), s("alice@example.test"));
    EXPECT_EQ(opening->opened.back()->txtSubject->text(), s("BIG"));

    windows.clear();
    ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuToolsOpenMessage")));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].sMessageFileName, big);
    EXPECT_EQ(windows[0].sForward, QString());

    // Delete moves the message found, and only it, to Deleted Items.
    QTest::keyClick(list().Widget(), Qt::Key_Delete);
    settle();
    EXPECT_FALSE(QFile::exists(big));
    EXPECT_TRUE(QFile::exists(mMail::DeletedFolder + QFileInfo(big).fileName()));
    EXPECT_EQ(list().Count(), 79);
    EXPECT_EQ(rowOf(s("BIG")), 0);

    // Several hits: all selected, the first in list order previewed.
    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("M80"))));
    expectAgreement("M80");
    QTest::mouseClick(find->chkMultiSelect, Qt::LeftButton);
    ASSERT_TRUE(find->chkMultiSelect->isChecked());
    find->txtFind->clear();
    QTest::keyClicks(find->txtFind, s("Pair"));
    QTest::mouseClick(find->btnFindNext, Qt::LeftButton);
    expectAgreement("Pair two");
    EXPECT_EQ(selectedSubjects(), (QStringList{s("Pair two"), s("Pair one")}));
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("Body of Pair two")));
}

// Reply, Reply All and Forward on rows received as headers only fetch the
// message first, and the window opens filled from the whole message, with
// the quote the signature mode adds; a double-click on such a row fetches,
// shows and opens it. The preview stays on the row throughout.
TEST_F(PreviewAgreementTest, RowsNotStoredAreFetchedBeforeTheyAreAnswered) {
    mMail::DownloadMessageType = 2;  // contents on click
    mMail::AutoSignatureMode = 2;    // replies and forwards quote the message
    testsupport::WriteFile(folder().file(s("AutoSignature.Rtf")), "{\\rtf1\\ansi Bob\\par}");
    OpeningFactory* opening = openReal();
    for (int i = 1; i <= 6; ++i) deliver(dated("R" + QByteArray::number(i), i));
    boxes.answerWith({7});  // the new-mail question: No
    receive();
    ASSERT_EQ(list().Count(), 6);
    expectAgreement("R6");

    const struct {
        const char* subject;
        const char* key;
        const char* mode;
        const char* title;
        const char* to;  // a reply goes to the sender
    } cases[] = {{"R6", "MESSAGE_REPLY", "REPLY", "Re: R6", "alice@example.test"},
                 {"R5", "MESSAGE_FORWARD", "FORWARD", "FW: R5", nullptr},
                 {"R4", "MESSAGE_REPLY_ALL", "REPLY_ALL", "Re: R4", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s(c.subject))));
        expectAgreement(c.subject);
        const ListItem row = list().Item(rowOf(s(c.subject)));
        ASSERT_TRUE(row.Bold());
        ASSERT_FALSE(QFile::exists(row.Key()));
        windows.clear();
        QTest::mouseClick(keyButton(c.key), Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(row.Key()));
        EXPECT_FALSE(row.Bold());
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].sForward, s(c.mode));
        EXPECT_EQ(windows[0].sMessageFileName, row.Key());
        ASSERT_TRUE(opening->opened.back());
        const fMessage& m = *opening->opened.back();
        EXPECT_EQ(m.txtSubject->text(), s(c.title));
        if (c.to) EXPECT_EQ(m.txtTo->text(), s(c.to));
        const QString body = m.txtBodyText->Text();
        EXPECT_TRUE(body.contains(s("--- Original Message ---"))) << body.toStdString();
        EXPECT_TRUE(body.contains(s("Body of ") + s(c.subject))) << body.toStdString();
        expectAgreement(c.subject);
        EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("Body of ") + s(c.subject)));
    }

    // Two rows picked: each is fetched and answered; the preview keeps the
    // row it showed, and the list position stays on the row picked last.
    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("R3"))));
    expectAgreement("R3");
    ASSERT_TRUE(testsupport::ClickListRow(list(), rowOf(s("R2")), Qt::ControlModifier));
    settle();
    const ListItem r3 = list().Item(rowOf(s("R3"))), r2 = list().Item(rowOf(s("R2")));
    windows.clear();
    QTest::mouseClick(keyButton("MESSAGE_REPLY"), Qt::LeftButton);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].sMessageFileName, r3.Key());
    EXPECT_EQ(windows[1].sMessageFileName, r2.Key());
    EXPECT_TRUE(QFile::exists(r3.Key()));
    EXPECT_TRUE(QFile::exists(r2.Key()));
    ASSERT_TRUE(opening->opened.back());
    EXPECT_EQ(opening->opened.back()->txtSubject->text(), s("Re: R2"));
    EXPECT_TRUE(opening->opened.back()->txtBodyText->Text().contains(s("Body of R2")));
    settle();
    EXPECT_EQ(w->lblBodySubject->text(), s("R3"));
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("Body of R3")));
    EXPECT_EQ(A::ListIndex(*w), r2.Index());

    windows.clear();
    const ListItem r1 = list().Item(rowOf(s("R1")));
    ASSERT_FALSE(QFile::exists(r1.Key()));
    ASSERT_TRUE(userDoubleClick(r1.Index()));
    settle();
    EXPECT_TRUE(QFile::exists(r1.Key()));
    EXPECT_FALSE(r1.Bold());
    expectAgreement("R1");
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("Body of R1")));
    // Fetched, it opens at once.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].sMessageFileName, r1.Key());
    EXPECT_EQ(windows[0].sForward, QString());
}

// When the content cannot be had, Reply, Forward and the double-click open
// no window and the user is told: the settings keep headers only, or the
// server is stopped.
TEST_F(PreviewAgreementTest, ARowThatCannotBeFetchedOpensNoWindow) {
    testsupport::DovecotServer own({{s("bob"), s("bobs pass")}});
    ASSERT_TRUE(own.ok()) << own.error().toStdString();
    mMail::MailServerAddres = QStringLiteral("127.0.0.1:%1").arg(own.port());
    openReal();
    for (int i = 1; i <= 2; ++i) own.deliver(s("bob"), dated("F" + QByteArray::number(i), i));
    boxes.answerWith({7});
    receive();
    ASSERT_EQ(list().Count(), 2);
    const ListItem f1 = list().Item(rowOf(s("F1"))), f2 = list().Item(rowOf(s("F2")));
    const QString log = folder().file(s("Errors.Txt"));

    // Headers only: nothing is fetched, and the box says why.
    mMail::DownloadMessageType = 4;
    ASSERT_TRUE(testsupport::ClickListRow(list(), f2.Index()));
    expectAgreement("F2");
    size_t shown = boxes.shown().size();
    windows.clear();
    QTest::mouseClick(keyButton("MESSAGE_REPLY"), Qt::LeftButton);
    EXPECT_TRUE(windows.empty());
    EXPECT_FALSE(QFile::exists(f2.Key()));
    ASSERT_EQ(boxes.shown().size(), shown + 1);
    EXPECT_TRUE(boxes.shown().back().prompt.contains(s("headers only"))) << boxes.shown().back().prompt.toStdString();

    // The server stopped: the fetch fails, no window opens, and it is said.
    mMail::DownloadMessageType = 2;
    own.kill();
    for (const char* key : {"MESSAGE_REPLY", "MESSAGE_FORWARD"}) {
        SCOPED_TRACE(key);
        shown = boxes.shown().size();
        QTest::mouseClick(keyButton(key), Qt::LeftButton);
        settle();
        EXPECT_TRUE(windows.empty());
        EXPECT_FALSE(QFile::exists(f2.Key()));
        EXPECT_TRUE(f2.Bold());
        ASSERT_GT(boxes.shown().size(), shown);
        EXPECT_TRUE(boxes.shown().back().prompt.contains(s("could not be fetched")))
            << boxes.shown().back().prompt.toStdString();
        expectAgreement("F2");
    }
    const QByteArray logBefore = testsupport::ReadFile(log);
    ASSERT_TRUE(userDoubleClick(f1.Index()));
    settle();
    EXPECT_TRUE(windows.empty());
    EXPECT_FALSE(QFile::exists(f1.Key()));
    EXPECT_GT(testsupport::ReadFile(log).size(), logBefore.size());
    expectAgreement("F1");
}

// The count panel equals the rows after a receive, a delete and a listing,
// also when a header file in the folder does not load.
TEST_F(PreviewAgreementTest, TheCountPanelFollowsTheRows) {
    ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuGotoMailInbox")));
    settle();
    EXPECT_EQ(itemsText(), s("0 Items"));
    for (int i = 1; i <= 3; ++i) deliver(dated("C" + QByteArray::number(i), i));
    receive();
    EXPECT_EQ(list().Count(), 3);
    EXPECT_EQ(itemsText(), s("3 Items"));

    ASSERT_TRUE(testsupport::ClickListRow(list(), 1));
    settle();
    ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuFileDeleteFiles")));
    settle();
    EXPECT_EQ(list().Count(), 2);
    EXPECT_EQ(itemsText(), s("2 Items"));

    // A header file that is no message gives no row and no count.
    testsupport::WriteFile(mMail::InboxFolder + s("INBX_H_bob_01012024100000_9.822"), "not a message");
    ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuGotoMailInbox")));
    settle();
    EXPECT_EQ(list().Count(), 2);
    EXPECT_EQ(itemsText(), s("2 Items"));

    // At the window's font the panel holds a five-digit count whole.
    const QRect items = w->StatusBarState->PanelRect(w->StatusBarState->Panels().Item("ITEMS"));
    EXPECT_GE(items.width() - 8, w->StatusBarState->fontMetrics().horizontalAdvance(s("12345 Items")));
}

}  // namespace
