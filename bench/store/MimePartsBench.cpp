// Loads messages of 1,000 to 8,000 attachments that all carry one name, and
// one of 20,000 parts (past the cap), through MimeMessage::Load, beside GMime
// parsing the same file and writing the same parts under numbered names.
// Prints the time per part at each size, its ratio to the smallest size
// (goal: about 1, load time linear in the number of parts) and the ratio to
// GMime alone.
//
//   mime_parts_bench [--short]      (a short run: 100 and 200 parts, and one past the cap)

#include "BenchSupport.h"
#include "GMimeLeaves.h"
#include "MimeMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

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
    int n = 0;
    bench::ForEachGMimeLeaf(file, [&](GMimePart* part) {
        bench::WriteGMimePart(part, folder + QStringLiteral("/same (%1).txt").arg(++n));
    });
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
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
    const std::vector<int> sizes =
        bench::Sized<std::vector<int>>({1000, 2000, 4000, 8000, 20000}, {100, 200, 10001});
    for (int parts : sizes) {
        const QString file = dir.filePath(QStringLiteral("INBXbob16122026101502_%1.822").arg(parts));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeMessage(parts)) < 0) return 1;
        f.close();
        const double load = bench::BestOf(bench::Sized(3, 1), [&](int) { return mime.Load(file); });
        const double peer = bench::BestOf(bench::Sized(3, 1), [&](int) {
            gmimeDirect(file, direct);
            return true;
        });
        if (load < 0) {
            std::fprintf(stderr, "the message of %d parts did not load\n", parts);
            return 1;
        }
        const int loaded = mime.Parts().Count();
        const double perPart = load * 1e3 / loaded;
        if (firstPerPart == 0) firstPerPart = perPart;
        std::printf("%8d %8d %12.1f %12.1f %14.1f %12.2f   (Load / GMime %.2f%s)\n", parts, loaded, load, peer,
                    perPart, perPart / firstPerPart, load / peer,
                    mime.PartsCut() ? ", cut at the cap" : "");
    }
    return 0;
}
