// A received message with one huge address field, shown in the real main
// window (the Inbox listed and the message previewed) and opened for reading
// in the message window: a 10 MB To field, and a To field of 5,000 named
// addresses. Beside it a plain GMime program
// parses the same file. Each side runs in a process of its own, and prints
// its time and the memory the work added to the process (peak resident set
// after the work, less the resident set before it). Prints the ratios (goal:
// memory 2 or less times GMime's).
//
//   header_bench [--short] [rounds]      (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchSupport.h"
#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "Runtime.h"
#include "MessageWindowFactory.h"
#include "ProgramFolder.h"
#include "fMail.h"
#include "fMessage.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmime/gmime.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':')) return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// Resets the peak resident set to the present one.
void resetPeak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return;
    if (::write(fd, "5", 1) != 1) std::perror("clear_refs");
    ::close(fd);
}

QByteArray hugeTo(qsizetype bytes) {
    QByteArray to = "To: ";
    for (int i = 0; to.size() < bytes; ++i) to += (i ? ",\r\n " : "") + QByteArray("user") + QByteArray::number(i) + "@example.org";
    return to;
}

QByteArray namedTo(int count) {
    QByteArray to = "To: ";
    for (int i = 0; i < count; ++i)
        to += (i ? ",\r\n " : "") + QByteArray("Recipient Number ") + QByteArray::number(i) + " <r" + QByteArray::number(i) + "@example.org>";
    return to;
}

QByteArray messageWith(const QByteArray& to) {
    return "Return-Path: <ann@example.org>\r\nFrom: Ann <ann@example.org>\r\n" + to +
           "\r\nSubject: =?utf-8?B?16nXnNeV150=?= many recipients\r\nDate: Tue, 02 Jan 2024 10:00:00 +0000\r\n"
           "Message-ID: <many@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
           "Hello all.\r\n";
}

// The peer's side: GMime parses the file.
int gmimeSide(const QString& file, int rounds) {
    g_mime_init();
    const long before = statusKb("VmRSS");
    resetPeak();
    const double ms = bench::BestOf(rounds, [&](int) {
        GMimeStream* stream = g_mime_stream_fs_open(QFile::encodeName(file).constData(), O_RDONLY, 0, nullptr);
        if (!stream) return false;
        GMimeParser* parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
        const bool ok = message && g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO);
        if (message) g_object_unref(message);
        g_object_unref(parser);
        g_object_unref(stream);
        return ok;
    });
    std::printf("%.1f %ld\n", ms, statusKb("VmHWM") - before);
    return ms < 0 ? 1 : 0;
}

// Our side: the message stored in the Inbox, listed and previewed.
int windowSide(const QString& file, int rounds, bool opened) {
    bench::ProgramFolder program;
    if (!program.ok()) return 1;
    mMail::MailUserName = QStringLiteral("bob");
    mMail::EmailAddress = QStringLiteral("bob@example.net");
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return 1;
    // The message, and a small one beside it: a click moves between them.
    const QByteArray small = messageWith("To: bob@example.net").replace("many recipients", "small");
    const QByteArray big = in.readAll();
    int number = 0;
    QString bigContent;
    for (const QByteArray& bytes : {small, big}) {
        ++number;
        const QString header = mMail::EMailInboxHeaderFileName(mMail::InboxFolder + QStringLiteral("INBX"),
                                                               QStringLiteral("0201202410000%1").arg(number), number);
        mMail::EMailInboxHeaderWrite(header, QString::fromLatin1(bytes.left(bytes.indexOf("\r\n\r\n") + 2)), bytes.size());
        mMail::EMailServerMarkSet(header, mMail::MarkNotOnServer);
        bigContent = mMail::EMailHeaderFileName(header, 2);
        QFile content(bigContent);
        if (!content.open(QIODevice::WriteOnly) || content.write(bytes) != bytes.size()) return 1;
    }

    fMail::MainWindowShow();
    fMail* w = fMail::Existing();
    if (!w) return 1;
    pump();
    QTreeWidget* tree = w->ListViewMessages->Widget();
    // Clicks the other row and then the one whose subject ends so (the list
    // previews a row only when the click moves to it), and waits for it.
    const auto show = [&](const QString& subjectEnd) {
        QTreeWidgetItem* target = nullptr;
        QTreeWidgetItem* other = nullptr;
        for (int row = 0; row < tree->topLevelItemCount(); ++row)
            (w->ListViewMessages->Item(row + 1).SubItem(2).endsWith(subjectEnd) ? target : other) = tree->topLevelItem(row);
        if (!target || !other) return false;
        w->lblBodySubject->clear();
        for (QTreeWidgetItem* item : {other, target})
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        // The preview's delay after a click is no part of the work.
        if (w->TimerSpeedShow->isActive()) {
            w->TimerSpeedShow->stop();
            QMetaObject::invokeMethod(w->TimerSpeedShow, "timeout", Qt::DirectConnection);
        }
        for (int i = 0; i < 60000 && !w->lblBodySubject->text().endsWith(subjectEnd); ++i) QTest::qWait(1);
        return w->lblBodySubject->text().endsWith(subjectEnd);
    };
    const long before = statusKb("VmRSS");
    resetPeak();
    const double ms = bench::BestOf(rounds, [&](int) {
        if (opened) {
            // Opened for reading in the message window.
            MessageWindowRequest request;
            request.sMessageFileName = bigContent;
            QPointer<fMessage> m = fMessage::Open(request);
            const bool ok = m && !m->lblTo->text().isEmpty();
            if (m) m->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ok;
        }
        w->EMailFolderView(QStringLiteral("OUTBOX"));
        w->EMailFolderView(QStringLiteral("INBOX"));
        if (w->ListViewMessages->Count() != 2) return false;
        return show(QStringLiteral("many recipients"));
    });
    std::printf("%.1f %ld\n", ms, statusKb("VmHWM") - before);
    return ms < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString mode = argc > 2 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("--gmime")) return gmimeSide(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    QApplication app(argc, argv);
    if (mode == QLatin1String("--window") || mode == QLatin1String("--open"))
        return windowSide(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), mode == QLatin1String("--open"));

    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : bench::Sized(3, 1);
    const qsizetype hugeBytes = bench::Sized(10 * 1024 * 1024, 100 * 1024);
    const int named = bench::Sized(5000, 100);
    const char* hugeName = bench::Sized<const char*>("To field of 10 MB", "To field of 100 KB");
    const char* namedName = bench::Sized<const char*>("To field of 5,000 named addresses", "To field of 100 named addresses");
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray message;
    } fixtures[] = {
        {hugeName, messageWith(hugeTo(hugeBytes))},
        {namedName, messageWith(namedTo(named))},
    };
    int failed = 0;
    for (const auto& f : fixtures) {
        const QString file = dir.filePath(QStringLiteral("message.822"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.message) != f.message.size()) return 1;
        out.close();
        double ms[3] = {0, 0, 0};
        double kb[3] = {0, 0, 0};
        const char* sides[3] = {"--window", "--open", "--gmime"};
        for (int s = 0; s < 3; ++s) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(sides[s]), file, QString::number(rounds)});
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::fprintf(stderr, "%s %s failed: %s\n", f.name, sides[s], child.readAllStandardError().constData());
                ++failed;
                continue;
            }
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            ms[s] = fields.value(0).toDouble();
            kb[s] = fields.value(1).toDouble();
        }
        std::printf("%s (%.1f MB file):\n", f.name, f.message.size() / 1048576.0);
        std::printf("  listed and previewed   %9.1f ms %9.1f MB\n", ms[0], kb[0] / 1024);
        std::printf("  opened for reading     %9.1f ms %9.1f MB\n", ms[1], kb[1] / 1024);
        std::printf("  GMime parse            %9.1f ms %9.1f MB\n", ms[2], kb[2] / 1024);
        for (int s = 0; s < 2; ++s)
            std::printf("  ratio, %s   %9.2f    %9.2f (memory goal 2.0 or less)\n", s ? "opened  " : "previewed",
                        ms[2] > 0 ? ms[s] / ms[2] : 0, kb[2] > 0 ? kb[s] / kb[2] : 0);
    }
    return failed ? 1 : 0;
}
