// Sending the Outbox over SMTP to a real server on loopback, and the moves
// into Sent Items.

#include "MailFixture.h"
#include "MimeMessage.h"
#include "Runtime.h"
#include "ScriptedSmtpServer.h"
#include "Servers.h"
#include "Smtp.h"
#include "mMailStore.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The envelope every test message carries in its fields.
const QList<QByteArray> kRecipients{"ann@x.org", "bob@y.org", "cy@z.org"};

// The digit n goes into the seconds of the Date field, the subject and the Message-ID, so it has
// to be from 0 to 9 for a valid time. The body is appended as it is and must bring its own line
// ends. The addresses in To and Cc, read in order, are those of kRecipients.
QByteArray messageText(int n, const QByteArray& body) {
    return "Date: Wed, 16 Dec 2026 10:05:0" + QByteArray::number(n) +
           " +0000\r\n"
           "From: Me <me@orvane.test>\r\n"
           "To: Ann Lee <ann@x.org>, bob@y.org\r\n"
           "Cc: cy@z.org\r\n"
           "Subject: Message " +
           QByteArray::number(n) +
           "\r\n"
           "Message-ID: <" +
           QByteArray::number(n) +
           "@orvane.test>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n" +
           body;
}

// A body whose lines test the dot rules of the DATA phase.
const QByteArray kDottedBody =
    "Line one\r\n"
    ".starts with a dot\r\n"
    "..starts with two\r\n"
    ".\r\n"
    "last line\r\n";

// Sends from a prepared Outbox through a real Smtp control and records what cMail reports. A test
// fills the Outbox with outboxMessage, sets the server address, runs the upload and then compares
// the two folders, the reports and what the server received.
class OutboxSend : public MailFixture {
protected:
    void SetUp() override {
        MailFixture::SetUp();
        mail.oMailBuilderSMTP = &smtp;
        record(mail);
    }

    // Puts a message with its companions and header file into the Outbox
    // under the stamp 16/12/2026 10:05:0n; returns the content path.
    QString outboxMessage(int n, const QByteArray& text) {
        // A different n gives a different stamp, which keeps the messages apart and puts them in
        // the order of n.
        const QDateTime when(QDate(2026, 12, 16), QTime(10, 5, n));
        const QString path = mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"), when);
        WriteFile(path, text);
        // Comes after the content file is written, since the call is given only its path and takes
        // the header text from there.
        EXPECT_TRUE(mMail::EMailOutboxHeaderWrite(path));
        WriteFile(mMail::EMailCompanionFileName(path, mMail::kAttExtension), "att of " + QByteArray::number(n));
        WriteFile(mMail::EMailCompanionFileName(path, mMail::kRtfExtension), "{\\rtf1 " + QByteArray::number(n) + "}");
        return path;
    }
    static QStringList sorted(QStringList names) {
        names.sort();
        return names;
    }
    // Gives the bare file names of a message in sorted order, to compare with files(). Tests also
    // call it after the message has left the Outbox, so it relies on EMailMessageFiles naming
    // files that are no longer there.
    static QStringList namesOf(const QString& contentPath) {
        QStringList out;
        for (const QString& f : mMail::EMailMessageFiles(contentPath)) out << f.section(QLatin1Char('/'), -1);
        out.sort();
        return out;
    }
    // The reports of our own texts (the control's progress texts left out).
    QStringList ownStates() const {
        // The ending tells the two kinds of "Sending Message" text apart: "Sending Message 1 of 3
        // ... " is kept, while "Sending Message 1 of 3  ... 100 %" is progress and left out. The
        // closing "Not sent: " text is not picked up either.
        QStringList out;
        for (const State& s : states)
            if (s.text.startsWith(QLatin1String("Connect")) || s.text.startsWith(QLatin1String("No Messages")) ||
                s.text.startsWith(QLatin1String("Could not")) ||
                (s.text.startsWith(QLatin1String("Sending Message ")) && s.text.endsWith(QLatin1String("  ... "))))
                out << s.text;
        return out;
    }

    // Declared before mail and so destroyed after it, as mail refers to it.
    Smtp smtp;
    cMail mail;
};

// Three messages go out in one run and the server refuses the middle one. The run must carry on
// with the third, move the two accepted ones, and keep the refused one whole for a later run.
TEST_F(OutboxSend, SendsEachMessageMovesTheAcceptedAndKeepsTheRefused) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString where = mMail::SMTPServerAddress;

    // The second is larger than the server takes (32 MiB): it refuses it.
    QByteArray huge;
    // Each line is 78 bytes with its CR LF. The loop stops after 430199 lines, at 33555522 bytes,
    // the first size above 32 MiB + 1024; the reserved 33 MiB hold that without growing.
    const QByteArray line = QByteArray(76, 'x') + "\r\n";
    huge.reserve(33 * 1024 * 1024 + 100);
    while (huge.size() <= 32 * 1024 * 1024 + 1024) huge += line;
    const QString first = outboxMessage(1, messageText(1, kDottedBody));
    const QString second = outboxMessage(2, messageText(2, huge));
    const QString third = outboxMessage(3, messageText(3, "Third\r\n"));
    // Read before the upload, because afterwards the files are no longer at these paths.
    const QByteArray firstBytes = ReadFile(first), thirdBytes = ReadFile(third);

    // A second upload asked for while this one runs is refused at once.
    int nested = -1;
    QObject::connect(&mail, &cMail::ShowState, &mail, [&](const QString& text, qint64, qint64, int, bool) {
        // The report arrives while the outer upload is still running, so this call is made from
        // inside it. The test for -1 makes the request once, although several texts start this
        // way.
        if (nested == -1 && text.startsWith(QLatin1String("Sending Message 1"))) nested = mail.EmailDARTUploadOutbox();
    });

    // One refused message does not make the result false: the run itself went through.
    EXPECT_TRUE(mail.EmailDARTUploadOutbox());
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(boxes.shown().empty());

    // First and third moved with their companions; the second stays whole.
    QStringList sent = namesOf(first) + namesOf(third);
    // The two joined lists are sorted separately, so the header file of the third message would
    // stand after the content file of the first.
    sent.sort();
    EXPECT_EQ(files("SentItems"), sent);
    EXPECT_EQ(files("Outbox"), namesOf(second));
    EXPECT_EQ(ReadFile(mMail::SentItemsFolder + first.section(QLatin1Char('/'), -1)), firstBytes);

    // The server stored the files' exact bytes, with the envelope from their fields.
    const auto received = server.received();
    // Only accepted messages are stored, so received[1] is the third message.
    ASSERT_EQ(received.size(), 2u);
    // The first body has a line with a single dot, which in SMTP ends the DATA phase. Equal bytes
    // show that the sender doubled leading dots and that the doubling was undone on arrival.
    EXPECT_EQ(received[0].data, firstBytes);
    EXPECT_EQ(received[1].data, thirdBytes);
    for (const auto& r : received) {
        EXPECT_EQ(r.mailFrom, QByteArray("me@orvane.test"));
        EXPECT_EQ(r.rcptTo, kRecipients);
    }

    // The total stays at 3 and the numbering goes on after the refusal. "Connected to" appears
    // once, so all three messages are sent over one connection.
    EXPECT_EQ(ownStates(), (QStringList{QStringLiteral("Connecting to '") + where + QStringLiteral("'  ..."),
                                        QStringLiteral("Connected to '") + where + QLatin1Char('\''),
                                        QStringLiteral("Sending Message 1 of 3  ... "),
                                        QStringLiteral("Sending Message 2 of 3  ... "),
                                        QStringLiteral("Sending Message 3 of 3  ... ")}));
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0].percent, 0);
    EXPECT_FALSE(states[0].complete);
    // The same text may be reported more than once, so a report counts only when text and complete
    // flag match together.
    const auto has = [&](const QString& text, bool complete) {
        for (const State& s : states)
            if (s.text == text && s.complete == complete) return true;
        return false;
    };
    EXPECT_TRUE(has(QStringLiteral("Connected to '") + where + QLatin1Char('\''), true));
    EXPECT_TRUE(has(QStringLiteral("Sending Message 1 of 3  ... 100 %"), true));
    EXPECT_TRUE(has(QStringLiteral("Sending Message 3 of 3  ... 100 %"), true));
    // The refusal comes as the control's exception: description & "  (" & code & ")".
    bool refusal = false;
    for (const State& s : states)
        refusal = refusal || (s.text.endsWith(QLatin1String("  (552)")) && s.complete && s.percent == 0);
    EXPECT_TRUE(refusal) << stateTexts().join(QLatin1Char('|')).toStdString();
    // Log-in and log-out progress: reply & "  ... " & percent & " %".
    static const QRegularExpression progress(QStringLiteral("^\\d{3} .*  \\.\\.\\. \\d{1,3} %$"));
    // The report right after "Connecting to" is already the control's log-in progress, which
    // begins with the server's three-digit reply code.
    EXPECT_TRUE(progress.match(states[1].text).hasMatch()) << states[1].text.toStdString();
    // The run ends naming the message it did not send, with the server's reply.
    EXPECT_TRUE(states.back().text.startsWith(QLatin1String("Not sent: "))) << states.back().text.toStdString();
    EXPECT_TRUE(states.back().text.contains(QLatin1String("552"))) << states.back().text.toStdString();
    // The connection is closed by the end of the run, even though a message was refused.
    EXPECT_FALSE(smtp.SvrConnected());

    // The refused message is still there to be sent again.
    states.clear();
    // Returns true again although its one message is refused again: the result tells whether the
    // run went through, not whether messages were accepted.
    EXPECT_TRUE(mail.EmailDARTUploadOutbox());
    // The count is taken anew from the Outbox, so what was message 2 of 3 is now 1 of 1.
    EXPECT_TRUE(ownStates().contains(QStringLiteral("Sending Message 1 of 1  ... ")));
    EXPECT_EQ(files("Outbox"), namesOf(second));
    EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(OutboxSend, AnOutboxOfHeaderFilesOnlyOpensNoConnection) {
    const QString path = outboxMessage(1, messageText(1, "x\r\n"));
    // Removes the content file only. The header file and the two companions stay behind, and none
    // of them counts as a message to send.
    QFile::remove(path);
    // Progress and exceptions are counted alike, so 0 means that the control reported nothing at
    // all during the call.
    int controlEvents = 0;
    QObject::connect(&smtp, &Smtp::OnProgress, &smtp, [&] { ++controlEvents; });
    QObject::connect(&smtp, &Smtp::OnException, &smtp, [&] { ++controlEvents; });
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:1");

    // An Outbox with nothing to send gives false, as a failure does, but without a message box.
    EXPECT_FALSE(mail.EmailDARTUploadOutbox());
    // The single report is the closing one, so "Connecting to" must not have been shown before it.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].text, QStringLiteral("No Messages to Send !"));
    EXPECT_EQ(states[0].percent, 0);
    EXPECT_TRUE(states[0].complete);
    EXPECT_EQ(controlEvents, 0);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(OutboxSend, AWrongPasswordMovesNothingAndSaysSo) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    // Replaces the password set by the fixture, which the server expects, so that the connection
    // succeeds and the log-in fails.
    mMail::MailUserPassword = QStringLiteral("wrong");
    const QString path = outboxMessage(1, messageText(1, "x\r\n"));

    EXPECT_FALSE(mail.EmailDARTUploadOutbox());
    // The content file, header file and both companions are all still in place, ready for a run
    // with the right password.
    EXPECT_EQ(files("Outbox"), namesOf(path));
    EXPECT_TRUE(files("SentItems").isEmpty());
    EXPECT_TRUE(server.received().empty());
    ASSERT_FALSE(states.empty());
    // The server's own reply stands beside the failure.
    EXPECT_TRUE(states.back().text.startsWith(QStringLiteral("Could not log in to '127.0.0.1:%1': 535").arg(server.port())))
        << states.back().text.toStdString();
    EXPECT_TRUE(states.back().complete);
    // "Connected to" therefore stands for a finished log-in, not just for an open connection.
    EXPECT_FALSE(ownStates().contains(QStringLiteral("Connected to '127.0.0.1:%1'").arg(server.port())));
    // The password is never shown.
    for (const State& s : states) EXPECT_FALSE(s.text.contains(QLatin1String("wrong"))) << s.text.toStdString();
}

TEST_F(OutboxSend, ATakenNameInSentItemsMovesTheWholeMessageUnderTheNextFreeStamp) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString path = outboxMessage(1, messageText(1, "x\r\n"));
    const QByteArray bytes = ReadFile(path);
    // Sent Items holds the same name already, and the name one second later too.
    WriteFile(mMail::SentItemsFolder + QStringLiteral("SENTbob16122026100501.822"), "older message");
    // Two different kinds of file block the two stamps. The message is stamped 10:05:01, where a
    // content file exists; at 10:05:02 there is only a header file, which blocks that stamp as
    // well. So all four files move to 10:05:03, and none is left under another stamp than its
    // message.
    WriteFile(mMail::SentItemsFolder + QStringLiteral("SENT_H_bob_16122026100502.822"), "older header");

    EXPECT_TRUE(mail.EmailDARTUploadOutbox());
    EXPECT_TRUE(files("Outbox").isEmpty());
    EXPECT_EQ(files("SentItems"),
              sorted(QStringList{QStringLiteral("SENT_H_bob_16122026100502.822"), QStringLiteral("SENT_H_bob_16122026100503.822"),
                           QStringLiteral("SENTbob16122026100501.822"), QStringLiteral("SENTbob16122026100503.Att"),
                           QStringLiteral("SENTbob16122026100503.RTF"), QStringLiteral("SENTbob16122026100503.822")}));
    // The older file under the wanted name is not overwritten by the move.
    EXPECT_EQ(ReadFile(mMail::SentItemsFolder + QStringLiteral("SENTbob16122026100501.822")), QByteArray("older message"));
    EXPECT_EQ(ReadFile(mMail::SentItemsFolder + QStringLiteral("SENTbob16122026100503.822")), bytes);
    EXPECT_EQ(ReadFile(mMail::SentItemsFolder + QStringLiteral("SENTbob16122026100503.Att")), QByteArray("att of 1"));
    // The moved header file still belongs to its message.
    EXPECT_EQ(mMail::EMailHeaderFileName(mMail::SentItemsFolder + QStringLiteral("SENTbob16122026100503.822"), 1),
              mMail::SentItemsFolder + QStringLiteral("SENT_H_bob_16122026100503.822"));
}

TEST_F(OutboxSend, ABuiltMessageIsSentRightAwayWhenAskedTo) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    MimeMessage mime;
    // This test needs both controls on one cMail: the MIME one builds the file and the SMTP one,
    // bound in SetUp, sends it.
    mail.oMailBuilderMIME = &mime;
    const QString path = mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"),
                                                           QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0)));

    // The argument true after the files array asks for sending in the same call; the other tests
    // pass false and leave the message in the Outbox. The body has a line with a single dot, as a
    // build must cope with it too.
    ASSERT_TRUE(mail.EmailUploadGeneralDART(QStringLiteral("Hi,\r\n.\r\n..and a dot"), QString::fromUtf8("Grüße"),
                                            {QStringList{QString()}, QStringList{QString()}}, true,
                                            QStringLiteral("Ann Lee <ann@x.org>; bob@y.org"), path,
                                            QStringLiteral("cy@z.org")));
    EXPECT_TRUE(files("Outbox").isEmpty());
    // Just two files arrive, because this message was built without the companions that
    // outboxMessage adds.
    EXPECT_EQ(files("SentItems"), (QStringList{QStringLiteral("SENT_H_bob_16122026090000.822"),
                                               QStringLiteral("SENTbob16122026090000.822")}));
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, ReadFile(mMail::SentItemsFolder + QStringLiteral("SENTbob16122026090000.822")));
    EXPECT_EQ(received[0].mailFrom, QByteArray("me@orvane.test"));
    // The third address comes from the separate Cc argument, so the envelope covers both recipient
    // texts.
    EXPECT_EQ(received[0].rcptTo, kRecipients);
}

TEST_F(OutboxSend, ALostConnectionEndsTheUploadAndKeepsTheRestInTheOutbox) {
    // This server takes one message and then drops the connection, which a refusal by reply code
    // does not do.
    testsupport::ScriptedSmtpServer server(testsupport::ScriptedSmtpServer::AfterFirstMessage::Drop);
    ASSERT_NE(server.port(), 0);
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString first = outboxMessage(1, messageText(1, "one\r\n"));
    const QString second = outboxMessage(2, messageText(2, "two\r\n"));
    const QString third = outboxMessage(3, messageText(3, "three\r\n"));

    // Unlike a refused message, a lost connection makes the whole upload fail.
    EXPECT_FALSE(mail.EmailDARTUploadOutbox());
    EXPECT_EQ(server.messages.load(), 1);
    // No QUIT reaches the server, as the connection is gone by then.
    EXPECT_FALSE(server.quitSeen.load());
    // The first message was accepted before the loss, so it still moves to Sent Items; left in the
    // Outbox, it would be sent a second time by the next run.
    EXPECT_EQ(files("SentItems"), namesOf(first));
    QStringList left = namesOf(second) + namesOf(third);
    left.sort();
    EXPECT_EQ(files("Outbox"), left);
    // The upload gives up at the second message and does not try the third on the dead connection.
    EXPECT_FALSE(ownStates().contains(QStringLiteral("Sending Message 3 of 3  ... ")));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(ReadFile(pf.file(QStringLiteral("Errors.Txt")))
                    .contains("Source File Name   : cMail\r\nProcedure Name     : EmailDARTUploadOutbox"));
}

TEST_F(OutboxSend, AnInstanceWithoutAnSmtpControlFailsAndLogs) {
    // A separate instance is used because the fixture's own mail has its control bound in SetUp.
    cMail unbound;
    outboxMessage(1, messageText(1, "x\r\n"));
    EXPECT_FALSE(unbound.EmailDARTUploadOutbox());
    EXPECT_EQ(boxes.shown().size(), 1u);
    // The four files are the content file, the header file and the two companions.
    EXPECT_EQ(files("Outbox").size(), 4);
}

}  // namespace

// A message built from the window's texts reaches a real server, and a mail
// reader other than ours reads the delivered bytes back: a long subject in a
// script without blanks, a text attachment with its charset, and recipient
// texts whose line breaks separate addresses.
TEST_F(OutboxSend, BuiltMessageIsReadBackByAnotherMailReader) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    MimeMessage mime;
    mail.oMailBuilderMIME = &mime;

    // The first stretch has no blank to break at, so the encoder has to split it by length. Hebrew
    // letters take two bytes each in UTF-8, and a split inside a letter would spoil the text read
    // back.
    const QString subject = QString::fromUtf8(
        "שלוםרבלכולםזהונושאארוךמאודבעבריתשנועדלבדוקקיפולשלכותרותבקידוד ועוד מילים אחרי הרווח");
    const QString notes = pf.file(QStringLiteral("notes.txt"));
    const QByteArray notesText = QString::fromUtf8("שורה אחת\r\nline two\r\n").toUtf8();
    WriteFile(notes, notesText);
    const QString path =
        mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"), QDateTime::currentDateTime());
    // The recipient texts use both kinds of line break, CR LF in To and a single CR in Cc; each
    // must separate two addresses. Sending is left to the call below.
    ASSERT_TRUE(mail.EmailUploadGeneralDART(QStringLiteral("Body."), subject,
                                            {QStringList{QString()}, QStringList{QString(), notes}}, false,
                                            QStringLiteral("ann@x.org\r\nbob@y.org"), path,
                                            QStringLiteral("cy@z.org\rdan@z.org")));
    EXPECT_TRUE(mail.EmailDARTUploadOutbox());
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].rcptTo, (QList<QByteArray>{"ann@x.org", "bob@y.org", "cy@z.org", "dan@z.org"}));

    const QString delivered = pf.file(QStringLiteral("delivered.eml"));
    WriteFile(delivered, received[0].data);
    // The script prints one "key value" line for each result. Texts go out as hex, so neither
    // letters outside ASCII nor the line ends within the attachment can disturb this format. The
    // longest encoded word and the longest header line are measured on the raw bytes, before the
    // parser joins them.
    const char* script = R"(
import email, email.policy, re, sys
raw = open(sys.argv[1], 'rb').read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
head = raw.split(b'\r\n\r\n', 1)[0].decode('ascii')
words = re.findall(r'=\?[^?]+\?[bBqQ]\?[^?]*\?=', head)
att = [p for p in msg.iter_attachments()][0]
print('subject', msg['subject'].encode('utf-8').hex())
print('longest', max(len(w) for w in words))
print('lines', max(len(l) for l in head.split('\r\n')))
print('to', ','.join(a.addr_spec for a in msg['to'].addresses))
print('cc', ','.join(a.addr_spec for a in msg['cc'].addresses))
print('charset', att.get_content_charset())
print('text', att.get_content().encode('utf-8').hex())
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), delivered});
    // False also when python3 cannot be started, so the test needs it on the path.
    ASSERT_TRUE(python.waitForFinished(30000));
    // A missing piece ends the script with an error: max fails when there is no encoded word, and
    // [0] when there is no attachment.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    QMap<QByteArray, QByteArray> read;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
        if (line.contains(' ')) read[line.left(line.indexOf(' '))] = line.mid(line.indexOf(' ') + 1);

    EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(read["subject"])), subject);
    // The mail standards limit an encoded word to 75 characters and advise at most 78 for a line
    // without its CR LF.
    EXPECT_LE(read["longest"].toInt(), 75);
    EXPECT_LE(read["lines"].toInt(), 78) << received[0].data.left(600).constData();
    EXPECT_EQ(read["to"], "ann@x.org,bob@y.org");
    EXPECT_EQ(read["cc"], "cy@z.org,dan@z.org");
    EXPECT_EQ(read["charset"], "utf-8");
    // The reader decodes the attachment by its declared charset and the script encodes it as UTF-8
    // again, so equal bytes confirm both the charset and the content.
    EXPECT_EQ(QByteArray::fromHex(read["text"]), notesText);

}
