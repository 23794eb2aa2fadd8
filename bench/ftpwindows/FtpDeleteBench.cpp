// Deletes 1,000 selected files from the main window's FTP viewer (the DELE
// of each and the refresh that follows) against a real FTP server on
// loopback, and has libcurl send the same 1,000 DELE commands on one
// connection; prints our time beside curl's (ours / curl; goal <= 2). Each
// side runs three times on freshly made files; the best time of each counts.
//
//   ftpdelete_bench [--short]

#include "BenchSupport.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "Runtime.h"
#include "Servers.h"
#include "UtilsMdl.h"
#include "fMail.h"
#include "mMail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <curl/curl.h>

// The delete command, reached as the window's tests reach it.
struct fMailFtpCommandsTestAccess {
    static void Delete(fMail& w) { w.FTPFilesDelete(); }
};

namespace {

// main overwrites both counts through bench::Sized before any file is made, so a short run uses 20
// files and one round.
int kFiles = 1000;
int kRounds = 3;
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-Pw1");

// The number is padded with zeros to four digits, so 7 gives "file0007.txt". Curl builds its DELE
// paths from the same function, so they match the files MakeFiles wrote.
QString Name(int i) { return QStringLiteral("file%1.txt").arg(i, 4, 10, QLatin1Char('0')); }

// Writes one byte to each file. Opening for writing truncates, so names left from an earlier call
// are reused without harm. The first file that can't be opened or written ends it with false.
bool MakeFiles(const QString& folder) {
    QDir().mkpath(folder);
    for (int i = 0; i < kFiles; ++i) {
        QFile f(folder + QLatin1Char('/') + Name(i));
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1) return false;
    }
    return true;
}

// Only files count here; a subfolder would not make the folder non-empty.
bool Empty(const QString& folder) { return QDir(folder).isEmpty(QDir::Files); }

// Lists the files, selects them all, then times the delete alone.
double Ours(const QString& folder) {
    fMail* w = fMail::Existing();
    if (!w || !MakeFiles(folder)) return -1;
    // The list must show the new files before they can be selected. The count check below rejects
    // a partial or stale listing, which would otherwise time fewer deletes.
    w->FTPViewRefresh(QString());
    if (w->ListViewFiles->Count() != kFiles) return -1;
    w->ListViewFiles->SelectAll(true);
    QElapsedTimer clock;
    clock.start();
    fMailFtpCommandsTestAccess::Delete(*w);
    const double ms = clock.nsecsElapsed() / 1e6;
    // A time counts only if the files are gone from the server's folder and the refreshed list has
    // no rows; otherwise -1 marks the run as failed.
    return Empty(folder) && w->ListViewFiles->Count() == 0 ? ms : -1;
}

// Returns milliseconds or -1, as Ours does. The clock takes in the handle's setup, the building of
// the command list, the connection and the login.
double Curl(quint16 port, const QString& folder) {
    if (!MakeFiles(folder)) return -1;
    QElapsedTimer clock;
    clock.start();
    CURL* curl = curl_easy_init();
    // A null list is how an empty curl_slist starts; each append copies the string, so the
    // temporary QByteArray may die at once.
    curl_slist* quote = nullptr;
    for (int i = 0; i < kFiles; ++i)
        quote = curl_slist_append(quote, ("DELE /del/" + Name(i).toLatin1()).constData());
    const QByteArray url = "ftp://127.0.0.1:" + QByteArray::number(port) + "/";
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, kUser.toLatin1().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword.toLatin1().constData());
    // libcurl keeps only the pointer, so the list is freed after curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
    // Without this libcurl would also list the URL's folder after the quoted commands.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(quote);
    curl_easy_cleanup(curl);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (rc != CURLE_OK) std::fprintf(stderr, "libcurl failed: %s\n", curl_easy_strerror(rc));
    return rc == CURLE_OK && Empty(folder) ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    kFiles = bench::Sized(1000, 20);
    kRounds = bench::Sized(3, 1);
    // Has to be set before QApplication is constructed, which picks its platform plugin then. A
    // platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::FtpServer server(kUser, kPassword);
    if (!server.ok()) {
        std::fprintf(stderr, "FTP server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    const QString folder = server.root() + QStringLiteral("/del");

    bench::ProgramFolder program;
    if (!program.ok()) return 1;
    UtilsMdl::gSilent = true;
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::FTPUserName = kUser;
    mMail::FTPPassword = kPassword;
    mMail::FTPInitFolder = QStringLiteral("/del");
    mMail::TimeOutFTP = 60;
    SetMsgBoxHandler([](const QString&, int, const QString&) { return 6; });  // Yes to the question

    // Makes /del exist before the viewer opens, since it is the initial folder set above.
    if (!MakeFiles(folder)) return 1;
    fMail::MainWindowShow();
    fMail* w = fMail::Existing();
    if (!w) {
        std::fprintf(stderr, "the main window did not open\n");
        return 1;
    }
    w->resize(1000, 700);
    w->FTPViewer();

    // 1e300 is larger than any real time, so the first good round replaces it. A failed round
    // stores -1, which ends the loop: times of 40 and 35 leave 35, but 40 and then -1 leave -1.
    double ours = 1e300, curl = 1e300;
    for (int round = 0; round < kRounds && ours >= 0 && curl >= 0; ++round) {
        const double o = Ours(folder);
        const double c = Curl(server.port(), folder);
        ours = o < 0 ? -1 : std::min(ours, o);
        curl = c < 0 ? -1 : std::min(curl, c);
    }
    w->close();
    if (ours < 0 || curl < 0) {
        std::fprintf(stderr, "a delete run failed\n");
        return 1;
    }
    std::printf("deleting %d selected files (DELE each, then the refresh): %.1f ms; curl -Q on one connection: %.1f ms\n",
                kFiles, ours, curl);
    // Here a lower figure is better for us: 30 ms against 20 ms prints 1.50.
    std::printf("delete ratio (ours / curl, goal <= 2): %.2f\n", ours / curl);
    return 0;
}
