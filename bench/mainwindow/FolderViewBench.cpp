// Lists an Inbox of 10,000 stored messages in a shown main window (half with
// their content, some with an ".Att" list, a tenth still on the server),
// beside reading each of the same header files once (names from one read of
// the folder; open, read whole, close). Prints both times and their ratio
// (goal: 2.0 or less). Then lists an Inbox of 33,000 messages once and fails
// when a row is missing.
//
//   folders_bench [--short] [--no-large]

#include "BenchSupport.h"
#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "ProgramFolder.h"
#include "Runtime.h"
#include "StatusBar.h"
#include "fMail.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A fresh Inbox of count messages, its header files written as a receive
// writes them: each put in place unsynced, the folder synced once at the end.
void makeInbox(int count) {
    QDir inbox(mMail::InboxFolder);
    for (const QString& name : inbox.entryList(QDir::Files)) {
        QFile::setPermissions(inbox.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        inbox.remove(name);
    }
    const QString pre = mMail::InboxFolder + QStringLiteral("INBX");
    for (int i = 1; i <= count; ++i) {
        const QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(static_cast<qint64>(i) * 97);
        const QString header = mMail::EMailInboxHeaderFileName(pre, mMail::EMailStamp(when), i);
        const QString block = QStringLiteral("Return-Path: <sender%1@example.org>\r\nReceived: from mx.example.org by "
                                             "mail.example.net; %2\r\nFrom: Sender %1 <sender%1@example.org>\r\n"
                                             "To: Bob <bob@example.net>\r\nSubject: Message number %1 about the figures\r\n"
                                             "Date: %2\r\nMessage-ID: <%1@example.org>\r\nMIME-Version: 1.0\r\n"
                                             "Content-Type: %3\r\n")
                                  .arg(i)
                                  .arg(FormatDate(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" +0000"))
                                  .arg(i % 3 ? QStringLiteral("text/plain; charset=us-ascii")
                                             : QStringLiteral("multipart/mixed; boundary=\"b\""));
        mMail::EMailInboxHeaderWriteUnsynced(header, block, 1000 + i);
        if (i % 10) mMail::EMailServerMarkSet(header, mMail::MarkNotOnServer);
        if (i % 2 == 0) {
            const QString content = mMail::EMailHeaderFileName(header, 2);
            QFile f(content);
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(2000 + i % 500, 'm'));
            if (i % 6 == 0) {
                QFile att(mMail::EMailCompanionFileName(content, mMail::kAttExtension));
                if (att.open(QIODevice::WriteOnly)) att.write("file.pdf;01/01/2024 10:00;1000;PDF;\r\n");
            }
        }
    }
    mMail::EMailFolderSync(mMail::InboxFolder);
}

// The peer: the header names from one read of the folder, each file opened,
// read whole and closed. Returns the bytes read (so nothing is optimised away).
qint64 readHeadersOnce() {
    const QByteArray folder = QFile::encodeName(mMail::InboxFolder);
    std::vector<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(dir))
            if (std::strncmp(e->d_name, "INBX_H_bob_", 11) == 0) names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    qint64 total = 0;
    char buffer[65536];
    for (const QByteArray& name : names) {
        const int fd = ::open((folder + name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) total += got;
        ::close(fd);
    }
    return total;
}

double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // In memory: tens of thousands of files are made and removed around the
    // timed listings; both sides read the same files.
    bench::ProgramFolder program({}, false, bench::ProgramFolder::InMemory);
    if (!program.ok()) return 1;
    mMail::MailUserName = QStringLiteral("bob");
    mMail::EmailAddress = QStringLiteral("bob@example.net");
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();

    const int kMessages = bench::Sized(10000, 200);
    const int kRounds = bench::Sized(5, 1);
    makeInbox(kMessages);
    fMail::MainWindowShow();
    fMail* w = fMail::Existing();
    if (!w) {
        std::fprintf(stderr, "no main window\n");
        return 1;
    }
    pump();

    qint64 bytes = 0;
    const double peer = bestOf(kRounds, [&] { bytes = readHeadersOnce(); });
    const double listing = bestOf(kRounds, [&] { w->EMailFolderView(QStringLiteral("INBOX")); });
    const int rows = w->ListViewMessages->Count();
    std::printf("Inbox of %d messages (%lld header bytes):\n", kMessages, static_cast<long long>(bytes));
    std::printf("  EMailFolderView(\"INBOX\")      %9.1f ms (%d rows)\n", listing, rows);
    std::printf("  each header file read once    %9.1f ms\n", peer);
    std::printf("  ratio                         %9.2f (goal 2.0 or less)\n", listing / peer);
    if (rows != kMessages) {
        std::fprintf(stderr, "expected %d rows, listed %d\n", kMessages, rows);
        return 1;
    }

    // ORV_FOLDERS_REPEAT=n lists the Inbox n more times, so a profiler
    // attached to the run sees the listing rather than the set-up.
    for (int r = qEnvironmentVariableIntValue("ORV_FOLDERS_REPEAT"); r > 0; --r) w->EMailFolderView(QStringLiteral("INBOX"));

    // "--no-large" leaves the large Inbox out (for profiling the listing).
    if (app.arguments().contains(QStringLiteral("--no-large"))) return 0;
    const int kLarge = bench::Sized(33000, 330);
    makeInbox(kLarge);
    const double large = bestOf(1, [&] { w->EMailFolderView(QStringLiteral("INBOX")); });
    const int largeRows = w->ListViewMessages->Count();
    const QString lastTag = largeRows > 0 ? w->ListViewMessages->Item(1).Tag() : QString();
    std::printf("Inbox of %d messages: %d rows in %.1f ms\n", kLarge, largeRows, large);
    if (largeRows != kLarge || w->StatusBarState->Panels().Item("ITEMS").Text() != QStringLiteral("%1 Items").arg(kLarge)) {
        std::fprintf(stderr, "expected %d rows, listed %d\n", kLarge, largeRows);
        return 1;
    }
    bool counted = false;
    for (int i = 1; i <= largeRows && !counted; ++i)
        counted = w->ListViewMessages->Item(i).Tag().endsWith(QStringLiteral(";ITEM:%1;").arg(kLarge));
    if (!counted) {
        std::fprintf(stderr, "no row carries the item counter %d\n", kLarge);
        return 1;
    }
    w->close();
    return 0;
}
