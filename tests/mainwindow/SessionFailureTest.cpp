// Failures of the POP3 session after the log-in, through the real main window
// on a scripted server: a reply past its bound, a stall past the time-out, a
// close in the middle of a reply, and unique ids the control refuses. Each is
// said: in the status text beside the counts, in "Errors.Txt", and in a box
// when the user asked for the fetch.

#include "ScriptedWindowFixture.h"

#include "ListView.h"
#include "Pop3Support.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "Vantor.h"
#include "WindowDriver.h"
#include "TrovToolBar.h"
#include "cButton.h"
#include "cMessage.h"
#include "cToolBar.h"
#include "mMailStore.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace mainwindowtest;
using A = fMailTestAccess;

namespace {

// How a reply goes wrong.
enum class Fault {
    Endless,  // a data line that never ends
    Stall,    // half the reply, then silence past the time-out
    Close,    // half the reply, then the connection closed
    Refused,  // "-ERR" in place of the reply
};

const char* faultName(Fault f) {
    switch (f) {
        case Fault::Endless: return "endless line";
        case Fault::Stall: return "stall";
        case Fault::Close: return "close";
        case Fault::Refused: return "-ERR";
    }
    return "";
}

// How the control's text for a reply cut by the fault ends.
QString faultText(Fault f) {
    switch (f) {
        case Fault::Endless: return QStringLiteral("The server sent a line longer than 4194304 bytes; connection closed");
        case Fault::Stall: return QStringLiteral("Program determining timeout error");
        case Fault::Close: return QStringLiteral("The server closed the connection");
        case Fault::Refused: return QStringLiteral("-ERR Message is gone");
    }
    return QString();
}

class SessionFailureTest : public ScriptedWindowTest {
protected:
    void SetUp() override {
        ScriptedWindowTest::SetUp();
        server.messages = {ScriptedMessage(1) + QByteArray("A line of the body.\r\n").repeated(2000), ScriptedMessage(2)};
    }

    QByteArray errorLog() const { return testsupport::ReadFile(folder().file(QStringLiteral("Errors.Txt"))); }
    QString panel() const { return w->PanelText(QStringLiteral("TEXT")); }
    // Answers the first command that begins with `command` with the fault
    // (the first part of the correct reply comes before it); every other
    // command as the server does. A stall moves the clock past the time-out
    // once the first part has reached the control.
    void faultOn(const QByteArray& command, Fault fault) {
        faulted = false;
        // The stall's clock runs from before the session starts.
        clock.reset();
        if (fault == Fault::Stall) clock = std::make_unique<pop3test::ManualClock>();
        server.onCommand = [this, command, fault](const QByteArray& line) {
            if (faulted || !line.startsWith(command)) return server.answer(line);
            faulted = true;
            if (fault == Fault::Refused) return server.send("-ERR Message is gone\r\n");
            const QByteArray reply = replyTo(line);
            const QByteArray part = reply.left(reply.indexOf("\r\n", reply.size() / 2) + 2);
            server.send(part);
            switch (fault) {
                case Fault::Endless: server.session()->flood(8 * 1024 * 1024); break;
                case Fault::Close: server.closeClient(); break;
                case Fault::Stall: stallAfterFirstPart(); break;
                case Fault::Refused: break;
            }
        };
    }

    // Answers the first command that begins with `command` with `reply` (an
    // empty one opens a header line that never ends); every other command as
    // the server does. `sent` tells when the reply has gone out.
    void replyOnceTo(const QByteArray& command, const QByteArray& reply, bool& sent) {
        sent = false;
        server.onCommand = [this, command, reply, &sent](const QByteArray& line) {
            if (sent || !line.startsWith(command)) return server.answer(line);
            sent = true;
            if (reply.isEmpty()) {
                server.send("+OK\r\nSubject: ");
                server.session()->flood(8 * 1024 * 1024);
            } else {
                server.send(reply + "\r\n");
            }
        };
    }

    // The correct reply to RETR n or TOP n 0, as the server sends it.
    QByteArray replyTo(const QByteArray& line) const {
        const QByteArray& m = server.messages.at(line.split(' ').value(1).toInt() - 1);
        if (line.startsWith("RETR")) return "+OK " + QByteArray::number(m.size()) + " octets\r\n" + ScriptedServer::retrReply(m);
        return "+OK\r\n" + ScriptedServer::retrReply(m.left(m.indexOf("\r\n\r\n") + 4));
    }

    // The clock jumps past the time-out, again and again, while the first
    // part of the reply is in the control's file: the silence after it is
    // then too long, whenever the last of that part arrived.
    void stallAfterFirstPart() {
        auto* poll = new QTimer(w);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, arrived = false]() mutable {
            Vantor* control = w->oMessage->oControl;
            if (control && control->BytesWritten() > 0) {
                arrived = true;
                clock->jump(15);
            } else if (arrived) {
                poll->deleteLater();
            }
        });
        poll->start();
    }

    void receiveAndAnswerNo() {
        testsupport::ModelessBoxes question;
        A::Receive(*w);
        if (question.open()) question.answer(7);
    }

    std::unique_ptr<pop3test::ManualClock> clock;
    bool faulted = false;
};

}  // namespace

// Content fetched during a receive, cut by each fault: the header is stored,
// the content is not, and the run says why beside its counts and logs it;
// nothing more is sent on the ended session. Only messages stored whole are
// counted as received and offered by the new-mail question: none when the
// first message's content failed, the first when the second's did.
TEST_F(SessionFailureTest, ReceiveWithContentSaysWhyTheDownloadFailed) {
    mMail::DownloadMessageType = 1;
    std::vector<MessageWindowRequest> opened;
    MessageWindowFactorySet(std::make_unique<RecordingFactory>(&opened));
    const auto factoryEnd = qScopeGuard([] { MessageWindowFactorySet(nullptr); });
    const struct {
        Fault fault;
        int failing;  // the message whose RETR is cut
    } cases[] = {{Fault::Endless, 1}, {Fault::Stall, 1}, {Fault::Close, 1}, {Fault::Refused, 1}, {Fault::Close, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << faultName(c.fault) << " on message " << c.failing);
        for (const QString& f : QDir(mMail::InboxFolder).entryList(QDir::Files)) QFile::remove(mMail::InboxFolder + f);
        QFile::remove(folder().file(QStringLiteral("Errors.Txt")));
        w->EMailFolderView(QStringLiteral("INBOX"));
        const QByteArray retr = "RETR " + QByteArray::number(c.failing);
        faultOn(retr, c.fault);
        testsupport::MsgBoxRecorder boxes;
        testsupport::ModelessBoxes question;
        const int sentBefore = server.commands().size();
        A::Receive(*w);
        const QString failure = QStringLiteral("Error Fetching Content of Message No. %1: Error retrieving the message: ")
                                    .arg(c.failing) + faultText(c.fault);
        const QString counts = c.failing == 2 ? QStringLiteral("1 Messages Downloaded Succsucfuly !  (2/2)  ")
                                              : QStringLiteral("No Messages to Download !  (1/2)  ");
        EXPECT_EQ(panel().toStdString(), (counts + failure).toStdString());
        EXPECT_TRUE(errorLog().contains(failure.toLatin1())) << errorLog().constData();
        EXPECT_TRUE(boxes.shown().empty());
        ASSERT_EQ(w->ListViewMessages->Count(), c.failing);
        ListItem cut, whole;
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i) {
            const ListItem row = w->ListViewMessages->Item(i);
            (row.SubItem(2) == QStringLiteral("Scripted %1").arg(c.failing) ? cut : whole) = row;
        }
        ASSERT_TRUE(cut.IsValid());
        EXPECT_FALSE(QFileInfo::exists(cut.Key()));
        EXPECT_TRUE(cut.Bold());
        if (whole.IsValid()) {
            // The question offers the message stored whole, and Yes opens it.
            EXPECT_TRUE(mMail::EMailContentStored(whole.Key()));
            ASSERT_EQ(question.shown().size(), 1u);
            EXPECT_EQ(question.shown().front().prompt.toStdString(),
                      "You recive 1 new message. Do you want to read it now ?");
            opened.clear();
            ASSERT_TRUE(question.answer(6));
            ASSERT_TRUE(testsupport::WaitFor([&] { return !opened.empty(); }));
            EXPECT_EQ(opened.front().sMessageFileName, whole.Key());
        } else {
            EXPECT_TRUE(question.shown().empty());
        }
        // After the failed RETR only the QUIT that ends the session.
        const QList<QByteArray> sent = server.commands().mid(sentBefore);
        const qsizetype at = sent.indexOf(retr);
        ASSERT_GE(at, 0);
        for (const QByteArray& command : sent.mid(at + 1)) EXPECT_EQ(command, QByteArray("QUIT"));
        EXPECT_EQ(A::MailState(*w), 0);
        EXPECT_FALSE(w->Pop3().IsHeld());
    }
}

// Headers the control cannot take end the receive's session: the run says so
// beside its counts (no bare "No Messages to Download !") and logs it.
TEST_F(SessionFailureTest, ReceiveSaysWhyTheHeadersFailed) {
    struct Case {
        const char* name;
        QByteArray command;
        QByteArray reply;  // empty: an endless TOP reply
        QString text;      // how the control's text begins
    };
    const Case cases[] = {
        {"endless TOP reply", "TOP 1", "",
         QStringLiteral("Error using the TOP command: The server sent a line longer than 4194304 bytes")},
        {"UIDL with control bytes", "UIDL 1", "+OK 1 uid\x01\x02" "1",
         QStringLiteral("Error using the UIDL command: The unique id is")},
        {"UIDL of 600 characters", "UIDL 1", "+OK 1 " + QByteArray(600, 'u'),
         QStringLiteral("Error using the UIDL command: The unique id is")},
        {"UIDL with a blank", "UIDL 1", "+OK 1 uid 1", QStringLiteral("Error using the UIDL command: The unique id is")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder().file(QStringLiteral("Errors.Txt")));
        bool faultSent = false;
        replyOnceTo(c.command, c.reply, faultSent);
        testsupport::ModelessBoxes question;
        const int sentBefore = server.commands().size();
        A::Receive(*w);
        const QString head = QStringLiteral("No Messages to Download !  (0/2)  Error Fetching Header of Message 1: ");
        EXPECT_TRUE(panel().startsWith(head + c.text)) << panel().toStdString();
        EXPECT_TRUE(errorLog().contains(("Error Fetching Header of Message 1: " + c.text).toLatin1())) << errorLog().constData();
        EXPECT_TRUE(question.shown().empty());
        EXPECT_EQ(w->ListViewMessages->Count(), 0);
        // Nothing is sent after the refused reply but the QUIT that ends the session.
        const QList<QByteArray> sent = server.commands().mid(sentBefore);
        qsizetype at = -1;
        for (qsizetype i = 0; i < sent.size(); ++i)
            if (sent.at(i).startsWith(c.command)) at = i;
        ASSERT_GE(at, 0);
        for (const QByteArray& cmd : sent.mid(at + 1)) EXPECT_EQ(cmd, QByteArray("QUIT"));
        EXPECT_EQ(A::MailState(*w), 0);
    }
}

// A server's reply the receive tells is readable: read as UTF-8 when it is
// UTF-8, with its control characters (an escape sequence among them) blanks,
// in the status text and in "Errors.Txt" alike.
TEST_F(SessionFailureTest, RepliesAreToldReadably) {
    const QString uidl = QStringLiteral("Error using the UIDL command: The unique id is empty, too long or holds a blank or "
                                        "a character that is not printable in the server's reply: ");
    const struct {
        const char* name;
        QByteArray command;
        QByteArray reply;
        QString text;  // the failure, after the counts
    } cases[] = {
        {"UIDL with control bytes and an escape", "UIDL 1", "+OK 1 uid\x01\x1b[31mred",
         uidl + QStringLiteral("+OK 1 uid  [31mred")},
        {"UIDL in UTF-8", "UIDL 1", "+OK 1 uid \xC3\xA4 \xE6\x97\xA5", uidl + QString::fromUtf8("+OK 1 uid \u00e4 \u65e5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder().file(QStringLiteral("Errors.Txt")));
        bool faultSent = false;
        replyOnceTo(c.command, c.reply, faultSent);
        testsupport::ModelessBoxes question;
        ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsReciveMessages")));
        ASSERT_TRUE(testsupport::WaitFor([&] { return faultSent && A::MailState(*w) == 0 && !w->Pop3().IsHeld(); }));
        if (question.open()) question.answer(7);
        const QString failure = QStringLiteral("Error Fetching Header of Message 1: ") + c.text;
        EXPECT_EQ(panel().toStdString(), (QStringLiteral("No Messages to Download !  (0/2)  ") + failure).toStdString());
        EXPECT_TRUE(errorLog().contains("\r\nError Description  : " + failure.toUtf8() + "\r\n")) << errorLog().constData();
    }
}

// A fetch the user started (the row opened) and cut by each fault: a box
// says why, the status text keeps it, "Errors.Txt" has it, and the row stays
// not downloaded. An endless TOP reply while the fetch makes sure of the
// message is said the same way, not as a message gone from the server.
TEST_F(SessionFailureTest, FetchTheUserStartedShowsWhyItFailed) {
    receiveAndAnswerNo();
    ASSERT_EQ(w->ListViewMessages->Count(), 2);
    struct Case {
        const char* name;
        QByteArray command;
        Fault fault;
        QString text;
        const char* via = "mnuToolsOpenMessage";  // the menu item or toolbar key the user picked
        bool markedRead = false;  // marked as read from the right-click menu first
    };
    const Case cases[] = {
        {"RETR endless line", "RETR", Fault::Endless, QStringLiteral("Error retrieving the message: ") + faultText(Fault::Endless)},
        {"RETR stall", "RETR", Fault::Stall, QStringLiteral("Error retrieving the message: ") + faultText(Fault::Stall)},
        {"RETR close", "RETR", Fault::Close, QStringLiteral("Error retrieving the message: ") + faultText(Fault::Close)},
        {"TOP close", "TOP", Fault::Close, QStringLiteral("Error using the TOP command: ") + faultText(Fault::Close)},
        // A reply fetches first: the one box is the fetch's own.
        {"Reply, RETR close", "RETR", Fault::Close, QStringLiteral("Error retrieving the message: ") + faultText(Fault::Close),
         "MESSAGE_REPLY"},
        {"Forward, RETR endless line", "RETR", Fault::Endless,
         QStringLiteral("Error retrieving the message: ") + faultText(Fault::Endless), "MESSAGE_FORWARD"},
        // A message marked as read is fetched as well, and stays read.
        {"marked as read, Reply, RETR close", "RETR", Fault::Close,
         QStringLiteral("Error retrieving the message: ") + faultText(Fault::Close), "MESSAGE_REPLY", true},
    };
    PopupPicker menu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder().file(QStringLiteral("Errors.Txt")));
        faultOn(c.command, c.fault);
        int row = 0;
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i)
            if (w->ListViewMessages->Item(i).SubItem(2) == QLatin1String("Scripted 1")) row = i;
        ASSERT_GT(row, 0);
        testsupport::MsgBoxRecorder boxes;
        ASSERT_TRUE(testsupport::ClickListRow(*w->ListViewMessages, row));
        if (c.markedRead) {
            menu.pick(QStringLiteral("mnuRCMessageMarkAsRead"));
            ASSERT_TRUE(testsupport::RightClickListRow(*w->ListViewMessages, row));
            ASSERT_FALSE(w->ListViewMessages->Item(row).Bold());
        }
        if (QLatin1String(c.via).startsWith(QLatin1String("MESSAGE_"))) {
            QWidget* key = nullptr;
            for (cButton* b : w->TrovToolBarMain->Item(QStringLiteral("MESSAGES"))->Items())
                if (b->Key() == QLatin1String(c.via)) key = b->Control;
            ASSERT_NE(key, nullptr);
            QTest::mouseClick(key, Qt::LeftButton);
        } else {
            ASSERT_TRUE(testsupport::PickMenuAction(w, QLatin1String(c.via)));
        }
        ASSERT_TRUE(testsupport::WaitFor([&] { return faulted && A::MailState(*w) == 0 && !w->Pop3().IsHeld(); }));
        const QString failure = QStringLiteral("Error Fetching Content of Message No. 1: ") + c.text;
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown().front().prompt.toStdString(), failure.toStdString());
        EXPECT_EQ(boxes.shown().front().style, 16);
        EXPECT_EQ(panel().toStdString(), failure.toStdString());
        EXPECT_TRUE(errorLog().contains(failure.toLatin1())) << errorLog().constData();
        const ListItem item = w->ListViewMessages->Item(row);
        EXPECT_FALSE(mMail::EMailContentStored(item.Key()));
        EXPECT_EQ(QFileInfo::exists(item.Key()), c.markedRead);
        EXPECT_EQ(item.Bold(), !c.markedRead);
    }
}

// With the check-mail interval set, a run leaves no progress text behind: a
// run that went well leaves the panel empty, one that failed says why.
TEST_F(SessionFailureTest, WithTheCheckIntervalSetNoProgressTextStays) {
    mMail::CheckMailInterval = 1;
    receiveAndAnswerNo();
    EXPECT_EQ(panel().toStdString(), "");

    for (const QString& f : QDir(mMail::InboxFolder).entryList(QDir::Files)) QFile::remove(mMail::InboxFolder + f);
    w->EMailFolderView(QStringLiteral("INBOX"));
    server.onCommand = [&](const QByteArray& line) {
        if (line != "UIDL 2") return server.answer(line);
        server.send("+OK 2 uid 2\r\n");
    };
    receiveAndAnswerNo();
    EXPECT_TRUE(panel().startsWith(QStringLiteral("1 Messages Downloaded Succsucfuly !  (1/2)  Error Fetching Header of "
                                                  "Message 2: Error using the UIDL command: The unique id is")))
        << panel().toStdString();
    mMail::CheckMailInterval = 0;
}

// The status bar stays painted while a large message downloads during a
// receive: what the window's screen shows of the status text is what the bar
// paints now, however long the download holds.
TEST_F(SessionFailureTest, StatusBarStaysPaintedDuringADownload) {
    mMail::DownloadMessageType = 1;
    server.messages = {ScriptedMessage(1) + QByteArray("A line of a large message, long enough to fill it quickly.\r\n").repeated(40000)};
    QWidget* bar = w->StatusBarState;
    const QRect text = w->StatusBarState->PanelRect(w->StatusBarState->Panels().Item("TEXT"));
    ASSERT_FALSE(text.isEmpty());
    // The text panel as the screen shows it, and as the bar paints it now.
    const auto shown = [&] {
        const QImage screen = w->windowHandle()->screen()->grabWindow(w->winId()).toImage();
        const QPoint at = bar->mapTo(w.data(), text.topLeft());
        return screen.copy(QRect(at, text.size())).convertToFormat(QImage::Format_RGB32);
    };
    const auto painted = [&] { return bar->grab(text).toImage().convertToFormat(QImage::Format_RGB32); };

    bool held = false;
    bool paintedMidway = false;
    QString textMidway;
    server.onCommand = [&](const QByteArray& line) {
        if (!line.startsWith("RETR")) return server.answer(line);
        const QByteArray reply = replyTo(line);
        server.send(reply.left(reply.size() / 2));
        held = true;
        // The rest once the download reports its progress and the screen
        // shows that report.
        QTimer::singleShot(0, w, [&, reply] {
            EXPECT_TRUE(testsupport::WaitFor([&] {
                return panel().startsWith(QStringLiteral("Fetching Content of Message No. 1 ... "));
            }));
            textMidway = panel();
            paintedMidway = testsupport::WaitFor([&] { return shown() == painted(); }, std::chrono::seconds(5));
            server.send(reply.mid(reply.size() / 2));
        });
    };
    receiveAndAnswerNo();
    EXPECT_TRUE(held);
    EXPECT_TRUE(paintedMidway) << textMidway.toStdString();
    EXPECT_EQ(panel().toStdString(), "1 Messages Downloaded Succsucfuly !");
}
