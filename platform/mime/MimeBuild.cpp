#include "MimeBuild.h"
#include "MimeMessage.h"
#include "MimeHeaderText.h"
#include "AtomicFile.h"

#include "Runtime.h"
#include "RuntimeError.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

void ensureGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Header values never carry a line break of their own.
QString oneLine(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

RuntimeError outOfRange() { return RuntimeError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range")); }

template <class T>
struct GObjectDeleter {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// "Name <address>" or a bare address as a mailbox.
InternetAddress* mailbox(const QString& entry) {
    QString name;
    QString address = entry;
    const qsizetype open = entry.indexOf(QLatin1Char('<'));
    const qsizetype close = entry.indexOf(QLatin1Char('>'));
    if (open >= 0 && close > open) {
        address = entry.mid(open + 1, close - open - 1).trimmed();
        name = entry.left(open).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
    }
    const QByteArray n = name.toUtf8();
    const QByteArray a = address.trimmed().toUtf8();
    return internet_address_mailbox_new(n.isEmpty() ? nullptr : n.constData(), a.constData());
}

void addAddresses(GMimeMessage* message, GMimeAddressType type, const QStringList& entries) {
    InternetAddressList* list = g_mime_message_get_addresses(message, type);
    for (const QString& entry : entries) {
        InternetAddress* address = mailbox(entry);
        internet_address_list_add(list, address);
        g_object_unref(address);
    }
}

GDateTime* toGDateTime(const QDateTime& when) {
    GTimeZone* zone = g_time_zone_new_offset(when.offsetFromUtc());
    GDateTime* result = g_date_time_new(zone, when.date().year(), when.date().month(), when.date().day(),
                                        when.time().hour(), when.time().minute(), when.time().second());
    g_time_zone_unref(zone);
    return result;
}

// An unstructured field's value folded between words for lines of 78
// characters, from the blank after "Name:".
QByteArray folded(const char* name, const QByteArray& value) {
    const QByteArray field = QByteArray(name) + ": " + value;
    char* text = g_mime_utils_unstructured_header_fold(nullptr, nullptr, field.constData());
    QByteArray out(text ? text : "");
    g_free(text);
    return out.mid(static_cast<qsizetype>(qstrlen(name)) + 1);
}

// A subject as header text: the words outside ASCII as encoded-words that
// every reader takes whole.
QByteArray subjectField(const QString& subject) { return folded("Subject", MimeHeaderText::EncodeText(subject)); }

// A field's value folded at its blanks for lines of 78 characters, from the
// blank after "Name:"; a word longer than a line stands alone on its line.
// Address fields are folded here: GMime's folding of a structured field reads
// its addresses and encodes their names anew, cut inside words.
QByteArray foldedAtBlanks(const char* name, const QByteArray& value) {
    constexpr qsizetype kLine = 78;
    const qsizetype head = static_cast<qsizetype>(qstrlen(name)) + 1;  // "Name:"
    QByteArray out;
    qsizetype line = head;
    for (const QByteArray& word : value.split(' ')) {
        if (!word.isEmpty() && line > head && line + 1 + word.size() > kLine) {
            out += "\n ";
            line = 1;
        } else {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
    }
    return out + '\n';
}

// An address field as header text, each display name encoded on its own.
QByteArray addressField(const char* name, const QStringList& entries) {
    QList<QByteArray> out;
    for (const QString& entry : entries) {
        InternetAddress* address = mailbox(entry);
        const char* display = internet_address_get_name(address);
        const QByteArray addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        if (display && *display)
            out << MimeHeaderText::EncodePhrase(QString::fromUtf8(display)) + " <" + addr + '>';
        else
            out << addr;
        g_object_unref(address);
    }
    return foldedAtBlanks(name, out.join(", "));
}

// Fields whose raw text is ours: GMime writes a long word as encoded-words
// cut at any byte and padded, which readers join and cut short.
void setRawField(GMimeMessage* m, const char* name, const QByteArray& value) {
    if (GMimeHeader* field = g_mime_header_list_get_header(GMIME_OBJECT(m)->headers, name))
        g_mime_header_set_raw_value(field, value.constData());
}

// The charset a text file's bytes are in: ASCII, else UTF-8 when they are
// valid UTF-8, else Latin-1 (one character per byte).
const char* textCharset(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "us-ascii";
    const QByteArray bytes = file.readAll();
    bool ascii = true;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return "us-ascii";
    return QUtf8StringView(bytes).isValidUtf8() ? "utf-8" : "iso-8859-1";
}

// The body: line ends as LF (the writer turns every line end into CR LF).
GMimeObject* textPart(const QString& text) {
    // CR and LF are single bytes in UTF-8 and never part of another
    // character: the line ends are turned on the encoded bytes, in place.
    QByteArray body = text.toUtf8();
    body.replace("\r\n", "\n");
    body.replace('\r', '\n');
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(part, body.constData());
    auto* mimePart = GMIME_PART(part);
    g_mime_part_set_content_encoding(
        mimePart, g_mime_part_get_best_content_encoding(mimePart, GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

GMimeObject* filePart(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) throw RuntimeError(Err::FileNotFound, QStringLiteral("File not found: ") + path);
    GError* error = nullptr;
    GMimeStream* stream = g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_RDONLY, 0, &error);
    if (!stream) {
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        if (error) g_error_free(error);
        throw RuntimeError(Err::PathFileAccess, QStringLiteral("Path/File access error: ") + path + QLatin1Char(' ') + why);
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    QString typeName = type.isValid() ? type.name() : QStringLiteral("application/octet-stream");
    if (!typeName.contains(QLatin1Char('/'))) typeName = QStringLiteral("application/octet-stream");
    const QByteArray major = typeName.section(QLatin1Char('/'), 0, 0).toLatin1();
    const QByteArray minor = typeName.section(QLatin1Char('/'), 1).toLatin1();
    GMimePart* part = g_mime_part_new_with_type(major.constData(), minor.constData());
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_object_unref(stream);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    if (major == "text") g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", textCharset(path));
    g_mime_part_set_filename(part, oneLine(info.fileName()).toUtf8().constData());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

// A domain for the message's id: the sender's, else one of our own.
QByteArray idDomain(const QString& from) {
    QString domain = from.section(QLatin1Char('@'), -1).remove(QLatin1Char('>')).trimmed();
    if (!from.contains(QLatin1Char('@')) || domain.isEmpty()) domain = QStringLiteral("orvane.localhost");
    return domain.toUtf8();
}

}  // namespace

void MimeAddressList::Add(const QString& address) {
    // A line break ends an entry: two lines never glue into one address.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    for (const QString& entry : address.split(lineBreak))
        if (!entry.trimmed().isEmpty()) m_items << entry;
}

const QString& MimeAddressList::Item(int index) const {
    if (index < 1 || index > m_items.size()) throw outOfRange();
    return m_items.at(index - 1);
}

MimeSubPart& MimeSubParts::Item(int index) {
    if (index < 1 || index > Count()) throw outOfRange();
    return m_parts.at(static_cast<size_t>(index - 1));
}

const MimeSubPart& MimeSubParts::Item(int index) const {
    if (index < 1 || index > Count()) throw outOfRange();
    return m_parts.at(static_cast<size_t>(index - 1));
}

bool MimeBuild::Encode(const QString& file) const {
    ensureGMime();
    GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    GMimeMessage* m = message.get();

    GDateTime* date = toGDateTime(Now());
    g_mime_message_set_date(m, date);
    g_date_time_unref(date);
    addAddresses(m, GMIME_ADDRESS_TYPE_FROM, from.isEmpty() ? QStringList() : QStringList{oneLine(from)});
    addAddresses(m, GMIME_ADDRESS_TYPE_TO, to.Items());
    addAddresses(m, GMIME_ADDRESS_TYPE_CC, cc.Items());
    g_mime_message_set_subject(m, oneLine(subject).toUtf8().constData(), "utf-8");
    setRawField(m, "Subject", subjectField(oneLine(subject)));
    if (!from.isEmpty()) setRawField(m, "From", addressField("From", QStringList{oneLine(from)}));
    if (to.Count() > 0) setRawField(m, "To", addressField("To", to.Items()));
    if (cc.Count() > 0) setRawField(m, "Cc", addressField("Cc", cc.Items()));
    char* id = g_mime_utils_generate_message_id(idDomain(from).constData());
    g_mime_object_set_header(GMIME_OBJECT(m), "Message-ID", (QByteArray("<") + id + '>').constData(), nullptr);
    g_free(id);

    // The parts: the texts in order, then the files.
    std::vector<GPtr<GMimeObject>> parts;
    bool anyFile = false;
    for (const MimeSubPart& sub : subParts) {
        if (!sub.ContentFile().isEmpty()) {
            parts.emplace_back(filePart(sub.ContentFile()));
            anyFile = true;
        } else {
            parts.emplace_back(textPart(sub.ContentData()));
        }
    }
    if (parts.empty()) parts.emplace_back(textPart(QString()));
    if (parts.size() == 1 && !anyFile) {
        g_mime_message_set_mime_part(m, parts.front().get());
    } else {
        GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        for (const auto& part : parts) g_mime_multipart_add(mixed.get(), part.get());
        g_mime_message_set_mime_part(m, GMIME_OBJECT(mixed.get()));
    }
    // MIME-Version belongs to the message's own fields, before Content-Type.
    g_mime_object_set_header(GMIME_OBJECT(m), "MIME-Version", "1.0", nullptr);

    // Written under a temporary name and renamed into place: a kill or a
    // full disk never leaves a cut message under the file's name.
    AtomicFile out(file);
    if (!out.open()) throw RuntimeError(Err::PathFileAccess, AtomicFile::FailureText(file, out.error()));
    const int fd = ::dup(out.handle());
    if (fd < 0) throw RuntimeError(Err::PathFileAccess, AtomicFile::FailureText(file, errno));
    GPtr<GMimeStream> stream(g_mime_stream_fs_new(fd));  // owns fd
    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    errno = 0;
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(m), options, stream.get());
    g_mime_format_options_free(options);
    if (written < 0) out.fail(errno);
    if (g_mime_stream_flush(stream.get()) != 0) out.fail(errno);
    if (g_mime_stream_close(stream.get()) != 0) out.fail(errno);
    stream.reset();
    if (!out.commit()) throw RuntimeError(Err::DiskFull, AtomicFile::FailureText(file, out.error()));
    return true;
}

// ---- The MIME control's building member ----

bool MimeMessage::Encode(const QString& file) { return m_build.Encode(file); }
