// The message window following a select-all of a uniformly formatted 1 MB
// body: the selection change updates the toggle keys and the font combos
// from the selection's format (every attribute reads alike to the end, so the
// whole body is walked). Beside it, one Text() of the same body read fresh:
// the box keeps its text once read until the document changes, so before each
// read (outside the timing) a character is typed at the end and taken away
// again, and the read builds the text from the document as a first read does.
// Also prints the seven separate reads of the selection's format that one
// walk replaces. Goal: the selection change 2 or less times Text().
//
//   format_bench [--short] [rounds]      (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchSupport.h"
#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "MessageWindowFactory.h"
#include "ProgramFolder.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "fMessage.h"
#include "mMail.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <limits>

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : bench::Sized(5, 1);
    bench::ProgramFolder program;
    if (!program.ok()) return 1;
    mMail::EmailAddress = QStringLiteral("bob@example.test");
    mMail::AutoSignatureMode = 0;
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();

    QString body;
    for (int i = 0; body.size() < bench::Sized(1024 * 1024, 20 * 1024); ++i)
        body += QStringLiteral("line %1 of a long letter, words enough to fill it out to the end\r\n").arg(i);

    MessageWindowRequest request;
    request.bNew = true;
    request.bEdited = true;
    QPointer<fMessage> w = fMessage::Open(request);
    RichTextBox& box = *w->txtBodyText;
    box.SetText(body);
    box.editor()->setFocus();
    pump();
    if (w->Suppressed()) {
        std::fprintf(stderr, "the window still ignores selection changes\n");
        return 1;
    }

    // The caret goes back to the start before each round, outside the timing.
    double selectAll = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rounds; ++i) {
        box.SetSelStart(0);
        QElapsedTimer timer;
        timer.start();
        box.editor()->selectAll();
        selectAll = std::min(selectAll, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (box.SelLength() <= 0) selectAll = -1;
    }
    const double sevenReads = bench::BestOf(rounds, [&](int) {
        box.editor()->selectAll();
        return box.SelBold().has_value() && box.SelItalic().has_value() && box.SelUnderline().has_value() &&
               box.SelStrikeThru().has_value() && box.SelFontName().has_value() && box.SelFontSize().has_value() &&
               box.SelBullet().has_value();
    });
    const qsizetype shown = box.Text().size();
    qsizetype length = 0;
    double text = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rounds; ++i) {
        QTextCursor end(box.editor()->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral(" "));
        end.deletePreviousChar();
        QElapsedTimer timer;
        timer.start();
        length = box.Text().size();
        text = std::min(text, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (length != shown || length <= 0) text = -1;
    }
    if (selectAll < 0 || text < 0 || sevenReads < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double handler = selectAll;
    std::printf("body: %lld characters, %d rounds (best of each)\n", static_cast<long long>(length), rounds);
    std::printf("select-all with the selection change: %.2f ms\n", handler);
    std::printf("seven separate reads (for comparison): %.2f ms\n", sevenReads);
    std::printf("Text() of the same body, read fresh (peer): %.2f ms\n", text);
    std::printf("ratio select-all / Text(): %.2f (goal 2 or less)\n", handler / text);
    w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
