// Feeds arbitrary bytes to MimeMessage::Load as a stored message file. Every
// attachment written must lie directly inside the attachment folder.

#include "MimeMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// Each call stores the input in one fixed file, loads it, checks the reported paths and then the
// work folder itself, and aborts on a violation so that the fuzzer records the input. The folder
// is static and shared by all calls in the process, so the attachment files are deleted at the
// end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir work;
    static const QString attachments = [] {
        QDir(work.path()).mkdir(QStringLiteral("Attachments"));
        return work.path() + QStringLiteral("/Attachments/");
    }();
    const QString file = work.path() + QStringLiteral("/message.822");
    {
        // The inner block closes the file, which flushes the bytes before Load reads them.
        // Truncate drops the tail of a longer earlier input.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    MimeMessage mime;
    mime.SetAttachmentDir(attachments);
    // The mode follows from the input's size, so a replay repeats it: 7 bytes turn overwriting on,
    // 8 turn it off.
    mime.SetOverwrite((size & 1) != 0);
    if (mime.Load(file)) {
        // The parent folder must match exactly, so a file in a subfolder of Attachments fails too.
        // An empty path passes.
        const auto inside = [&](const QString& path) {
            return path.isEmpty() || QFileInfo(path).absolutePath() + QLatin1Char('/') == attachments;
        };
        if (!inside(mime.ContentFile())) std::abort();
        for (const MimePart& part : mime.Parts())
            if (!inside(part.ContentFile())) std::abort();
        (void)mime.ContentTypeList(1);
        (void)mime.ContentTypeList(QStringLiteral("text"));
    }
    // Anything outside the attachment folder besides the message is a fault.
    const QStringList entries = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry != QLatin1String("message.822") && entry != QLatin1String("Attachments")) std::abort();
    for (const QString& name : QDir(attachments).entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(attachments + name);
    return 0;
}
