#include "MimeMessage.h"
#include "MimeHeaderText.h"
#include "AtomicFile.h"

#include "FileSystemAccess.h"
#include "RuntimeError.h"
#include "SafeNames.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>

#include <gmime/gmime.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one reference of a GObject.
template <class T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* object = nullptr) : p(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) g_object_unref(p);
    }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Far above any real mail: a message of more leaf parts, or of multiparts
// nested deeper, loads the parts before these and says the rest were left out.
constexpr int kMaxParts = 10000;
constexpr int kMaxDepth = 100;

// A name is used in lists whose fields are separated by ";", so it never holds one.
const QString kAlsoReplace = QStringLiteral(";");

QString fromGMimeText(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QString latin1OrUtf8(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Text of a part for display: its charset when it names one that converts,
// otherwise UTF-8 when the bytes are UTF-8, else one character per byte.
QString decodeText(QByteArrayView bytes, const char* charset) {
    if (!charset || !*charset) return latin1OrUtf8(bytes);
    const QByteArray cs = QByteArray(charset).toLower();
    if (cs == "utf-8" || cs == "utf8" || cs == "us-ascii" || cs == "ascii") return latin1OrUtf8(bytes);
    iconv_t cd = g_mime_iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return latin1OrUtf8(bytes);
    char* out = g_mime_iconv_strndup(cd, bytes.data(), static_cast<size_t>(bytes.size()));
    g_mime_iconv_close(cd);
    if (!out) return latin1OrUtf8(bytes);
    const QString text = QString::fromUtf8(out);
    g_free(out);
    return text;
}

// The bytes of content stored as it is (7bit, 8bit, binary) in a text held
// in memory, where they stand; none otherwise.
std::optional<QByteArrayView> storedBytes(GMimeDataWrapper* content) {
    switch (g_mime_data_wrapper_get_encoding(content)) {
    case GMIME_CONTENT_ENCODING_DEFAULT:
    case GMIME_CONTENT_ENCODING_7BIT:
    case GMIME_CONTENT_ENCODING_8BIT:
    case GMIME_CONTENT_ENCODING_BINARY:
        break;
    default:
        return std::nullopt;
    }
    GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
    if (!stream || !GMIME_IS_STREAM_MEM(stream) || g_mime_stream_reset(stream) != 0) return std::nullopt;
    const GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    const gint64 start = g_mime_stream_tell(stream);
    const gint64 length = g_mime_stream_length(stream);
    if (!array || start < 0 || length < 0 || start + length > static_cast<gint64>(array->len)) return std::nullopt;
    return QByteArrayView(reinterpret_cast<const char*>(array->data) + start, static_cast<qsizetype>(length));
}

// The text of a part, decoded from its transfer encoding and its charset.
// Content stored as it is is read where it stands; other content is decoded
// into a buffer as large as the encoded bytes (decoding never grows them).
QString partText(GMimeObject* object) {
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
    if (!content) return decodeText(QByteArrayView(), charset);
    if (const std::optional<QByteArrayView> stored = storedBytes(content)) return decodeText(*stored, charset);
    GMimeStream* source = g_mime_data_wrapper_get_stream(content);
    const gint64 encoded = source ? g_mime_stream_length(source) : -1;
    GByteArray* array = g_byte_array_sized_new(encoded > 0 && encoded < G_MAXUINT ? static_cast<guint>(encoded) : 0);
    {
        Ref<GMimeStream> mem(g_mime_stream_mem_new_with_byte_array(array));
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(mem.get()), FALSE);
        g_mime_data_wrapper_write_to_stream(content, mem.get());
    }
    const QString text =
        decodeText(QByteArrayView(reinterpret_cast<const char*>(array->data), static_cast<qsizetype>(array->len)), charset);
    g_byte_array_free(array, TRUE);
    return text;
}

// A Content-Type whose "type/subtype" cannot be read counts as text/plain.
bool unreadableContentType(GMimeObject* object) {
    GMimeHeaderList* headers = object ? g_mime_object_get_header_list(object) : nullptr;
    GMimeHeader* found = headers ? g_mime_header_list_get_header(headers, "Content-Type") : nullptr;
    const char* raw = found ? g_mime_header_get_raw_value(found) : nullptr;
    if (!raw) return false;
    static const QRegularExpression typeSubtype(
        QStringLiteral("^\\s*[!#$%&'*+.^_`|~0-9A-Za-z-]+\\s*/\\s*[!#$%&'*+.^_`|~0-9A-Za-z-]+\\s*(;|\\(|$)"));
    return !typeSubtype.match(QString::fromLatin1(MimeHeaderText::Unfold(raw))).hasMatch();
}

QString mimeTypeOf(GMimeObject* object) {
    if (unreadableContentType(object)) return QStringLiteral("text/plain");
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (!type) return QStringLiteral("text/plain");
    char* text = g_mime_content_type_get_mime_type(type);
    const QString result = QString::fromUtf8(text).toLower();
    g_free(text);
    return result;
}

// The file a message is parsed from, for the header bytes GMime does not keep.
struct MessageFile {
    int fd = -1;
    off_t start = 0;  // where the parsed text begins in the file
};

// How much of a header value is read again from the file, at most.
constexpr qsizetype kMaxRawHeader = 64 * 1024;

// The raw value of a header as it stands in the file. GMime's copy ends at a
// NUL byte ("filename=\"a" of "filename=\"a<NUL>b.txt\""): such a value is
// read again whole from the file, up to the end of its last folded line.
QByteArray rawHeaderValue(GMimeHeader* header, const MessageFile* file) {
    const char* raw = g_mime_header_get_raw_value(header);
    if (!raw) return QByteArray();
    QByteArray value(raw);
    const gint64 offset = g_mime_header_get_offset(header);
    const char* name = g_mime_header_get_name(header);
    if (!file || file->fd < 0 || offset < 0 || !name) return value;
    // The byte after GMime's copy: a NUL there means the copy was cut.
    const off_t at = file->start + static_cast<off_t>(offset) + static_cast<off_t>(qstrlen(name)) + 1;
    char next = 1;
    if (::pread(file->fd, &next, 1, at + value.size()) != 1 || next != '\0') return value;
    QByteArray whole(kMaxRawHeader, Qt::Uninitialized);
    const ssize_t got = ::pread(file->fd, whole.data(), static_cast<size_t>(whole.size()), at);
    if (got <= 0) return value;
    whole.truncate(got);
    // The value ends at a line end not followed by a folded line.
    for (qsizetype i = whole.indexOf('\n'); i >= 0; i = whole.indexOf('\n', i + 1)) {
        if (i + 1 < whole.size() && (whole.at(i + 1) == ' ' || whole.at(i + 1) == '\t')) continue;
        whole.truncate(i + 1);
        break;
    }
    return whole;
}

// A parameter of a header whose value holds a NUL, raw ("filename=\"a<NUL>b\"")
// or encoded ("name*=utf-8''a%00b.txt"), read again with the NUL as another
// control character: GMime would end the value there ("a"), and the name
// rules replace a control character like any other. Empty when no value
// holds one.
QString parameterWithEncodedNul(GMimeObject* object, const char* header, const char* parameter,
                                const MessageFile* file) {
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    GMimeHeader* found = headers ? g_mime_header_list_get_header(headers, header) : nullptr;
    if (!found) return QString();
    QByteArray raw = rawHeaderValue(found, file);
    const bool rawNul = raw.contains('\0');
    raw.replace('\0', '\x01');
    const QString text = QString::fromLatin1(raw);
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon < 0 || (!rawNul && !text.contains(QLatin1String("%00")))) return QString();
    // Only extended values ("name*=", "name*0*=") are percent-decoded.
    static const QRegularExpression extended(QStringLiteral("\\*\\s*=([^;]*)"));
    QString params;
    qsizetype done = semicolon;
    for (auto it = extended.globalMatch(text, semicolon); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        params += text.mid(done, m.capturedStart(1) - done) + m.captured(1).replace(QLatin1String("%00"), QLatin1String("%01"));
        done = m.capturedEnd(1);
    }
    params += text.mid(done);
    GMimeParamList* list = g_mime_param_list_parse(nullptr, params.toLatin1().constData());
    if (!list) return QString();
    GMimeParam* param = g_mime_param_list_get_parameter(list, parameter);
    const QString value = param ? fromGMimeText(g_mime_param_get_value(param)) : QString();
    g_object_unref(list);
    return value;
}

// A parameter written as encoded-words ("name=\"=?utf-8?B?...?=\"", which
// RFC 2231 replaced but many programs write), decoded a word at a time;
// empty when the value holds none.
QString parameterWithEncodedWords(GMimeObject* object, const char* header, const char* parameter) {
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    GMimeHeader* found = headers ? g_mime_header_list_get_header(headers, header) : nullptr;
    const char* raw = found ? g_mime_header_get_raw_value(found) : nullptr;
    if (!raw || !strstr(raw, "=?")) return QString();
    const QRegularExpression pattern(QStringLiteral(";\\s*%1\\s*=\\s*(\"((?:[^\"\\\\]|\\\\.)*)\"|([^;\\s]+))")
                                         .arg(QLatin1String(parameter)),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(MimeHeaderText::Unfold(raw)));
    if (!m.hasMatch()) return QString();
    const QString value = m.capturedLength(2) > 0 ? m.captured(2) : m.captured(3);
    if (!value.contains(QLatin1String("=?"))) return QString();
    return MimeHeaderText::Decode(value.toLatin1());
}

// The name the message gives a part: the disposition's filename, else the
// content type's name.
QString partName(GMimeObject* object, const MessageFile* file = nullptr) {
    QString name = parameterWithEncodedWords(object, "Content-Disposition", "filename");
    if (name.isEmpty()) name = parameterWithEncodedNul(object, "Content-Disposition", "filename", file);
    if (name.isEmpty()) name = fromGMimeText(g_mime_object_get_content_disposition_parameter(object, "filename"));
    if (name.isEmpty()) name = parameterWithEncodedWords(object, "Content-Type", "name");
    if (name.isEmpty()) name = parameterWithEncodedNul(object, "Content-Type", "name", file);
    if (name.isEmpty()) name = fromGMimeText(g_mime_object_get_content_type_parameter(object, "name"));
    return name;
}

// A text part is shown, every other part becomes a file.
bool isTextPart(GMimeObject* object, const QString& mimeType, const MessageFile* file = nullptr) {
    if (!GMIME_IS_PART(object) || !mimeType.startsWith(QLatin1String("text/"))) return false;
    if (!partName(object, file).isEmpty()) return false;
    const char* disposition = g_mime_object_get_disposition(object);
    return !(disposition && g_ascii_strcasecmp(disposition, GMIME_DISPOSITION_ATTACHMENT) == 0);
}

// A plain text part marked inline that carries a file name: the body of a
// message that has no other text to show.
bool isNamedInlineText(GMimeObject* object, const QString& mimeType) {
    if (!GMIME_IS_PART(object) || mimeType != QLatin1String("text/plain")) return false;
    const char* disposition = g_mime_object_get_disposition(object);
    return disposition && g_ascii_strcasecmp(disposition, GMIME_DISPOSITION_INLINE) == 0;
}

QStringList contentTypeEntries(GMimeObject* object) {
    QStringList entries;
    entries << mimeTypeOf(object);
    GMimeContentType* type = object ? g_mime_object_get_content_type(object) : nullptr;
    GMimeParamList* params = type ? g_mime_content_type_get_parameters(type) : nullptr;
    const int count = params ? g_mime_param_list_length(params) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeParam* param = g_mime_param_list_get_parameter_at(params, i);
        QString value = fromGMimeText(g_mime_param_get_value(param));
        for (QChar& c : value)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
        entries << fromGMimeText(g_mime_param_get_name(param)) + QStringLiteral("=\"") + value + QLatin1Char('"');
    }
    return entries;
}

// True when the bytes after the header block are there: a message whose header
// is not followed by an empty line has no body.
bool hasBody(int fd, off_t start) {
    // Two bytes carried over from the chunk before; the start of the text
    // counts as the start of a line.
    QByteArray chunk(2 + 64 * 1024, Qt::Uninitialized);
    chunk[0] = '\0';
    chunk[1] = '\n';
    for (off_t at = start;;) {
        const ssize_t got = ::pread(fd, chunk.data() + 2, static_cast<size_t>(chunk.size() - 2), at);
        if (got <= 0) return false;
        const QByteArrayView view(chunk.constData(), static_cast<qsizetype>(got) + 2);
        if (view.indexOf("\n\n") >= 0 || view.indexOf("\n\r\n") >= 0) return true;
        const qsizetype last = static_cast<qsizetype>(got);
        chunk[0] = chunk.at(last);
        chunk[1] = chunk.at(last + 1);
        at += got;
    }
}

// The bytes of the file from start on, read in slices; a file larger than
// one slice calls report(bytes read, bytes in all) each time another 2 % of
// it has been read. Null when the file cannot be read whole.
GByteArray* readReporting(int fd, off_t start, off_t end, const std::function<void(qint64, qint64)>& report) {
    constexpr qint64 kSlice = 256 * 1024;
    const qint64 total = static_cast<qint64>(end - start);
    GByteArray* bytes = g_byte_array_sized_new(static_cast<guint>(total));
    qint64 done = 0;
    qint64 reported = 0;
    const bool reporting = total > kSlice;
    while (done < total) {
        const qint64 want = std::min(kSlice, total - done);
        const guint at = bytes->len;
        g_byte_array_set_size(bytes, at + static_cast<guint>(want));
        const ssize_t got = ::pread(fd, bytes->data + at, static_cast<size_t>(want), start + done);
        if (got <= 0) {
            g_byte_array_unref(bytes);
            return nullptr;
        }
        g_byte_array_set_size(bytes, at + static_cast<guint>(got));
        done += got;
        if (reporting && ((done - reported) * 50 >= total || done == total)) {
            reported = done;
            report(done, total);
        }
    }
    return bytes;
}

// One line of header text: CR, LF, NUL and the other control characters
// become blanks; blanks at the ends go.
QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) out += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QLatin1Char(' ') : c;
    return out.trimmed();
}

// The value of a field as written (folds and encoded-words as they stand):
// every field of the name joined by ", " when all, else the first.
QByteArray rawField(GMimeHeaderList* headers, const char* name, bool all = true) {
    QByteArray value;
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        const char* fieldName = g_mime_header_get_name(header);
        if (!fieldName || g_ascii_strcasecmp(fieldName, name) != 0) continue;
        const char* raw = g_mime_header_get_raw_value(header);
        if (!value.isEmpty()) value += ", ";
        value += raw ? raw : "";
        if (!all) break;
    }
    return value;
}

// Walks the leaf parts below top depth first, in the order they stand in the
// message, without recursion. A multipart that would lie deeper than
// maxDepth levels (top is level 1) goes to tooDeep instead of being walked.
template <class Leaf, class TooDeep>
void walkLeaves(GMimeMultipart* top, int maxDepth, Leaf&& leaf, TooDeep&& tooDeep) {
    std::vector<std::pair<GMimeMultipart*, int>> stack{{top, 0}};
    while (!stack.empty()) {
        auto& [multipart, next] = stack.back();
        if (next >= g_mime_multipart_get_count(multipart)) {
            stack.pop_back();
            continue;
        }
        GMimeObject* child = g_mime_multipart_get_part(multipart, next++);
        if (!GMIME_IS_MULTIPART(child))
            leaf(child);
        else if (static_cast<int>(stack.size()) >= maxDepth)
            tooDeep(GMIME_MULTIPART(child));
        else
            stack.emplace_back(GMIME_MULTIPART(child), 0);
    }
}

int leafCount(GMimeMultipart* top) {
    int count = 0;
    walkLeaves(top, std::numeric_limits<int>::max(), [&](GMimeObject*) { ++count; }, [](GMimeMultipart*) {});
    return count;
}

}  // namespace

const MimePart& MimeParts::Item(int index) const {
    if (index < 1 || index > Count()) throw RuntimeError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return m_parts[static_cast<size_t>(index - 1)];
}

// One load: walks the parsed message and writes the files.
struct MimeMessage::Loader {
    MimeMessage& owner;
    MessageFile file;
    bool extract = false;
    int generated = 0;
    QSet<QString> written;
    // For each name already given, the number its next copy tries first, so
    // that a thousand parts of one name cost a thousand tries, not a million.
    QHash<QString, int> nextCopy;

    QString generatedName(const QString& mimeType) {
        static const QMimeDatabase db;
        QString suffix = db.mimeTypeForName(mimeType).preferredSuffix();
        if (suffix.isEmpty()) suffix = QStringLiteral("bin");
        return QStringLiteral("Part%1.%2").arg(++generated).arg(suffix);
    }

    // The target for a part named name: with Overwrite the name itself, unless
    // an earlier part of this message was written under it; otherwise the
    // first of "name", "name (2)", ... that is free.
    QString freeName(const QString& folder, const QString& name) {
        const auto taken = [this](const QString& path) {
            const QFileInfo fi(path);
            return written.contains(path) || (!owner.m_overwrite && (fi.exists() || fi.isSymLink()));
        };
        const QString first = SafeNames::SafeJoin(folder, name);
        if (first.isEmpty() || !taken(first)) return first;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString ext = dot > 0 ? name.mid(dot) : QString();
        int& next = nextCopy[name];
        for (int k = std::max(next, 2); k < kMaxParts + 10000; ++k) {
            const QString candidate = SafeNames::SafeJoin(
                folder, SafeNames::SafeFileName(QStringLiteral("%1 (%2)%3").arg(stem).arg(k).arg(ext), kAlsoReplace));
            if (!candidate.isEmpty() && !taken(candidate)) {
                next = k + 1;
                return candidate;
            }
        }
        return QString();
    }

    // Writes the part's decoded content beside its final name and renames it
    // into place (which replaces a link of that name, never its target).
    // Returns the file's path, or "" when nothing was written.
    QString writeFile(GMimeObject* object, const QString& mimeType) {
        const QString folder = owner.m_attachmentDir;
        if (!extract || folder.isEmpty() || !QFileInfo(folder).isDir()) return QString();
        QString name = SafeNames::SafeFileName(partName(object, &file), kAlsoReplace);
        if (name.isEmpty()) name = generatedName(mimeType);
        const QString target = freeName(folder, name);
        if (target.isEmpty()) return QString();

        AtomicFile temp(target);
        if (!temp.open()) return QString();
        const int fd = ::dup(temp.handle());
        if (fd < 0) return QString();
        bool ok = true;
        {
            Ref<GMimeStream> out(g_mime_stream_fs_new(fd));
            if (GMIME_IS_MESSAGE_PART(object)) {
                GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
                if (inner) ok = g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out.get()) >= 0;
            } else if (GMIME_IS_PART(object)) {
                GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
                if (content) ok = g_mime_data_wrapper_write_to_stream(content, out.get()) >= 0;
            }
            // An extracted part is a working copy made again at every load:
            // it is closed, which reports a late write failure, but not
            // synced to disk (for a large part that cost about as much as
            // the parse itself).
            ok = g_mime_stream_close(out.get()) == 0 && ok;
        }
        if (!ok || !temp.commit(AtomicFile::Sync::Closed)) return QString();
        written.insert(target);
        FileSystemAccess::NoteExtractedFile(target);
        return target;
    }

    // The part shown as the body although it carries a name; none when the
    // message has a text part of its own.
    GMimeObject* namedBody = nullptr;

    void chooseBody(const std::vector<GMimeObject*>& leaves) {
        namedBody = nullptr;
        for (GMimeObject* object : leaves)
            if (isTextPart(object, mimeTypeOf(object), &file)) return;
        for (GMimeObject* object : leaves)
            if (isNamedInlineText(object, mimeTypeOf(object))) {
                namedBody = object;
                return;
            }
    }

    MimePart leaf(GMimeObject* object) {
        MimePart part;
        part.m_contentType = mimeTypeOf(object);
        if (isTextPart(object, part.m_contentType, &file) || object == namedBody)
            part.m_contentData = partText(object);
        else
            part.m_contentFile = writeFile(object, part.m_contentType);
        return part;
    }
};

MimeMessage::MimeMessage(QObject* parent) : QObject(parent) { initGMime(); }

MimeMessage::~MimeMessage() = default;

void MimeMessage::Reset() {
    m_parts.m_parts.clear();
    m_partsLeftOut = 0;
    m_partsCut = false;
    m_contentTypeList.clear();
    m_contentData.clear();
    m_contentFile.clear();
    m_build.Clear();
    m_date.clear();
    m_addressesCut = false;
}

bool MimeMessage::Load(const QString& file) {
    Reset();
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    // A text stored by the store's writer: type code 8 and a length first.
    unsigned char first[2] = {0, 0};
    const bool stored = st.st_size >= 4 && ::pread(fd, first, 2, 0) == 2 && first[0] == 0x08 && first[1] == 0x00;
    const off_t start = stored ? 4 : 0;
    if (st.st_size <= start) {
        ::close(fd);
        return false;
    }
    Loader loader{*this, MessageFile{fd, start}, false, 0, {}, {}};
    loader.extract = !stored && hasBody(fd, start);
    // The text is read in slices before it is parsed, so that a message
    // larger than one slice reports its progress while it loads: the read
    // takes the first 90 %, the parts the rest.
    // A message beyond 1 GiB is parsed from the file as it stands.
    int base = 0;
    GMimeStream* source = nullptr;
    // The descriptor stays open to the end: a header value GMime cut short
    // is read again from the file.
    int ownFd = -1;
    const auto closeFd = qScopeGuard([&ownFd] {
        if (ownFd >= 0) ::close(ownFd);
    });
    if (st.st_size - start > (qint64{1} << 30)) {
        // The stream owns the descriptor from here on.
        source = g_mime_stream_fs_new_with_bounds(fd, start, -1);
    } else {
        ownFd = fd;
        GByteArray* text = readReporting(fd, start, st.st_size, [&](qint64 done, qint64 total) {
            base = 90;
            Q_EMIT OnProgress(static_cast<int>(done * base / total), 0, 0);
        });
        if (!text) return false;
        // The stream owns the bytes from here on.
        source = g_mime_stream_mem_new_with_byte_array(text);
    }
    Ref<GMimeStream> stream(source);

    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) return false;
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
    if (!headers || g_mime_header_list_get_count(headers) == 0) return false;

    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    QStringList typeList = contentTypeEntries(body);
    MimeParts parts;
    QString contentData;
    QString contentFile;

    int leftOut = 0;
    bool cut = false;
    if (body && GMIME_IS_MULTIPART(body)) {
        // Leaves depth first, in the order they stand in the message, up to
        // the caps; what lies past them is counted, not loaded.
        std::vector<GMimeObject*> leaves;
        walkLeaves(
            GMIME_MULTIPART(body), kMaxDepth,
            [&](GMimeObject* leaf) {
                if (static_cast<int>(leaves.size()) < kMaxParts) {
                    leaves.push_back(leaf);
                } else {
                    cut = true;
                    ++leftOut;
                }
            },
            [&](GMimeMultipart* deeper) {
                cut = true;
                leftOut += leafCount(deeper);
            });
        loader.chooseBody(leaves);
        const int total = static_cast<int>(leaves.size());
        for (int i = 0; i < total; ++i) {
            parts.m_parts.push_back(loader.leaf(leaves[static_cast<size_t>(i)]));
            Q_EMIT OnProgress(base + (i + 1) * (100 - base) / total, 0, i + 1);
        }
    } else if (body) {
        MimePart single = loader.leaf(body);
        // A message that is one named text file still shows its text.
        if (single.m_contentData.isEmpty() && GMIME_IS_PART(body) && single.m_contentType.startsWith(QLatin1String("text/")))
            single.m_contentData = partText(body);
        contentData = single.m_contentData;
        contentFile = single.m_contentFile;
        if (!contentFile.isEmpty()) {
            // The entry that names the file comes first, with the name as written.
            for (qsizetype i = typeList.size() - 1; i >= 1; --i)
                if (typeList.at(i).startsWith(QLatin1String("name="), Qt::CaseInsensitive)) typeList.removeAt(i);
            typeList.insert(1, QStringLiteral("name=\"") + QFileInfo(contentFile).fileName() + QLatin1Char('"'));
        }
    }

    // The header values, on the building side where the windows read them,
    // read from the fields as written (names and subject decoded a word at a
    // time).
    bool addressesCut = false;
    const QStringList to = MimeHeaderText::DecodeAddresses(rawField(headers, "To"), kMaxAddresses, &addressesCut);
    m_addressesCut = addressesCut;
    const QStringList cc = MimeHeaderText::DecodeAddresses(rawField(headers, "Cc"), kMaxAddresses, &addressesCut);
    m_addressesCut = m_addressesCut || addressesCut;
    const QStringList from = MimeHeaderText::DecodeAddresses(rawField(headers, "From"), kMaxAddresses);
    for (const QString& entry : std::as_const(to)) m_build.to.Add(entry);
    for (const QString& entry : std::as_const(cc)) m_build.cc.Add(entry);
    m_build.from = from.join(QStringLiteral(", "));
    m_build.subject = oneLine(MimeHeaderText::Decode(rawField(headers, "Subject", false)));
    m_date = oneLine(fromGMimeText(g_mime_object_get_header(GMIME_OBJECT(message.get()), "Date")));

    m_parts = std::move(parts);
    m_partsLeftOut = leftOut;
    m_partsCut = cut;
    m_contentTypeList = typeList;
    m_contentData = contentData;
    m_contentFile = contentFile;
    Q_EMIT OnProgress(100, 1, 0);
    return true;
}

QString MimeMessage::ContentTypeList(int index) const {
    return (index >= 0 && index < m_contentTypeList.size()) ? m_contentTypeList.at(index) : QString();
}

QString MimeMessage::ContentTypeList(const QString& key) const {
    if (key.isEmpty() || m_contentTypeList.isEmpty()) return QString();
    const QString& type = m_contentTypeList.first();
    if (type.section(QLatin1Char('/'), 0, 0).compare(key, Qt::CaseInsensitive) == 0) return type;
    for (qsizetype i = 1; i < m_contentTypeList.size(); ++i) {
        const QString& entry = m_contentTypeList.at(i);
        if (entry.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0) return entry;
    }
    return QString();
}

bool MimeMessage::Loads(const QByteArray& fileBytes) {
    const bool stored = fileBytes.size() >= 4 && fileBytes.at(0) == '\x08' && fileBytes.at(1) == '\0';
    const qsizetype start = stored ? 4 : 0;
    if (fileBytes.size() <= start) return false;
    // A first line that is plainly a header field ("Name:" of letters, digits
    // and "-") is always parsed into a field; anything else is left to GMime.
    qsizetype at = start;
    while (at < fileBytes.size()) {
        const char c = fileBytes.at(at);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) break;
        ++at;
    }
    if (at > start && at < fileBytes.size() && fileBytes.at(at) == ':') return true;
    initGMime();
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(fileBytes.constData() + start,
                                                              static_cast<size_t>(fileBytes.size() - start)));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) return false;
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
    return headers && g_mime_header_list_get_count(headers) > 0;
}
