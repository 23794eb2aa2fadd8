// Writing, saving and sending through the real window: typed and picked
// recipients, attachments, the save question, the checks, and the upload.

#include "CommonDialog.h"
#include "Servers.h"
#include "ListView.h"
#include "MessageWindowFixture.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "TrovToolBar.h"
#include "WindowDriver.h"
#include "WindowServices.h"
#include "fMail.h"
#include "mMailAddress.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QJsonArray>
#include <QMap>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>

using namespace messagewindowtest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class PickerDouble : public mMail::ContactsPicker {
public:
    void mShow(const QString&, const QString&) override {}
    bool bConfirm() const override { return true; }
    QString sOutputNames() const override { return QStringLiteral("Ann Lee"); }
    QString sOutputAddresses() const override { return QStringLiteral("ann@x.org"); }
    QList<mMail::PickedContact> sOutputContacts() const override {
        return {{QStringLiteral("Ann Lee"), {QStringLiteral("ann@x.org")}}};
    }
};

// The picker as it hands its choice over: names and addresses paired.
class PairedPicker : public mMail::ContactsPicker {
public:
    void mShow(const QString&, const QString&) override {}
    bool bConfirm() const override { return true; }
    QString sOutputNames() const override { return QStringLiteral("Ann;Bob;Cy"); }
    QString sOutputAddresses() const override { return QStringLiteral("ann@x.org; bob@y.org; cy@z.org"); }
    QList<mMail::PickedContact> sOutputContacts() const override {
        return {{QStringLiteral("Ann"), {QStringLiteral("ann@x.org")}},
                {QStringLiteral("Bob"), {QStringLiteral("bob@y.org")}},
                {QStringLiteral("Cy"), {QStringLiteral("cy@z.org")}}};
    }
};

// The message file as /usr/bin/python3's email package (default policy)
// reads it: the header values, the text of the body and each file part's
// name and bytes (base64); empty when python fails.
QJsonObject pythonEmailRead(const QString& file) {
    static const char* script = R"(
import base64, email, email.policy, json, sys
with open(sys.argv[1], 'rb') as f:
    m = email.message_from_binary_file(f, policy=email.policy.default)
body = ''
files = []
for part in m.walk():
    if part.is_multipart():
        continue
    name = part.get_filename()
    if name:
        files.append([name, base64.b64encode(part.get_payload(decode=True)).decode()])
    elif part.get_content_maintype() == 'text':
        body += part.get_content()
print(json.dumps({'to': str(m['To']), 'cc': str(m['Cc']), 'from': str(m['From']),
                  'subject': str(m['Subject']), 'body': body, 'files': files}))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

class Send : public MessageWindowTest {
protected:
    // A new message to ann@x.org with that subject and a body, typed and sent.
    static QPointer<fMessage> writtenAndSent(const QString& subject) {
        QPointer<fMessage> w = open(QString(), true, true);
        QTest::keyClicks(w->txtTo, QStringLiteral("ann@x.org"));
        QTest::keyClicks(w->txtSubject, subject);
        QTest::keyClicks(w->txtBodyText->editor(), QStringLiteral("Body"));
        w->KeyPress(QStringLiteral("SEND"));
        return w;
    }
    // A new message to ann@x.org with that subject and body and a picked
    // attachment "report.bin" of those bytes, saved into the Outbox and
    // closed; the picked file is gone afterwards. Returns the stored path.
    QString savedWithReport(const QString& subject, const QString& body, const QByteArray& bytes) {
        const QString picked = root() + QStringLiteral("Downloads/report.bin");
        WriteFile(picked, bytes);
        SetOpenDialogHandler([&](const CommonDialog&) -> std::optional<QString> { return picked; });
        QPointer<fMessage> w = open(QString(), true, true);
        QTest::keyClicks(w->txtTo, QStringLiteral("ann@x.org"));
        QTest::keyClicks(w->txtSubject, subject);
        if (!body.isEmpty()) QTest::keyClicks(w->txtBodyText->editor(), body);
        w->KeyPress(QStringLiteral("ADD_ATTACHMENT"));
        SetOpenDialogHandler(nullptr);
        w->KeyPress(QStringLiteral("SAVE"));
        const QString stored = w->sMessageFileName;
        QTest::keyClick(w->txtSubject, Qt::Key_Escape);
        QFile::remove(picked);
        return stored;
    }
    // Sends go at once to this real SMTP server, with the Sent Items shown.
    void sendThrough(const testsupport::SmtpServer& server) {
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
        mMail::SendImmediately = true;
        host->view = 10;
    }
    // Waits until the window closed after its send and the server holds more
    // than `before` messages.
    static bool sentAndClosed(const QPointer<fMessage>& w, const testsupport::SmtpServer& server, size_t before) {
        return testsupport::WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.isNull() && server.received().size() > before;
        });
    }
};

TEST_F(Send, RoundTripThroughTheRealServer) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::SendImmediately = true;
    host->view = 10;
    mMail::ContactsPickerFactorySet([] { return std::make_unique<PickerDouble>(); });

    const QString a1 = root() + QStringLiteral("Downloads/report.bin");
    const QString a2 = root() + QStringLiteral("Downloads/notes ü.txt");
    const QByteArray b1 = testsupport::RandomBytes(70000, 7);
    const QByteArray b2 = "line one\nline two\n";
    WriteFile(a1, b1);
    WriteFile(a2, b2);
    QStringList picks{a1, a2};
    SetOpenDialogHandler([&](const CommonDialog&) -> std::optional<QString> { return picks.takeFirst(); });

    QPointer<fMessage> w = open(QString(), true, true);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Message"));
    EXPECT_EQ(w->lblFrom->text(), QStringLiteral("bob@example.test"));

    QTest::mouseClick(w->btnToCaption, Qt::LeftButton);
    EXPECT_EQ(w->txtTo->text(), QStringLiteral("Ann Lee"));
    w->txtTo->setFocus();
    w->txtTo->end(false);
    QTest::keyClicks(w->txtTo, QStringLiteral("; carl@z.org"));
    QTest::keyClicks(w->txtCC, QStringLiteral("dora@w.org"));
    testsupport::TypeText(w->txtSubject, QStringLiteral("Grüße"));
    w->txtBodyText->setFocus();
    testsupport::TypeText(w->txtBodyText->editor(), QStringLiteral("Hallo Welt ✓"));
    w->KeyPress(QStringLiteral("ADD_ATTACHMENT"));
    w->KeyPress(QStringLiteral("ADD_ATTACHMENT"));
    EXPECT_EQ(w->ListViewAttachments->Count(), 2);

    w->KeyPress(QStringLiteral("SEND"));
    SetOpenDialogHandler(nullptr);
    mMail::ContactsPickerFactorySet(nullptr);

    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    QStringList rcpt;
    for (const QByteArray& r : got[0].rcptTo) rcpt << QString::fromLatin1(r);
    rcpt.sort();
    EXPECT_EQ(rcpt, (QStringList{QStringLiteral("ann@x.org"), QStringLiteral("carl@z.org"), QStringLiteral("dora@w.org")}));

    // The delivered bytes read back to the same values.
    const QString delivered = root() + QStringLiteral("delivered.822");
    WriteFile(delivered, got[0].data);
    MimeMessage parsed;
    parsed.SetAttachmentDir(root() + QStringLiteral("Downloads/parsed/"));
    QDir().mkpath(parsed.AttachmentDir());
    ASSERT_TRUE(parsed.Load(delivered));
    EXPECT_EQ(parsed.Subject(), QStringLiteral("Grüße"));
    EXPECT_EQ(parsed.ToList().Items(), (QStringList{QStringLiteral("ann@x.org"), QStringLiteral("carl@z.org")}));
    EXPECT_EQ(parsed.CcList().Items(), QStringList{QStringLiteral("dora@w.org")});
    EXPECT_EQ(parsed.From(), QStringLiteral("bob@example.test"));
    QStringList names;
    QString body;
    for (const MimePart& part : parsed.Parts()) {
        if (!part.ContentFile().isEmpty()) {
            names << QFileInfo(part.ContentFile()).fileName();
            EXPECT_EQ(ReadFile(part.ContentFile()), QFileInfo(part.ContentFile()).fileName() == QLatin1String("report.bin") ? b1 : b2);
        } else {
            body += part.ContentData();
        }
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("report.bin"), QStringLiteral("notes ü.txt")}));
    EXPECT_TRUE(body.contains(QStringLiteral("Hallo Welt ✓")));

    // And so does an independent reader: python's email package.
    const QJsonObject py = pythonEmailRead(delivered);
    ASSERT_FALSE(py.isEmpty());
    EXPECT_EQ(py[QStringLiteral("to")].toString(), QStringLiteral("ann@x.org, carl@z.org"));
    EXPECT_EQ(py[QStringLiteral("cc")].toString(), QStringLiteral("dora@w.org"));
    EXPECT_EQ(py[QStringLiteral("from")].toString(), QStringLiteral("bob@example.test"));
    EXPECT_EQ(py[QStringLiteral("subject")].toString(), QStringLiteral("Grüße"));
    EXPECT_TRUE(py[QStringLiteral("body")].toString().contains(QStringLiteral("Hallo Welt ✓")))
        << py[QStringLiteral("body")].toString().toStdString();
    const QJsonArray pyFiles = py[QStringLiteral("files")].toArray();
    ASSERT_EQ(pyFiles.size(), 2);
    EXPECT_EQ(pyFiles[0][0].toString(), QStringLiteral("report.bin"));
    EXPECT_EQ(QByteArray::fromBase64(pyFiles[0][1].toString().toLatin1()), b1);
    EXPECT_EQ(pyFiles[1][0].toString(), QStringLiteral("notes ü.txt"));
    EXPECT_EQ(QByteArray::fromBase64(pyFiles[1][1].toString().toLatin1()), b2);

    EXPECT_TRUE(files(QStringLiteral("Outbox")).isEmpty());
    EXPECT_EQ(files(QStringLiteral("SentItems")).size(), 4);
    EXPECT_TRUE(host->calls.contains(QStringLiteral("OutboxUpload")));
    EXPECT_TRUE(host->calls.contains(QStringLiteral("BringToFront")));
    // The user's own files are left where they were.
    EXPECT_EQ(ReadFile(a1), b1);
}

// Each way out of a window whose To box is empty, by every answer to the
// save question: whether the window stays and whether anything is written.
// Every edit of a picked list: a name taken out takes its address with it,
// the ones left keep theirs, typed text goes as typed.
TEST_F(Send, PickedNamesKeepTheirAddressesThroughEveryEdit) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    sendThrough(server);
    mMail::ContactsPickerFactorySet([] { return std::make_unique<PairedPicker>(); });
    const struct {
        const char* box;  // the To box after the edit
        QList<QByteArray> envelope;
    } cases[] = {
        {"Ann;Bob;Cy", {"ann@x.org", "bob@y.org", "cy@z.org"}},
        {"Ann;Cy", {"ann@x.org", "cy@z.org"}},
        {"Cy; Ann", {"cy@z.org", "ann@x.org"}},
        {"Bob", {"bob@y.org"}},
        {"Ann; dee@w.org", {"ann@x.org", "dee@w.org"}},
        {"Ann;Cy;Bob", {"ann@x.org", "cy@z.org", "bob@y.org"}},
    };
    for (const auto& c : cases) {
        const size_t before = server.received().size();
        QPointer<fMessage> w = open(QString(), true, true);
        ASSERT_TRUE(w);
        QTest::mouseClick(w->btnToCaption, Qt::LeftButton);
        ASSERT_EQ(w->txtTo->text(), QStringLiteral("Ann;Bob;Cy"));
        if (w->txtTo->text() != QLatin1String(c.box)) {
            w->txtTo->setFocus();
            w->txtTo->selectAll();
            QTest::keyClicks(w->txtTo, QString::fromLatin1(c.box));
        }
        QTest::keyClicks(w->txtSubject, QStringLiteral("picked"));
        w->KeyPress(QStringLiteral("SEND"));
        ASSERT_TRUE(sentAndClosed(w, server, before)) << c.box;
        EXPECT_EQ(server.received().back().rcptTo, c.envelope) << c.box;
    }
    mMail::ContactsPickerFactorySet(nullptr);
}

// Subjects as people write them go through our builder and a real SMTP
// server and read back whole by Python's email package and by our Load.
TEST_F(Send, NonAsciiSubjectsRoundTrip) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    sendThrough(server);
    const QString to = QStringLiteral("Jöhn Dœ <j@x.org>; \"Lee, Ann\" <ann@x.org>; יוסי כהן <y@x.org>");
    for (const auto& [name, subject] : testsupport::HeaderSubjects()) {
        const size_t before = server.received().size();
        QPointer<fMessage> w = open(QString(), true, true);
        ASSERT_TRUE(w);
        w->txtTo->setText(to);
        w->txtSubject->setText(subject);
        QTest::keyClicks(w->txtBodyText->editor(), QStringLiteral("Body"));
        w->KeyPress(QStringLiteral("SEND"));
        ASSERT_TRUE(sentAndClosed(w, server, before)) << name;
        const QString delivered = root() + QStringLiteral("delivered.822");
        WriteFile(delivered, server.received().back().data);
        const QJsonObject py = pythonEmailRead(delivered);
        EXPECT_EQ(py[QStringLiteral("subject")].toString(), subject) << name;
        // The window sends the bare addresses of what the box names.
        EXPECT_EQ(py[QStringLiteral("to")].toString(), QStringLiteral("j@x.org, ann@x.org, y@x.org")) << name;
        MimeMessage parsed;
        ASSERT_TRUE(parsed.Load(delivered)) << name;
        EXPECT_EQ(parsed.Subject(), subject) << name;
    }
}

// A received subject in padded encoded-words comes back whole in a reply,
// and the reply sends it whole; a reply to all of a message with more
// recipients than a reading takes says that it took the first ones.
TEST_F(Send, ReplyKeepsTheWholeSubjectAndReplyAllSaysWhenItCuts) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    sendThrough(server);
    const QString subject = QStringLiteral("שלום עולם, זה נושא ארוך שנכתב במילים רבות ומרופדות");
    const QByteArray bytes = subject.toUtf8();
    QByteArray written;
    for (qsizetype at = 0; at < bytes.size(); at += 24)
        written += "\r\n =?utf-8?B?" + bytes.mid(at, 24).toBase64() + "?=";
    QByteArray to = "To: bob@example.test";
    for (int i = 0; i < 1500; ++i) to += ",\r\n u" + QByteArray::number(i) + "@x.org";
    const QString path = fetched(MessageWithFiles("From: =?utf-8?B?" + QStringLiteral("יוסי").toUtf8().toBase64() +
                                                      "?= <y@x.org>\r\n" + to + "\r\nSubject:" + written + "\r\n",
                                                  "Hello", {}));
    ASSERT_FALSE(path.isEmpty());
    testsupport::MsgBoxRecorder boxes;

    QPointer<fMessage> reply = open(path, false, true, QStringLiteral("REPLY"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->txtSubject->text().endsWith(subject)) << reply->txtSubject->text().toStdString();
    EXPECT_EQ(reply->txtTo->text(), QStringLiteral("y@x.org"));
    EXPECT_TRUE(boxes.shown().empty());
    const QString sentSubject = reply->txtSubject->text();
    reply->KeyPress(QStringLiteral("SEND"));
    ASSERT_TRUE(sentAndClosed(reply, server, 0));
    const QString delivered = root() + QStringLiteral("reply.822");
    WriteFile(delivered, server.received().back().data);
    EXPECT_EQ(pythonEmailRead(delivered)[QStringLiteral("subject")].toString(), sentSubject);

    QPointer<fMessage> all = open(path, false, true, QStringLiteral("REPLY_ALL"));
    ASSERT_TRUE(all);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("The message has more than 1000 recipients in To or Cc: only the "
                                                      "first 1000 of each were taken."));
    const QStringList taken = all->txtTo->text().split(QStringLiteral("; "));
    EXPECT_TRUE(taken.contains(QStringLiteral("u998@x.org")));
    EXPECT_FALSE(taken.contains(QStringLiteral("u999@x.org")));
    EXPECT_LE(taken.size(), 1001);
}

TEST_F(Send, EmptyToOnEveryPath) {
    struct Case {
        const char* how;  // "SEND", "SAVE", "ESC", "CLOSE"
        int answer;       // to the save question; 0 when none is asked
        bool stays;
        int boxes;        // message boxes shown
    };
    const Case cases[] = {
        {"SEND", 6, true, 3},  // refused, then Yes: refused again, the window stays
        {"SEND", 7, false, 2}, {"SEND", 2, true, 2},
        {"SAVE", 0, true, 1},
        {"ESC", 6, true, 2},  {"ESC", 7, false, 1},  {"ESC", 2, true, 1},
        {"CLOSE", 6, true, 2}, {"CLOSE", 7, false, 1}, {"CLOSE", 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " answer " + std::to_string(c.answer));
        testsupport::MsgBoxRecorder boxes;
        std::vector<int> answers;
        if (std::string(c.how) == "SEND") answers = {1, c.answer, 1};
        else if (std::string(c.how) == "SAVE") answers = {1};
        else answers = {c.answer, 1};
        boxes.answerWith(answers);
        QPointer<fMessage> w = open(QString(), true, true);
        QTest::keyClicks(w->txtSubject, QStringLiteral("Hello"));
        const std::string how = c.how;
        if (how == "SEND" || how == "SAVE") w->KeyPress(QString::fromLatin1(c.how));
        else if (how == "ESC") QTest::keyClick(w->txtSubject, Qt::Key_Escape);
        else w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openWindow(w), c.stays);
        ASSERT_GE(boxes.shown().size(), 1u);
        EXPECT_EQ(static_cast<int>(boxes.shown().size()), c.boxes);
        for (const auto& shown : boxes.shown())
            EXPECT_TRUE(shown.prompt == QLatin1String("You did not fill destination address!") ||
                        shown.prompt == QLatin1String("The message changed. Do you want to save changes ?"))
                << shown.prompt.toStdString();
        EXPECT_TRUE(files(QStringLiteral("Outbox")).isEmpty());
        if (w) w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// SAVE twice writes one file; the second rewrites it. Two windows saving in
// the same second get names of their own.
TEST_F(Send, SavesKeepOneFileAndSameSecondNamesDiffer) {
    const QDateTime frozen(QDate(2026, 12, 16), QTime(10, 5, 0));
    SetClockForTesting([frozen] { return frozen; });
    testsupport::MsgBoxRecorder boxes;
    QPointer<fMessage> one = open(QString(), true, true);
    QPointer<fMessage> two = open(QString(), true, true);
    for (fMessage* w : {one.data(), two.data()}) {
        QTest::keyClicks(w->txtTo, QStringLiteral("ann@x.org"));
        QTest::keyClicks(w->txtSubject, QStringLiteral("Hello"));
        QTest::keyClicks(w->txtBodyText->editor(), QStringLiteral("Body"));
    }
    one->KeyPress(QStringLiteral("SAVE"));
    const QStringList afterFirst = files(QStringLiteral("Outbox"));
    EXPECT_EQ(afterFirst.size(), 3) << afterFirst.join(QLatin1Char(',')).toStdString();  // content, header, .RTF
    QTest::keyClicks(one->txtSubject, QStringLiteral(" again"));
    one->KeyPress(QStringLiteral("SAVE"));
    EXPECT_EQ(files(QStringLiteral("Outbox")), afterFirst);
    EXPECT_FALSE(one->Changed());
    two->KeyPress(QStringLiteral("SAVE"));
    EXPECT_EQ(files(QStringLiteral("Outbox")).size(), 6);
    EXPECT_TRUE(boxes.shown().empty());
    // Without Send Immediately nothing is sent.
    EXPECT_FALSE(host->calls.contains(QStringLiteral("OutboxUpload")));
}

// A failed save (an attachment that went away) leaves the window open and
// changed, and the message unsent.
TEST_F(Send, AttachmentGoneBeforeSendKeepsTheWindow) {
    mMail::SendImmediately = true;
    const QString file = root() + QStringLiteral("Downloads/gone.bin");
    WriteFile(file, "x");
    SetOpenDialogHandler([&](const CommonDialog&) -> std::optional<QString> { return file; });
    testsupport::MsgBoxRecorder boxes;
    QPointer<fMessage> w = open(QString(), true, true);
    QTest::keyClicks(w->txtTo, QStringLiteral("ann@x.org"));
    QTest::keyClicks(w->txtSubject, QStringLiteral("Hello"));
    w->KeyPress(QStringLiteral("ADD_ATTACHMENT"));
    SetOpenDialogHandler(nullptr);
    QFile::remove(file);
    w->KeyPress(QStringLiteral("SEND"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(openWindow(w));
    EXPECT_TRUE(w->Changed());
    EXPECT_FALSE(host->calls.contains(QStringLiteral("OutboxUpload")));
}

// Esc during the upload that SEND starts: the window finishes, sends one
// copy and closes once; a second upload meanwhile is refused.
TEST_F(Send, EscDuringTheUploadClosesOnceAfterIt) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::SendImmediately = true;
    testsupport::MsgBoxRecorder boxes;
    QPointer<fMessage> w = open(QString(), true, true);
    QTest::keyClicks(w->txtTo, QStringLiteral("ann@x.org"));
    QTest::keyClicks(w->txtSubject, QStringLiteral("Hello"));
    host->duringUpload = [&] {
        QTest::keyClick(w->txtSubject, Qt::Key_Escape);
        w->close();
        w->KeyPress(QStringLiteral("SEND"));  // ignored while the window works
    };
    w->KeyPress(QStringLiteral("SEND"));
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_EQ(host->calls.count(QStringLiteral("OutboxUpload")), 1);
    EXPECT_EQ(files(QStringLiteral("SentItems")).size(), 2);  // content and header: no body, no list
    EXPECT_TRUE(boxes.shown().empty());
}

// An Outbox message saved, opened again, edited and saved twice, then sent,
// carries the attachment's original bytes, whichever view the main window
// shows; another window loading a same-named file meanwhile changes nothing.
TEST_F(Send, AttachmentsSurviveRepeatedSaves) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    testsupport::MsgBoxRecorder boxes;
    const QByteArray original = testsupport::RandomBytes(5000, 3);
    const QString stored = savedWithReport(QStringLiteral("Report"), QStringLiteral("Attached."), original);
    ASSERT_FALSE(stored.isEmpty());

    host->view = 8;  // the main window shows the Inbox meanwhile
    QPointer<fMessage> edit = open(stored, false, true);
    ASSERT_EQ(edit->ListViewAttachments->Count(), 1);
    // The box the edit shows shows its addresses.
    EXPECT_FALSE(edit->txtTo->text().isEmpty());
    EXPECT_EQ(edit->txtTo->displayText(), edit->txtTo->text());
    EXPECT_EQ(edit->ListViewAttachments->Item(1).Text(), QStringLiteral("report.bin"));
    // Another message's load replaces the shared folder's file of that name.
    WriteFile(mMail::AttachmentsFolder + QStringLiteral("report.bin"), "someone else's");
    QTest::keyClicks(edit->txtSubject, QStringLiteral(" v2"));
    edit->KeyPress(QStringLiteral("SAVE"));
    QTest::keyClicks(edit->txtSubject, QStringLiteral(" v3"));
    edit->KeyPress(QStringLiteral("SAVE"));
    mMail::SendImmediately = true;
    edit->KeyPress(QStringLiteral("SEND"));
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return edit.isNull();
    }));
    EXPECT_TRUE(boxes.shown().empty());

    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    const testsupport::Delivered sent = testsupport::ReadDelivered(got[0].data, root() + QStringLiteral("Downloads/parsed"));
    EXPECT_EQ(sent.subject, QStringLiteral("Report v2 v3"));
    EXPECT_EQ(sent.files.value(QStringLiteral("report.bin")), original);
    // The window's private copies went with it.
    EXPECT_TRUE(QDir(mMail::AttachmentsFolder).entryList(QStringList{QStringLiteral(".window-*")},
                                                         QDir::Dirs | QDir::Hidden).isEmpty());
}

// A forward of a received message opened beside a window that holds an
// Outbox message with an attachment of the same name: whichever load wrote
// the shared folder's file last, each message sends its own bytes.
TEST_F(Send, ForwardBesideASameNamedAttachmentSendsItsOwn) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    testsupport::MsgBoxRecorder boxes;
    const QByteArray received = MessageWithFiles(
        "From: Carl Diaz <carl@z.org>\r\n"
        "To: bob@example.test\r\n"
        "Subject: Figures\r\n"
        "Date: Wed, 16 Dec 2026 10:05:00 +0000\r\n",
        "Figures attached.", {{"report.bin", "the received report"}});
    const QString inbox = fetched(received);
    ASSERT_FALSE(inbox.isEmpty());

    // An Outbox message with its own report.bin.
    const QString stored = savedWithReport(QStringLiteral("Mine"), QString(), "my own report");
    ASSERT_FALSE(stored.isEmpty());

    // The forward loads first, the Outbox message after it: the shared
    // folder's report.bin now holds the Outbox message's bytes.
    QPointer<fMessage> forward = open(inbox, false, true, QStringLiteral("FORWARD"));
    ASSERT_EQ(forward->ListViewAttachments->Count(), 1);
    QPointer<fMessage> edit = open(stored, false, true);
    ASSERT_EQ(edit->ListViewAttachments->Count(), 1);
    // The box the edit shows shows its addresses.
    EXPECT_FALSE(edit->txtTo->text().isEmpty());
    EXPECT_EQ(edit->txtTo->displayText(), edit->txtTo->text());
    EXPECT_EQ(ReadFile(mMail::AttachmentsFolder + QStringLiteral("report.bin")), QByteArray("my own report"));

    forward->txtTo->setText(QStringLiteral("dora@w.org"));
    forward->KeyPress(QStringLiteral("SEND"));
    QTest::keyClicks(edit->txtSubject, QStringLiteral(" again"));
    edit->KeyPress(QStringLiteral("SEND"));
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return forward.isNull() && edit.isNull();
    }));
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_TRUE(host->mail.EmailDARTUploadOutbox());

    const auto got = server.received();
    ASSERT_EQ(got.size(), 2u);
    QMap<QString, QByteArray> bySubject;
    for (const auto& message : got) {
        const testsupport::Delivered d = testsupport::ReadDelivered(message.data, root() + QStringLiteral("Downloads/parsed%1").arg(bySubject.size()));
        EXPECT_EQ(d.files.size(), 1) << d.subject.toStdString();
        bySubject.insert(d.subject, d.files.value(QStringLiteral("report.bin")));
    }
    EXPECT_EQ(bySubject.value(QStringLiteral("Figures")), QByteArray("the received report"));
    EXPECT_EQ(bySubject.value(QStringLiteral("Mine again")), QByteArray("my own report"));
}

// A reply and a reply to all carry none of the answered message's files; a
// forward carries them all. Counted in what the real server received.
TEST_F(Send, RepliesLeaveTheFilesBehindAndForwardsKeepThem) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    testsupport::MsgBoxRecorder boxes;
    const QString inbox = fetched(MessageWithFiles("From: Carl Diaz <carl@z.org>\r\n"
                                                   "To: bob@example.test, dora@w.org\r\n"
                                                   "Subject: Figures\r\n"
                                                   "Date: Wed, 16 Dec 2026 10:05:00 +0000\r\n",
                                                   "Figures attached.",
                                                   {{"report.bin", "the report"}, {"chart.bin", "the chart"}}));
    ASSERT_FALSE(inbox.isEmpty());

    const struct {
        const char* mode;
        int files;
    } cases[] = {{"REPLY", 0}, {"REPLY_ALL", 0}, {"FORWARD", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QPointer<fMessage> m = open(inbox, false, true, QLatin1String(c.mode));
        EXPECT_EQ(m->ListViewAttachments->Count(), c.files);
        m->txtTo->setText(QStringLiteral("carl@z.org"));
        m->txtSubject->setText(QLatin1String(c.mode));
        m->KeyPress(QStringLiteral("SEND"));
        ASSERT_TRUE(testsupport::WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return m.isNull();
        }));
    }
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_TRUE(host->mail.EmailDARTUploadOutbox());

    QMap<QString, int> filesSent;
    for (const auto& message : server.received()) {
        const testsupport::Delivered d = testsupport::ReadDelivered(message.data, root() + QStringLiteral("Downloads/parsed%1").arg(filesSent.size()));
        filesSent.insert(d.subject, d.files.size());
    }
    EXPECT_EQ(filesSent, (QMap<QString, int>{{QStringLiteral("REPLY"), 0}, {QStringLiteral("REPLY_ALL"), 0},
                                             {QStringLiteral("FORWARD"), 2}}));
}

class PlainWindows : public WindowServices {
public:
    void SplashShow() override {}
    void SplashRelease() override {}
    void MainWindowShow() override { fMail::MainWindowShow(); }
    bool AccountsDialogRun() override { return false; }
};

// The real main window, shown, as the message windows' host in place of the
// double, listing the Outbox.
QPointer<fMail> mainWindowOnTheOutbox() {
    MessageWindowHost::SetCurrent(nullptr);
    WindowServicesSet(std::make_unique<PlainWindows>());
    WindowServicesGet()->MainWindowShow();
    QPointer<fMail> main = fMail::Existing();
    if (!main) return main;
    EXPECT_EQ(MessageWindowHost::Current(), static_cast<MessageWindowHost*>(main.data()));
    main->EMailFolderView(QStringLiteral("OUTBOX"));
    EXPECT_EQ(main->ModuleStatus, 10);
    return main;
}

// The same send with the real main window as the host: its session sends,
// its Outbox view is listed again, and the window can go first.
TEST_F(Send, ThroughTheRealMainWindow) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::SendImmediately = true;
    QPointer<fMail> main = mainWindowOnTheOutbox();
    ASSERT_TRUE(main);

    testsupport::MsgBoxRecorder boxes;
    QPointer<fMessage> w = writtenAndSent(QStringLiteral("Via the main window"));
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_TRUE(files(QStringLiteral("Outbox")).isEmpty());
    EXPECT_EQ(files(QStringLiteral("SentItems")).size(), 3);
    EXPECT_EQ(main->PanelText(QStringLiteral("TEXT")), QString());

    // Without a main window a message window still opens and saves.
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MessageWindowHost::Current(), nullptr);
    mMail::SendImmediately = false;
    QPointer<fMessage> alone = open(QString(), true, true);
    QTest::keyClicks(alone->txtTo, QStringLiteral("ann@x.org"));
    QTest::keyClicks(alone->txtSubject, QStringLiteral("Alone"));
    alone->KeyPress(QStringLiteral("SEND"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alone.isNull());
    EXPECT_EQ(files(QStringLiteral("Outbox")).size(), 2);
    WindowServicesSet(nullptr);
}

// The main window closed while its session sends a message window's upload
// (on the session's "Sending Message 1"): closing stops the upload before the
// server accepted the message, so nothing goes and the message stays whole in
// the Outbox, and both windows go.
TEST_F(Send, MainWindowClosedDuringTheUpload) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::SendImmediately = true;
    QPointer<fMail> main = mainWindowOnTheOutbox();
    ASSERT_TRUE(main);
    bool closed = false;
    QObject::connect(main->oMail, &cMail::ShowState, main, [&](const QString& text) {
        if (text.startsWith(QLatin1String("Sending Message 1")) && !closed) {
            closed = true;
            EXPECT_FALSE(main->MailIdle());
            main->close();
        }
    });

    testsupport::MsgBoxRecorder boxes;
    QPointer<fMessage> w = writtenAndSent(QStringLiteral("Closing behind me"));
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull() && main.isNull();
    }));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(server.received().empty());
    EXPECT_EQ(files(QStringLiteral("Outbox")).size(), 3);  // content, header, body
    EXPECT_TRUE(files(QStringLiteral("SentItems")).isEmpty());
    EXPECT_EQ(MessageWindowHost::Current(), nullptr);
    EXPECT_TRUE(boxes.shown().empty());
    WindowServicesSet(nullptr);
}

}  // namespace
