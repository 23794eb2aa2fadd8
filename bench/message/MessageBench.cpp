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
//   message_bench [rounds]      (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchSupport.h"
#include "CommonDialog.h"
#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "MessageWindowFactory.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "fMessage.h"
#include "mMail.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gmime/gmime.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString g_root;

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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_mime_init();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    g_root = dir.path() + QLatin1Char('/');
    SetAppPathForTesting(dir.path());
    for (const char* f : {"Inbox", "SentItems", "Outbox", "DeletedItems", "Attachments", "Downloads", "peer"})
        QDir().mkpath(g_root + QLatin1String(f));
    QFile::copy(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb"), g_root + QStringLiteral("Toolbars.Mdb"));
    mMail::MailFoldersSet(dir.path());
    mMail::EmailAddress = QStringLiteral("bob@example.test");
    mMail::MailUserName = QStringLiteral("bob");
    mMail::AutoSignatureMode = 0;
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();

    // A 1 MB body with 20,000 links and a 20 MB attachment.
    QByteArray body;
    for (int i = 0; body.size() < 1024 * 1024; ++i)
        body += (i % 2 ? "see http://example.test/page" : "mail user") + QByteArray::number(i) +
                (i % 2 ? " and more words here to fill the line\r\n" : "@example.test today, words to fill it out\r\n");
    const QString attachment = g_root + QStringLiteral("Downloads/big.bin");
    {
        QFile f(attachment);
        f.open(QIODevice::WriteOnly);
        QRandomGenerator random(5);
        QByteArray chunk(1024 * 1024, '\0');
        for (int i = 0; i < 20; ++i) {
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
    const double open = bench::BestOf(rounds, [&](int) {
        if (opened) closeWindow(opened);
        MessageWindowRequest request;
        request.sMessageFileName = stored;
        request.bEdited = true;
        opened = fMessage::Open(request);
        return opened && opened->ListViewAttachments->Count() == 1;
    });
    const double peerOpen = bench::BestOf(rounds, [&](int) { return gmimeParse(stored, g_root + QStringLiteral("peer")); });
    const double save = bench::BestOf(rounds, [&](int i) {
        opened->txtSubject->setText(QStringLiteral("Links %1").arg(i));
        opened->KeyPress(QStringLiteral("SAVE"));
        return !opened->Changed();
    });
    const double peerSave = bench::BestOf(rounds, [&](int) {
        return gmimeBuild(body, attachment, g_root + QStringLiteral("peer/built.822"), true);
    });
    const double peerSavePlain = bench::BestOf(rounds, [&](int) {
        return gmimeBuild(body, attachment, g_root + QStringLiteral("peer/built.822"), false);
    });
    if (opened) closeWindow(opened);
    std::printf("open:  window %.1f ms, GMime %.1f ms, ratio %.2f (goal 4)\n", open, peerOpen, open / peerOpen);
    std::printf("save:  window %.1f ms, GMime %.1f ms (CR LF, synced), ratio %.2f (goal 2)\n", save, peerSave,
                save / peerSave);
    std::printf("       GMime %.1f ms (LF, not synced), ratio %.2f\n", peerSavePlain, save / peerSavePlain);
    return open < 0 || save < 0 || peerOpen < 0 || peerSave < 0 || peerSavePlain < 0 ? 1 : 0;
}
