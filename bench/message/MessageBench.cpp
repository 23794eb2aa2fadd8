// Opens a stored message with a 20 MB attachment and a 1 MB body holding
// 20,000 links (its ".RTF" and ".Att" beside it) in the real message window,
// and saves it again (encode, header, companions); beside them a plain GMime
// program parses the same ".822" writing its parts to files, and builds and
// writes the same message (CR LF line ends and the data synced to disk, as
// the window stores it; also plain, LF and unsynced). Prints the best times
// and the ratios (goals: open 4 or less, save 2 or less). The open ends when
// the window shows the message; Qt lays the rest of a long body out in steps
// afterwards.
//
// Then the main window's preview of a large text message: a 5.3 MB text/html
// body with 20,000 links, alone and with a 5 MB base64 attachment, loaded,
// shown in a rich-text box the size of the preview that fills in steps as the
// preview's does, until its first screen is laid out and painted with its
// links coloured; beside GMime parsing the same file, walking it and writing
// each part decoded (goal: 4 or less). The time until the whole text is in
// the box, all its links coloured, is printed too (no goal).
//
//   message_bench [--short] [rounds] [preview]      (preview: the preview cases alone)      (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchSupport.h"
#include "CommonDialog.h"
#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "MessageWindowFactory.h"
#include "ProgramFolder.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "UtilsMdl.h"
#include "fMessage.h"
#include "MimeMessage.h"
#include "mMail.h"
#include "mMailAddress.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextEdit>

#include <limits>

#include <gmime/gmime.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString g_root;
int g_links = 20000;

void closeWindow(fMessage* w) {
    w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The peer: parse the file and write every part with a file name to a file.
bool gmimeParse(const QString& file, const QString& outFolder) {
    GMimeStream* stream = g_mime_stream_fs_open(QFile::encodeName(file).constData(), O_RDONLY, 0, nullptr);
    if (!stream) return false;
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    bool ok = message != nullptr;
    if (message) {
        GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
        do {
            GMimeObject* part = g_mime_part_iter_get_current(iter);
            if (!part || !GMIME_IS_PART(part)) continue;
            const char* name = g_mime_part_get_filename(GMIME_PART(part));
            const QString out = outFolder + QLatin1Char('/') + (name ? QString::fromUtf8(name) : QStringLiteral("body.txt"));
            GMimeStream* target = g_mime_stream_fs_open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr);
            if (!target) continue;
            g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), target);
            g_object_unref(target);
        } while (g_mime_part_iter_next(iter));
        g_mime_part_iter_free(iter);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return ok;
}

// The peer: build the same message and write it to a file. Like the window's
// save when `likeTheWindow`: CR LF line ends (the stored form) and the file's
// data synced to disk before it counts as written.
bool gmimeBuild(const QByteArray& body, const QString& attachment, const QString& out, bool likeTheWindow) {
    GMimeMessage* message = g_mime_message_new(TRUE);
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, nullptr, "bob@example.test");
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, nullptr, "ann@x.org");
    g_mime_message_set_subject(message, "Links", nullptr);
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, body.constData());
    g_mime_multipart_add(mixed, GMIME_OBJECT(text));
    GMimePart* file = g_mime_part_new_with_type("application", "octet-stream");
    g_mime_part_set_filename(file, "big.bin");
    GMimeStream* in = g_mime_stream_fs_open(QFile::encodeName(attachment).constData(), O_RDONLY, 0, nullptr);
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(in, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(file, content);
    g_mime_part_set_content_encoding(file, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_multipart_add(mixed, GMIME_OBJECT(file));
    g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed));
    const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    GMimeStream* target = fd >= 0 ? g_mime_stream_fs_new(fd) : nullptr;
    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    if (likeTheWindow) g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    bool ok = target && g_mime_object_write_to_stream(GMIME_OBJECT(message), options, target) > 0;
    g_mime_format_options_free(options);
    if (ok && likeTheWindow) ok = ::fdatasync(fd) == 0;
    if (target) g_object_unref(target);
    g_object_unref(content);
    g_object_unref(in);
    g_object_unref(file);
    g_object_unref(text);
    g_object_unref(mixed);
    g_object_unref(message);
    return ok;
}

// A stored text/html message of about 5.3 MB with 20,000 links, g_links (half web
// addresses, half mail addresses), with a base64 attachment of attachBytes
// when that is not 0.
bool writeLargeText(const QString& file, int attachBytes) {
    QByteArray html = "<html><body>\r\n";
    for (int i = 0; i < g_links; ++i) {
        html += "<p>" + QByteArray(i % 2 ? "see http://example.test/page" : "mail user") + QByteArray::number(i) +
                (i % 2 ? " for the rest" : "@example.test for the rest");
        html += " of the words that fill this paragraph out to the length of a long line of mail text, and "
                "then a few more words of plain text after it, so that the page is long and longer still, with a last sentence at its end</p>\r\n";
    }
    html += "</body></html>\r\n";
    QByteArray m = "From: bob@example.test\r\nTo: ann@x.org\r\nSubject: Large page\r\n"
                   "Date: Thu, 17 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n";
    if (attachBytes == 0) {
        m += "Content-Type: text/html; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + html;
    } else {
        m += "Content-Type: multipart/mixed; boundary=\"b-large\"\r\n\r\n--b-large\r\n"
             "Content-Type: text/html; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" +
             html + "\r\n--b-large\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
             "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"big.bin\"\r\n\r\n";
        QByteArray data(attachBytes, '\0');
        QRandomGenerator random(7);
        for (auto& c : data) c = static_cast<char>(random.generate());
        const QByteArray encoded = data.toBase64();
        for (qsizetype at = 0; at < encoded.size(); at += 76) m += encoded.mid(at, 76) + "\r\n";
        m += "--b-large--\r\n";
    }
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(m) == m.size();
}

// The preview's work on a stored message: load it (parts to the attachments
// folder), show the text, list and then delete the extracted files, colour
// the links, and lay out and paint what the box shows. The box fills in
// steps as the preview's does: this is the time until the first screen is
// shown, its links coloured.
bool previewLike(const QString& file, MimeMessage& mime, RichTextBox& box, ListView& attachments, QWidget& view) {
    box.SetText(QString());
    attachments.Clear();
    mime.Reset();
    mime.SetAttachmentDir(mMail::AttachmentsFolder);
    if (!mime.Load(file)) {
        std::fprintf(stderr, "the message did not load\n");
        return false;
    }
    mMail::EMailExtractMessageParts(mime, box, attachments);
    mMail::EMailAttachmentsDelete(attachments);
    mMail::LinksPaint(box);
    QCoreApplication::processEvents();
    view.repaint();
    return true;
}

// The rest of the text going in while window messages run, to the last part,
// then painted.
void fillRest(RichTextBox& box, QWidget& view) {
    while (box.Filling()) QCoreApplication::processEvents();
    view.repaint();
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_mime_init();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : bench::Sized(3, 1);
    g_links = bench::Sized(20000, 400);
    bench::ProgramFolder program({"peer"});
    if (!program.ok()) return 1;
    g_root = program.path() + QLatin1Char('/');
    mMail::EmailAddress = QStringLiteral("bob@example.test");
    mMail::MailUserName = QStringLiteral("bob");
    mMail::AutoSignatureMode = 0;
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    UtilsMdl::gSilent = true;
    const bool previewOnly = argc > 2 && QByteArray(argv[2]) == "preview";

    // A 1 MB body with 20,000 links and a 20 MB attachment.
    QByteArray body;
    for (int i = 0; body.size() < bench::Sized(1024 * 1024, 20 * 1024); ++i)
        body += (i % 2 ? "see http://example.test/page" : "mail user") + QByteArray::number(i) +
                (i % 2 ? " and more words here to fill the line\r\n" : "@example.test today, words to fill it out\r\n");
    const QString attachment = g_root + QStringLiteral("Downloads/big.bin");
    {
        QFile f(attachment);
        f.open(QIODevice::WriteOnly);
        QRandomGenerator random(5);
        QByteArray chunk(1024 * 1024, '\0');
        for (int i = 0, megabytes = bench::Sized(20, 1); i < megabytes; ++i) {
            for (auto& c : chunk) c = static_cast<char>(random.generate());
            f.write(chunk);
        }
    }

    // The stored message, written by a window.
    SetOpenDialogHandler([&](const CommonDialog&) -> std::optional<QString> { return attachment; });
    QString stored;
    {
        MessageWindowRequest request;
        request.bNew = true;
        request.bEdited = true;
        fMessage* w = fMessage::Open(request);
        w->txtTo->setText(QStringLiteral("ann@x.org"));
        w->txtSubject->setText(QStringLiteral("Links"));
        w->txtBodyText->SetText(QString::fromLatin1(body));
        w->KeyPress(QStringLiteral("ADD_ATTACHMENT"));
        w->KeyPress(QStringLiteral("SAVE"));
        stored = w->sMessageFileName;
        closeWindow(w);
    }
    SetOpenDialogHandler(nullptr);
    if (stored.isEmpty()) {
        std::fprintf(stderr, "the stored message could not be written\n");
        return 1;
    }

    QPointer<fMessage> opened;
    double open = 0, peerOpen = 0, save = 0, peerSave = 0, peerSavePlain = 0;
    if (!previewOnly) {
        open = bench::BestOf(rounds, [&](int) {
            if (opened) closeWindow(opened);
            MessageWindowRequest request;
            request.sMessageFileName = stored;
            request.bEdited = true;
            opened = fMessage::Open(request);
            return opened && opened->ListViewAttachments->Count() == 1;
        });
        peerOpen = bench::BestOf(rounds, [&](int) { return gmimeParse(stored, g_root + QStringLiteral("peer")); });
        // A user saves after reading: the body the open left to be laid out
        // in steps is laid out by then, and is no part of the save.
        if (opened) opened->txtBodyText->editor()->document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        save = bench::BestOf(rounds, [&](int i) {
            opened->txtSubject->setText(QStringLiteral("Links %1").arg(i));
            opened->KeyPress(QStringLiteral("SAVE"));
            return !opened->Changed();
        });
        peerSave = bench::BestOf(rounds, [&](int) {
            return gmimeBuild(body, attachment, g_root + QStringLiteral("peer/built.822"), true);
        });
        peerSavePlain = bench::BestOf(rounds, [&](int) {
            return gmimeBuild(body, attachment, g_root + QStringLiteral("peer/built.822"), false);
        });
        if (opened) closeWindow(opened);
    }

    // The preview of a large text message.
    double preview[2] = {};
    double whole[2] = {};
    double peerPreview[2] = {};
    {
        QWidget pane;
        pane.resize(900, 700);
        RichTextBox box(&pane);
        box.setGeometry(0, 0, 900, 500);
        box.SetFillInSteps(true);
        QWidget* view = box.findChild<QTextEdit*>()->viewport();
        ListView attachments(&pane);
        attachments.setGeometry(0, 500, 900, 200);
        for (const char* column : {"Name", "Date", "Size", "Type"})
            attachments.AddColumn(QLatin1String(column), QLatin1String(column));
        pane.show();
        MimeMessage mime;
        for (int k = 0; k < 2; ++k) {
            const QString file = g_root + QStringLiteral("Inbox/large%1.822").arg(k);
            if (!writeLargeText(file, k == 0 ? 0 : bench::Sized(5 * 1024 * 1024, 100 * 1024))) {
                std::fprintf(stderr, "the large message could not be written\n");
                return 1;
            }
            // Each round starts from the whole of the last one in the box, as
            // when the user moves on from a message read to its end.
            if (!previewLike(file, mime, box, attachments, *view)) return 1;
            fillRest(box, *view);
            preview[k] = whole[k] = std::numeric_limits<double>::infinity();
            for (int round = 0; round < rounds && preview[k] >= 0; ++round) {
                QElapsedTimer clock;
                clock.start();
                if (!previewLike(file, mime, box, attachments, *view)) preview[k] = -1;
                preview[k] = std::min(preview[k], static_cast<double>(clock.nsecsElapsed()) / 1e6);
                fillRest(box, *view);
                whole[k] = std::min(whole[k], static_cast<double>(clock.nsecsElapsed()) / 1e6);
            }
            peerPreview[k] = bench::BestOf(rounds, [&](int) { return gmimeParse(file, g_root + QStringLiteral("peer")); });
            const QList<mMail::LinkSpan> links = mMail::LinkSpans(box.Text());
            if (box.Text().size() < 250 * g_links || links.size() != g_links) {
                std::fprintf(stderr, "the preview shows %lld characters and %lld links\n",
                             static_cast<long long>(box.Text().size()), static_cast<long long>(links.size()));
                preview[k] = -1;
            }
        }
    }

    if (!previewOnly) {
        std::printf("open:  window %.1f ms, GMime %.1f ms, ratio %.2f (goal 4)\n", open, peerOpen, open / peerOpen);
        std::printf("save:  window %.1f ms, GMime %.1f ms (CR LF, synced), ratio %.2f (goal 2)\n", save, peerSave,
                    save / peerSave);
        std::printf("       GMime %.1f ms (LF, not synced), ratio %.2f\n", peerSavePlain, save / peerSavePlain);
    }
    std::printf("preview %.1f MB text/html, %d links:  window %.1f ms, GMime %.1f ms, ratio %.2f (goal 4)\n",
                g_links * 265 / 1e6, g_links, preview[0], peerPreview[0], preview[0] / peerPreview[0]);
    std::printf("  the same with a 5 MB base64 attachment: window %.1f ms, GMime %.1f ms, ratio %.2f (goal 4)\n",
                preview[1], peerPreview[1], preview[1] / peerPreview[1]);
    std::printf("  (first screen above; the whole text in the box, its links coloured: %.1f ms and %.1f ms)\n",
                whole[0], whole[1]);
    return open < 0 || save < 0 || peerOpen < 0 || peerSave < 0 || peerSavePlain < 0 || preview[0] < 0 ||
                   preview[1] < 0 || peerPreview[0] < 0 || peerPreview[1] < 0
               ? 1
               : 0;
}
