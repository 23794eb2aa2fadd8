// The preview, the highlighted row and the row the commands act on stay one
// message through clicks, double-clicks, keys, receives and deletes; a
// message without a Date line keeps its receipt date; the count panel
// follows the rows. Real Dovecot on loopback, real clicks and keys.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "MailboxHelpers.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "TrovToolBar.h"
#include "WindowDriver.h"
#include "cButton.h"
#include "cToolBar.h"
#include "fMessage.h"
#include "mMailStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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

// Records each request and opens the real message window for it.
class OpeningFactory : public MessageWindowFactory {
public:
    explicit OpeningFactory(std::vector<MessageWindowRequest>* out) : m_out(out) {}
    void Open(const MessageWindowRequest& request) override {
        m_out->push_back(request);
        opened << fMessage::Open(request);
    }
    QList<QPointer<fMessage>> opened;

private:
    std::vector<MessageWindowRequest>* m_out;
};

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
