// Loads messages of 1,000 to 8,000 attachments that all carry one name, and
// one of 20,000 parts (past the cap), through MimeMessage::Load, beside GMime
// parsing the same file and writing the same parts under numbered names.
// Prints the time per part at each size, its ratio to the smallest size
// (goal: about 1, load time linear in the number of parts) and the ratio to
// GMime alone.

#include "MimeMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gmime/gmime.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {

QByteArray makeMessage(int parts) {
    QByteArray m = "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: many\r\n"
                   "Date: Wed, 16 Dec 2026 10:15:02 +0100\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (int i = 1; i <= parts; ++i)
        m += "--b\r\nContent-Type: application/octet-stream; name=\"same.txt\"\r\n"
             "Content-Disposition: attachment; filename=\"same.txt\"\r\n\r\npart " +
             QByteArray::number(i) + "\r\n";
    return m + "--b--\r\n";
}

// GMime alone: parse the file and write every leaf under a numbered name.
void gmimeDirect(const QString& file, const QString& folder) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    GMimeStream* stream = g_mime_stream_fs_new(fd);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    int n = 0;
    do {
        GMimeObject* object = g_mime_part_iter_get_current(iter);
        if (!GMIME_IS_PART(object)) continue;
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/same (%1).txt").arg(++n));
        GMimeStream* out = g_mime_stream_fs_open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600, nullptr);
        g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(object)), out);
        g_mime_stream_flush(out);
        g_object_unref(out);
    } while (g_mime_part_iter_next(iter));
    g_mime_part_iter_free(iter);
    g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
}

template <class F>
qint64 best(int rounds, F&& run) {
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        run();
        fastest = std::min(fastest, t.nsecsElapsed());
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_mime_init();
    // In memory where there is a memory file system, so that the disk's
    // own pace (other work on the machine) does not hide the load's.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/mime-parts-bench-XXXXXX"));
    const QString attachments = dir.filePath(QStringLiteral("Attachments"));
    const QString direct = dir.filePath(QStringLiteral("Direct"));
    QDir().mkpath(attachments);
    QDir().mkpath(direct);
    MimeMessage mime;
    mime.SetAttachmentDir(attachments + QLatin1Char('/'));
    mime.SetOverwrite(true);

    std::printf("%8s %8s %12s %12s %14s %12s\n", "parts", "loaded", "Load ms", "GMime ms", "us per part", "vs smallest");
    double firstPerPart = 0;
    for (int parts : {1000, 2000, 4000, 8000, 20000}) {
        const QString file = dir.filePath(QStringLiteral("INBXbob16122026101502_%1.822").arg(parts));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeMessage(parts)) < 0) return 1;
        f.close();
        bool ok = true;
        const qint64 load = best(3, [&] { ok = mime.Load(file) && ok; });
        const qint64 peer = best(3, [&] { gmimeDirect(file, direct); });
        if (!ok) {
            std::fprintf(stderr, "the message of %d parts did not load\n", parts);
            return 1;
        }
        const int loaded = mime.Parts().Count();
        const double perPart = load / 1e3 / loaded;
        if (firstPerPart == 0) firstPerPart = perPart;
        std::printf("%8d %8d %12.1f %12.1f %14.1f %12.2f   (Load / GMime %.2f%s)\n", parts, loaded, load / 1e6,
                    peer / 1e6, perPart, perPart / firstPerPart, static_cast<double>(load) / static_cast<double>(peer),
                    mime.PartsCut() ? ", cut at the cap" : "");
    }
    return 0;
}
