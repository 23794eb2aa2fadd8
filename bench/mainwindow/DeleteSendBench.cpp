// Deleting and sending through the real main window (offscreen), each beside
// the bare work it is made of, in one run:
//
//   local   1,000 selected rows out of 2,000 (four files each) deleted into
//           Deleted Items, the question answered Yes, beside a bare loop
//           renaming the same 4,000 files into a folder; then 10,000 of
//           20,000. Ratio window / renames; goal <= 2.
//   send    500 Outbox messages to aiosmtpd through the window's send (status
//           texts and the final listing included), beside the engine's
//           upload alone and beside libcurl sending the same files, the three
//           taking turns, best of five each. Goals: window / engine <= 1.1,
//           libcurl / window >= 0.8.
//   server  1,000 messages deleted on Dovecot through the window (each one's
//           identity checked), beside plain deletes by number in one
//           session. Ratio window / plain; goal <= 1.2.
//
//   deletesend_bench [--short] [local|send|server]

#include "BenchSupport.h"
#include "DeleteSendAccess.h"
#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "ProgramFolder.h"
#include "Runtime.h"
#include "Servers.h"
#include "Smtp.h"
#include "SmtpPeer.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "Vantor.h"
#include "cMail.h"
#include "cMessage.h"
#include "fMail.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using A = fMailDeleteTestAccess;

// A program folder with the shipped toolbar layouts and empty mail folders.
struct Program {
    bench::ProgramFolder folder;
    explicit Program(bench::ProgramFolder::Place place = bench::ProgramFolder::OnDisk) : folder({"Bare"}, false, place) {
        mMail::EmailAddress = QStringLiteral("me@orvane.test");
        mMail::MailUserName = QStringLiteral("bob");
        mMail::TimeOutMails = 20;
        mMail::CheckMailInterval = 0;
        mMail::DownloadMessageType = 2;
        UtilsMdl::gSilent = true;
        mMail::gDialUp = std::make_unique<DialUpConnection>();
        mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    }
    ~Program() {
        if (fMail* w = fMail::Existing()) w->close();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    QString path(const char* sub) const { return folder.sub(sub); }
};

fMail* openWindow() {
    fMail::MainWindowShow();
    return fMail::Existing();
}

double seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

// ---- local ----

// Message i's four files in folder, named as a receive names them.
void storeMessage(const QString& folder, int i) {
    const QString stamp = QStringLiteral("17122026%1").arg(i % 1000000, 6, 10, QLatin1Char('0'));
    const QString number = QString::number(i);
    const QByteArray block = "From: a@x.test\r\nSubject: Message " + QByteArray::number(i) +
                             "\r\nDate: Thu, 17 Dec 2026 10:00:00 +0000\r\n";
    testsupport::WriteFile(folder + QStringLiteral("INBX_H_bob_") + stamp + '_' + number + QStringLiteral(".822"),
                           QByteArray("\x08\x00", 2) + char(block.size() & 255) + char(block.size() >> 8) + block);
    const QString base = folder + QStringLiteral("INBXbob") + stamp + '_' + number;
    testsupport::WriteFile(base + QStringLiteral(".822"), block + "\r\nBody\r\n");
    testsupport::WriteFile(base + QStringLiteral(".Att"), "");
    testsupport::WriteFile(base + QStringLiteral(".RTF"), "{\\rtf1 Body}");
}

bool runLocal(int rows) {
    // In memory: the run leaves six files for every row, and removing a
    // hundred thousand of them from a busy disk takes minutes. Both sides
    // rename files within the same file system.
    Program program(bench::ProgramFolder::InMemory);
    for (int i = 1; i <= rows; ++i) storeMessage(program.path("Inbox"), i);
    fMail* w = openWindow();
    w->EMailFolderView(QStringLiteral("INBOX"));
    if (w->ListViewMessages->Count() != rows) return false;
    QStringList chosen;
    for (int i = 1; i <= rows; i += 2) {
        ListItem row = w->ListViewMessages->Item(i);
        row.SetSelected(true);
        chosen << row.Key();
    }
    testsupport::MsgBoxRecorder yes;
    yes.answerWith({6});
    QElapsedTimer clock;
    clock.start();
    A::Delete(*w, false);
    const double window = seconds(clock);
    const int moved = QDir(mMail::DeletedFolder).entryList(QDir::Files).size();

    // The same files renamed one by one into a folder.
    QStringList files;
    for (const QString& key : chosen) {
        const QString name = QFileInfo(key).fileName();
        for (const QString& f : mMail::EMailMessageFiles(program.path("Inbox") + name)) files << QFileInfo(f).fileName();
    }
    const QString bare = program.path("Bare");
    const QString source = program.path("Outbox");
    for (int i = 1; i <= rows; i += 2) storeMessage(source, i);
    clock.restart();
    for (const QString& f : files) QFile::rename(source + f, bare + f);
    const double renames = seconds(clock);
    const int renamed = QDir(bare).entryList(QDir::Files).size();

    std::printf("local %d of %d rows: window %.3f s (%d files moved), renames %.3f s (%d files)  ratio %.2f (goal <= 2)\n",
                rows / 2, rows, window, moved, renames, renamed, window / renames);
    return moved == rows / 2 * 4 && renamed == moved;
}

// ---- send ----

int kMessages = 500;
int kRounds = 5;

bool runSend() {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    if (!server.ok()) {
        std::fprintf(stderr, "SMTP server did not start: %s\n", qPrintable(server.error()));
        return false;
    }
    Program program;
    mMail::MailUserPassword = QStringLiteral("s3cret");
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QDateTime start(QDate(2026, 12, 16), QTime(0, 0, 0));
    QStringList peerFiles;
    QDir(program.folder.path()).mkdir(QStringLiteral("peer"));
    for (int i = 0; i < kMessages; ++i) {
        peerFiles << program.folder.path() + QStringLiteral("/peer/m%1.eml").arg(i + 1, 3, 10, QLatin1Char('0'));
        testsupport::WriteFile(peerFiles.last(), bench::OutboxMessageText(i));
    }
    const auto fillOutbox = [&] {
        for (int i = 0; i < kMessages; ++i) {
            const QString path =
                mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"), start.addSecs(i));
            testsupport::WriteFile(path, bench::OutboxMessageText(i));
            mMail::EMailOutboxHeaderWrite(path);
        }
        return bench::SentItemsSetAside(mMail::SentItemsFolder);
    };
    size_t expected = 0;
    fMail* w = openWindow();
    Smtp smtp;
    cMail mail;
    mail.oMailBuilderSMTP = &smtp;
    double window = 1e9, engine = 1e9, peer = 1e9;
    const auto sendThroughWindow = [&] {
        if (!fillOutbox()) return false;
        QElapsedTimer clock;
        clock.start();
        A::Send(*w);
        window = std::min(window, seconds(clock));
        return w->ListViewMessages->Count() == 0;
    };
    const auto sendThroughEngine = [&] {
        if (!fillOutbox()) return false;
        QElapsedTimer clock;
        clock.start();
        const bool ok = mail.EmailDARTUploadOutbox();
        engine = std::min(engine, seconds(clock));
        return ok;
    };
    const auto sendThroughLibcurl = [&] {
        QElapsedTimer clock;
        clock.start();
        const bool ok = bench::SmtpPeerSend(server.port(), peerFiles);
        peer = std::min(peer, seconds(clock));
        return ok;
    };
    // The best time of each counts.
    const bool ok = bench::TakeTurns(kRounds, {sendThroughWindow, sendThroughEngine, sendThroughLibcurl}, [&] {
        expected += kMessages;
        return server.received().size() == expected;
    });
    if (!ok) return false;
    std::printf("send %d: window %.3f s, engine alone %.3f s, libcurl %.3f s\n", kMessages, window, engine, peer);
    std::printf("  ratio window/engine %.2f (goal <= 1.1), libcurl/window %.2f (goal >= 0.8)\n", window / engine,
                peer / window);
    return true;
}

// ---- server ----

int kServerMessages = 1000;

QByteArray serverMessage(int n) {
    return "From: a@x.test\r\nSubject: Message " + QByteArray::number(n) + "\r\nDate: Thu, 17 Dec 2026 10:" +
           QByteArray::number(n / 60 % 60).rightJustified(2, '0') + ':' + QByteArray::number(n % 60).rightJustified(2, '0') +
           " +0000\r\nMessage-ID: <" + QByteArray::number(n) + "@x.test>\r\n\r\nBody\r\n";
}

int mailboxCount(const QString& address, const QString& user) {
    Vantor v;
    v.setPOPHostname(address);
    v.setPOPUsername(user);
    v.setPOPPassword(QStringLiteral("pw"));
    v.Connect();
    const int n = v.Error() == 0 ? v.MsgCount() : -1;
    v.Disconnect();
    return n;
}

bool runServer() {
    testsupport::DovecotServer server({{QStringLiteral("bob"), QStringLiteral("pw")}, {QStringLiteral("plain"), QStringLiteral("pw")}});
    if (!server.ok()) {
        std::fprintf(stderr, "Dovecot did not start: %s\n", qPrintable(server.error()));
        return false;
    }
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
    for (int n = 1; n <= kServerMessages; ++n) {
        server.deliver(QStringLiteral("bob"), serverMessage(n));
        server.deliver(QStringLiteral("plain"), serverMessage(n));
    }
    Program program;
    mMail::MailServerAddres = address;
    mMail::MailUserPassword = QStringLiteral("pw");
    fMail* w = openWindow();
    A::Receive(*w);
    if (w->ListViewMessages->Count() != kServerMessages) return false;
    w->ListViewMessages->SelectAll(true);
    testsupport::MsgBoxRecorder yes;
    yes.answerWith({6, 6, 0});
    QElapsedTimer clock;
    clock.start();
    A::DeleteServer(*w, false);
    const double window = seconds(clock);

    // Plain deletes by number in one session, connect and QUIT included.
    Vantor control;
    cMessage session;
    session.oControl = &control;
    clock.restart();
    session.SetTimeOut(20);
    session.SetUserName(QStringLiteral("plain"));
    session.SetPassword(QStringLiteral("pw"));
    session.SetServerAddress(address);
    bool ok = session.Connect();
    for (int n = 1; ok && n <= kServerMessages; ++n) ok = session.DeleteFromServer(n);
    session.Disconnect();
    const double plain = seconds(clock);
    const int leftWindow = mailboxCount(address, QStringLiteral("bob"));
    const int leftPlain = mailboxCount(address, QStringLiteral("plain"));
    std::printf("server delete %d: window %.3f s (%d left), plain deletes %.3f s (%d left)  ratio %.2f (goal <= 1.2)\n",
                kServerMessages, window, leftWindow, plain, leftPlain, window / plain);
    return ok && leftWindow == 0 && leftPlain == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    kMessages = bench::Sized(500, 10);
    kRounds = bench::Sized(5, 1);
    kServerMessages = bench::Sized(1000, 20);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto runs = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    bool ok = true;
    if (runs("local")) ok = runLocal(bench::Sized(2000, 20)) && runLocal(bench::Sized(20000, 200)) && ok;
    if (runs("send")) ok = runSend() && ok;
    if (runs("server")) ok = runServer() && ok;
    if (!ok) std::fprintf(stderr, "a run failed\n");
    return ok ? 0 : 1;
}
