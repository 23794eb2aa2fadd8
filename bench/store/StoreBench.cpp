// Parses a 20 MB message with attachments: MimeMessage::Load followed by
// EMailExtractMessageParts, beside GMime parsing the same file directly and
// writing the same leaf parts to files. Prints both times and their ratio
// (goal: 1.2 or less).
//
//   store_bench [--short]

#include "BenchSupport.h"
#include "GMimeLeaves.h"
#include "ListView.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gmime/gmime.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray base64Lines(const QByteArray& data) {
    QByteArray out;
    const QByteArray b64 = data.toBase64();
    out.reserve(b64.size() + b64.size() / 38);
    for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    return out;
}

QByteArray makeMessage() {
    QByteArray m = "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: figures\r\n"
                   "Date: Wed, 16 Dec 2026 10:15:02 +0100\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
                   "--outer\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
                   "--alt\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\n" +
                   QByteArray(20000, 'x') + "\r\n--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<HTML>" +
                   QByteArray(20000, 'y') + "</HTML>\r\n--alt--\r\n";
    QRandomGenerator random(42);
    for (int i = 1; i <= 4; ++i) {
        QByteArray data(bench::Sized(3'700'000, 37'000), Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        m += "--outer\r\nContent-Type: application/octet-stream; name=\"file" + QByteArray::number(i) +
             ".bin\"\r\nContent-Disposition: attachment; filename=\"file" + QByteArray::number(i) +
             ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(data);
    }
    return m + "--outer--\r\n";
}

// GMime alone: parse the file, decode text parts, write every other leaf.
void gmimeDirect(const QString& file, const QString& folder) {
    int n = 0;
    bench::ForEachGMimeLeaf(file, [&](GMimePart* part) {
        if (GMIME_IS_TEXT_PART(part)) {
            g_free(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
            return;
        }
        bench::WriteGMimePart(part, folder + QStringLiteral("/direct%1.bin").arg(++n));
    });
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_mime_init();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("INBXbob16122026101502_1.822"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(makeMessage());
    }
    QDir(dir.path()).mkdir(QStringLiteral("Attachments"));
    QDir(dir.path()).mkdir(QStringLiteral("Direct"));
    mMail::AttachmentsFolder = dir.filePath(QStringLiteral("Attachments")) + QLatin1Char('/');

    MimeMessage mime;
    mime.SetAttachmentDir(mMail::AttachmentsFolder);
    mime.SetOverwrite(true);
    RichTextBox box;
    ListView list;
    for (const char* column : {"Name", "Date", "Size", "Type"}) list.AddColumn(QLatin1String(column), QLatin1String(column));

    const int rounds = bench::Sized(5, 1);
    qint64 best[2] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        gmimeDirect(file, dir.filePath(QStringLiteral("Direct")));
        best[1] = std::min(best[1], t.nsecsElapsed());
        t.restart();
        if (!mime.Load(file) || !mMail::EMailExtractMessageParts(mime, box, list)) {
            std::fprintf(stderr, "the message did not load\n");
            return 1;
        }
        best[0] = std::min(best[0], t.nsecsElapsed());
    }
    std::printf("message: %.1f MB, %d parts, %d attachments\n", QFileInfo(file).size() / 1e6, mime.Parts().Count(),
                list.Count());
    std::printf("Load + EMailExtractMessageParts: %8.1f ms\n", best[0] / 1e6);
    std::printf("GMime directly:                  %8.1f ms\n", best[1] / 1e6);
    std::printf("ratio: %.2f (goal <= 1.20)\n", static_cast<double>(best[0]) / static_cast<double>(best[1]));
    return 0;
}
