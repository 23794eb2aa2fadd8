// The FTP windows against one real FTP server on loopback, side by side with
// peers in the same run; prints each time and the ratio beside its goal:
//
// 1. A folder of 10,000 entries (1,000 folders): a node click in the main
//    window's viewer until "10000 Items", beside libcurl listing the folder
//    (goal: 3 or less).
// 2. 1,000 files of 1 KiB through a transfer window (FillFilesArray until it
//    is gone), beside libcurl in this process fetching the same URLs over
//    one connection (goal: no slower, ratio 1 or less) and beside the engine
//    alone starting each file at the previous one's end (goal: 2 or less).
// 3. A 256 MB download through a transfer window beside libcurl's easy
//    interface (goal: libcurl's time / ours 0.9 or more).
// 4. The rate a transfer window shows, two seconds into a file the server
//    sends at about 400,000 bytes a second, over the rate measured from the
//    progress reports of the last second or more (goal: 0.8 to 1.2).
//
//   ftpwindows_bench [--short] [--folder] [--small] [--large] [--rate]

#include "BenchSupport.h"
#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "ProgramFolder.h"
#include "Runtime.h"
#include "Servers.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "XTFtp.h"
#include "cMail.h"
#include "fFTPTransfer.h"
#include "fMail.h"
#include "mMail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <cstdio>
#include <functional>

namespace {

const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-Pw1");
int kRounds = 3;

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// libcurl lists a folder on a connection of its own.
bool CurlList(const QByteArray& url) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, kUser.toLatin1().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword.toLatin1().constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK;
}

bool CurlFetch(const QByteArray& url, const QString& local) {
    FILE* f = std::fopen(QFile::encodeName(local).constData(), "wb");
    if (!f) return false;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, kUser.toLatin1().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword.toLatin1().constData());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    std::fclose(f);
    return rc == CURLE_OK;
}

// libcurl in this process fetching every name under base into folder on
// one connection (one easy handle reused), with the given FTP method.
bool CurlFetchAll(const QByteArray& base, const QStringList& names, const QString& folder, curl_ftpmethod method) {
    CURL* curl = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!curl || !multi) return false;
    curl_easy_setopt(curl, CURLOPT_USERNAME, kUser.toLatin1().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword.toLatin1().constData());
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(method));
    bool ok = true;
    for (const QString& n : names) {
        const QByteArray url = base + n.toLatin1();
        FILE* f = std::fopen(QFile::encodeName(folder + QLatin1Char('/') + n).constData(), "wb");
        if (!f) {
            ok = false;
            break;
        }
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
        // Driven through the multi interface with a short wait: the easy
        // interface's own loop stalls about 20 ms before each passive data
        // connection, which would time the stall rather than libcurl.
        curl_multi_add_handle(multi, curl);
        int running = 1;
        while (running) {
            curl_multi_perform(multi, &running);
            if (running) curl_multi_poll(multi, nullptr, 0, 1, nullptr);
        }
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &queued))
            if (m->msg == CURLMSG_DONE && m->data.result != CURLE_OK) ok = false;
        curl_multi_remove_handle(multi, curl);
        std::fclose(f);
        if (!ok) break;
    }
    curl_multi_cleanup(multi);
    curl_easy_cleanup(curl);
    return ok;
}

// A transfer window downloading the rows of list into folder, until it is
// gone. The window runs in an event loop that sleeps between events, as the
// program's own loop does.
bool WindowQueue(ListView& list, const QString& folder) {
    QPointer<fFTPTransfer> w = new fFTPTransfer;
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->FillFilesArray(list, folder, QStringLiteral("DOWNLOAD"));
    if (w) loop.exec();
    return true;
}

// The engine alone: one session, each file started at the previous one's end.
bool EngineQueue(const QStringList& remotes, const QString& folder) {
    XTFtp control;
    cMail mail;
    mail.oFTPControl = &control;
    mail.sBytesTransferredCaption = QString();
    QEventLoop loop;
    int next = 0;
    bool ok = true;
    std::function<void()> start = [&] {
        if (next >= remotes.size()) {
            loop.quit();
            return;
        }
        const QString remote = remotes[next++];
        if (!mail.FTPTransfer(2, remote, folder + QLatin1Char('/') + remote.section(QLatin1Char('/'), -1))) ok = false;
    };
    QObject::connect(&mail, &cMail::FTPTransferEnded, &loop, [&](bool good, const QString&) { ok = ok && good; });
    QObject::connect(&mail, &cMail::ShowState, &loop, [&](const QString&, qint64, qint64, int, bool complete) {
        if (complete) QMetaObject::invokeMethod(&loop, start, Qt::QueuedConnection);
    });
    start();
    loop.exec();
    mail.FTPTransfer(8, QString(), QString());
    return ok;
}

void Fill(ListView& list, const QStringList& remotes) {
    list.ClearColumns();
    list.Clear();
    list.SetMultiSelect(true);
    list.AddColumn(QStringLiteral("NAME"), QStringLiteral("Name"));
    std::vector<ListRowData> rows;
    for (const QString& r : remotes) rows.push_back({r, r.section(QLatin1Char('/'), -1), {}, {}, {}, false, false});
    list.AddRows(rows);
    list.SelectAll(true);
}

bool Fresh(const QString& folder) { return QDir(folder).removeRecursively() && QDir().mkpath(folder); }

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    kRounds = bench::Sized(3, 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::FtpServer server(kUser, kPassword);
    if (!server.ok()) {
        std::fprintf(stderr, "FTP server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    bench::ProgramFolder program;
    QTemporaryDir local;
    if (!program.ok()) return 1;
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::FTPUserName = kUser;
    mMail::FTPPassword = kPassword;
    mMail::FTPInitFolder = QStringLiteral("/");
    mMail::TimeOutFTP = 60;
    const QByteArray base = "ftp://127.0.0.1:" + QByteArray::number(server.port()) + '/';
    const QString root = server.root();
    bool failed = false;
    // "--listing" (or "--folder"), "--small", "--large" and "--rate" run the parts named; none: every part.
    const QStringList args = app.arguments();
    const bool some = args.contains(QStringLiteral("--folder")) || args.contains(QStringLiteral("--listing")) ||
                      args.contains(QStringLiteral("--small")) || args.contains(QStringLiteral("--large")) ||
                      args.contains(QStringLiteral("--rate"));
    auto part = [&](const char* name) { return !some || args.contains(QLatin1String(name)); };

    // ---- 1. a folder of 10,000 entries ----
    if (part("--folder") || part("--listing")) {
        const int entries = bench::Sized(10000, 200);
        const QString items = QStringLiteral("%1 Items").arg(entries);
        QDir().mkpath(root + QStringLiteral("/big"));
        for (int i = 0; i < entries; ++i) {
            const QString name = root + QStringLiteral("/big/entry %1").arg(i, 5, 10, QLatin1Char('0'));
            if (i % 10 == 0) {
                QDir().mkdir(name);
            } else {
                QFile f(name + QStringLiteral(".txt"));
                if (f.open(QIODevice::WriteOnly)) f.write("x");
            }
        }
        fMail::MainWindowShow();
        fMail* w = fMail::Existing();
        if (!w) {
            std::fprintf(stderr, "no main window\n");
            return 1;
        }
        w->FTPViewer();
        double ours = 1e300;
        for (int r = 0; r < kRounds; ++r) {
            w->FTPViewRefresh(QString());  // a fresh tree: the folder is listed again
            QElapsedTimer t;
            t.start();
            w->FTPFolderClick(QStringLiteral("/big"));
            const double ms = t.nsecsElapsed() / 1e6;
            if (w->StatusBarState->Panels().Item("ITEMS").Text() != items) {
                std::fprintf(stderr, "the viewer did not show %s\n", qPrintable(items));
                failed = true;
            }
            ours = std::min(ours, ms);
        }
        const double curl = bench::BestOf(kRounds, [&](int) { return CurlList(base + "%2Fbig/"); });
        std::printf("folder of %d entries: node click %.1f ms; libcurl LIST %.1f ms; ratio %.2f (goal 3 or less)\n",
                    entries, ours, curl, ours / curl);
        w->close();
        QDir(root + QStringLiteral("/big")).removeRecursively();
    }

    // ---- 2. 1,000 files of 1 KiB ----
    if (part("--small")) {
        const int files = bench::Sized(1000, 20);
        QDir().mkpath(root + QStringLiteral("/small"));
        QStringList names, remotes;
        for (int i = 0; i < files; ++i) {
            const QString n = QStringLiteral("f%1.bin").arg(i, 4, 10, QLatin1Char('0'));
            QFile f(root + QStringLiteral("/small/") + n);
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(1024, static_cast<char>('a' + i % 26)));
            names << n;
            remotes << QStringLiteral("/small/") + n;
        }
        const QString into = local.filePath(QStringLiteral("small"));
        ListView list;
        // The folder is emptied before each side, outside its time: removing
        // the last side's thousand files is no part of a transfer.
        Fill(list, remotes);
        const double window = !Fresh(into) ? -1 : bench::BestOf(1, [&](int) {
            return WindowQueue(list, into) && QDir(into).entryList(QDir::Files).size() == files;
        });
        const double engine =
            !Fresh(into) ? -1 : bench::BestOf(1, [&](int) { return EngineQueue(remotes, into); });
        double curl = 1e300;
        QString fastest;
        const std::pair<const char*, curl_ftpmethod> methods[] = {
            {"multicwd", CURLFTPMETHOD_MULTICWD}, {"singlecwd", CURLFTPMETHOD_SINGLECWD}, {"nocwd", CURLFTPMETHOD_NOCWD}};
        for (const auto& [name, method] : methods) {
            if (!Fresh(into)) break;
            const double ms = bench::BestOf(1, [&](int) {
                return CurlFetchAll(base + "small/", names, into, method) &&
                       QDir(into).entryList(QDir::Files).size() == files;
            });
            if (ms >= 0 && ms < curl) {
                curl = ms;
                fastest = QLatin1String(name);
            }
        }
        if (window < 0 || engine < 0 || fastest.isEmpty()) {
            std::fprintf(stderr, "a queue of small files failed\n");
            failed = true;
        } else {
            std::printf("%d files of 1 KiB: transfer window %.1f ms; libcurl (%s, one connection) %.1f ms; "
                        "engine alone %.1f ms\n",
                        files, window, qPrintable(fastest), curl, engine);
            std::printf("  window / libcurl %.2f (goal 1 or less); window / engine %.2f (goal 2 or less)\n", window / curl,
                        window / engine);
        }
        QDir(root + QStringLiteral("/small")).removeRecursively();
    }

    // ---- 3. 256 MB ----
    if (part("--large")) {
        const qint64 kSize = bench::Sized(256LL, 1LL) * 1024 * 1024;
        QFile f(root + QStringLiteral("/big.bin"));
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
        if (f.open(QIODevice::WriteOnly))
            for (qint64 done = 0; done < kSize; done += block.size()) f.write(block);
        f.close();
        const QString into = local.filePath(QStringLiteral("large"));
        ListView list;
        Fill(list, {QStringLiteral("/big.bin")});
        // Each round starts with an empty folder, emptied outside its time.
        auto best = [&](const std::function<bool()>& run) {
            double ms = 1e300;
            for (int r = 0; r < kRounds; ++r) {
                if (!Fresh(into)) return -1.0;
                const double t = bench::BestOf(1, [&](int) {
                    return run() && QFileInfo(into + QStringLiteral("/big.bin")).size() == kSize;
                });
                if (t < 0) return -1.0;
                ms = std::min(ms, t);
            }
            return ms;
        };
        const double window = best([&] { return WindowQueue(list, into); });
        const double curl = best([&] { return CurlFetch(base + "%2Fbig.bin", into + QStringLiteral("/big.bin")); });
        if (window < 0 || curl < 0) {
            std::fprintf(stderr, "the large download failed\n");
            failed = true;
        } else {
            std::printf("%lld MB download: transfer window %.1f ms; libcurl %.1f ms; ratio (libcurl / ours) %.2f "
                        "(goal 0.9 or more; bench/ftp prints the engine's own)\n",
                        static_cast<long long>(kSize >> 20), window, curl, curl / window);
        }
        QFile::remove(root + QStringLiteral("/big.bin"));
        QDir(into).removeRecursively();
    }

    // ---- 4. the rate shown ----
    if (part("--rate")) {
        testsupport::FtpServerOptions options;
        options.writeLimit = 400000;
        testsupport::FtpServer paced(kUser, kPassword, options);
        QFile f(paced.root() + QStringLiteral("/paced.bin"));
        if (!paced.ok() || !f.open(QIODevice::WriteOnly) || !f.resize(20 * 1000 * 1000)) {
            std::fprintf(stderr, "the paced server did not start\n");
            return 1;
        }
        f.close();
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(paced.port());
        ListView list;
        Fill(list, {QStringLiteral("/paced.bin")});
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        // The bytes reported and when, to measure the same second's rate.
        std::vector<std::pair<qint64, qint64>> samples;  // (ms, bytes)
        QElapsedTimer clock;
        clock.start();
        QObject::connect(w->oMail, &cMail::ShowState, w, [&](const QString&, qint64, qint64 bytes, int, bool) {
            if (bytes > 0) samples.push_back({clock.elapsed(), bytes});
        });
        w->FillFilesArray(list, local.path(), QStringLiteral("DOWNLOAD"));
        // The server paces in bursts of about a second: two seconds after the
        // first report, once the window shows a rate.
        while (w && (samples.empty() || clock.elapsed() - samples.front().first < 2000 ||
                     (w->lblTransferRate->text().isEmpty() && clock.elapsed() - samples.front().first < 10000)))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        const double shown = w ? w->lblTransferRate->text().section(QLatin1Char(' '), 0, 0).toDouble() : 0;
        double measured = 0;
        if (samples.size() >= 2) {
            const auto last = samples.back();
            auto first = samples.front();
            for (const auto& s : samples)
                if (last.first - s.first >= 1000) first = s;
            if (last.first > first.first) measured = (last.second - first.second) * 1000.0 / (last.first - first.first);
        }
        if (w) w->btnCancel->click();
        while (w) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        if (shown <= 0 || measured <= 0) {
            std::fprintf(stderr, "no rate shown (%s) or measured (%d progress reports)\n", qPrintable(QString::number(shown)),
                         static_cast<int>(samples.size()));
            failed = true;
        } else {
            std::printf("rate at about 400,000 B/s: shown %.0f B/s; measured %.0f B/s; ratio %.2f (goal 0.8 to 1.2)\n",
                        shown, measured, shown / measured);
        }
    }
    return failed ? 1 : 0;
}
