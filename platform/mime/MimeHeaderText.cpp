#include "MimeHeaderText.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <gmime/gmime.h>

#include <iconv.h>
#include <mutex>
#include <vector>

namespace MimeHeaderText {

namespace {

void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes outside encoded-words: UTF-8 when they are valid UTF-8, else one
// character per byte.
QString rawText(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes.data(), bytes.size()) : text;
}

// Control characters (tabs and line ends among them) become blanks.
QString blanked(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return text;
}

// The bytes in a charset as text; false when the charset is unknown or the
// bytes are not whole valid text in it.
bool convert(const QByteArray& charset, const QByteArray& bytes, QString* out) {
    const QByteArray cs = charset.toLower();
    if (cs == "utf-8" || cs == "utf8") {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        *out = utf8(bytes);
        return !utf8.hasError();
    }
    if (cs == "us-ascii" || cs == "ascii") {
        // Mail programs label 8-bit text as ASCII: read it as raw text.
        *out = rawText(bytes);
        return true;
    }
    if (cs == "iso-8859-1" || cs == "latin1" || cs == "l1") {
        *out = QString::fromLatin1(bytes);
        return true;
    }
    initGMime();
    // GMime's table gives iconv's name for a mail charset name; a name iconv
    // does not know stays unknown (GMime's own open would guess a charset).
    iconv_t cd = iconv_open("UTF-8", g_mime_charset_iconv_name(charset.constData()));
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    QByteArray result(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* outAt = result.data();
    size_t outLeft = static_cast<size_t>(result.size());
    bool ok = iconv(cd, &in, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    // Flushes the state of a stateful charset (ISO-2022-JP returns to ASCII).
    if (ok) ok = iconv(cd, nullptr, nullptr, &outAt, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) return false;
    result.truncate(result.size() - static_cast<qsizetype>(outLeft));
    *out = QString::fromUtf8(result);
    return true;
}

// One encoded-word found in the text.
struct Word {
    qsizetype start = 0;  // the "=?" in the text
    qsizetype end = 0;    // past the "?="
    QByteArray charset;   // without an RFC 2231 language
    QByteArray bytes;     // the content decoded from base64 or Q
    bool valid = false;   // content that decodes from its encoding
};

bool decodeContent(char kind, const QByteArray& text, QByteArray* bytes) {
    if (kind == 'b') {
        const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!result) return false;
        *bytes = *result;
        return true;
    }
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '_') {
            out += ' ';
        } else if (c == '=' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text.at(i + 1))) &&
                   isxdigit(static_cast<unsigned char>(text.at(i + 2)))) {
            out += static_cast<char>(QByteArray::fromHex(text.mid(i + 1, 2)).at(0));
            i += 2;
        } else if (c == '=') {
            return false;
        } else {
            out += c;
        }
    }
    *bytes = out;
    return true;
}

std::vector<Word> wordsOf(const QByteArray& text) {
    static const QRegularExpression pattern(QStringLiteral("=\\?([^?\\s]+)\\?([bBqQ])\\?([^?\\s]*)\\?="));
    std::vector<Word> words;
    const QString latin = QString::fromLatin1(text);
    for (auto it = pattern.globalMatch(latin); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        Word w;
        w.start = m.capturedStart(0);
        w.end = m.capturedEnd(0);
        w.charset = m.captured(1).toLatin1();
        const qsizetype star = w.charset.indexOf('*');
        if (star >= 0) w.charset.truncate(star);
        const char kind = static_cast<char>(m.captured(2).at(0).toLower().toLatin1());
        w.valid = decodeContent(kind, m.captured(3).toLatin1(), &w.bytes);
        words.push_back(std::move(w));
    }
    return words;
}

bool onlyBlanks(const QByteArray& text, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i)
        if (!isBlank(text.at(i))) return false;
    return true;
}

}  // namespace

QByteArray Unfold(QByteArrayView raw) {
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '\r' && i + 2 < raw.size() && raw.at(i + 1) == '\n' && (raw.at(i + 2) == ' ' || raw.at(i + 2) == '\t')) {
            ++i;
            continue;
        }
        if (c == '\n' && i + 1 < raw.size() && (raw.at(i + 1) == ' ' || raw.at(i + 1) == '\t')) continue;
        out += c;
    }
    return out;
}

QString Decode(QByteArrayView raw) {
    const QByteArray text = Unfold(raw);
    if (!text.contains("=?")) return blanked(rawText(text));
    const std::vector<Word> words = wordsOf(text);
    QString out;
    qsizetype done = 0;  // bytes of text written so far
    const auto adjacent = [&](size_t a, size_t b) {
        return b < words.size() && onlyBlanks(text, words[a].end, words[b].start);
    };
    for (size_t i = 0; i < words.size();) {
        const Word& w = words[i];
        // What stands before the word; the blanks between two encoded-words go.
        if (!(i > 0 && done == words[i - 1].end && adjacent(i - 1, i)))
            out += rawText(QByteArrayView(text).sliced(done, w.start - done));
        if (!w.valid) {
            out += QString::fromLatin1(text.mid(w.start, w.end - w.start));
            done = w.end;
            ++i;
            continue;
        }
        QString decoded;
        if (convert(w.charset, w.bytes, &decoded)) {
            out += decoded;
            done = w.end;
            ++i;
            continue;
        }
        // A word that does not decode alone: a character may be split with
        // the next words of the same charset.
        QByteArray joined = w.bytes;
        size_t last = i;
        bool ok = false;
        while (!ok && last - i < 8 && adjacent(last, last + 1) && words[last + 1].valid &&
               words[last + 1].charset.compare(w.charset, Qt::CaseInsensitive) == 0) {
            ++last;
            joined += words[last].bytes;
            ok = convert(w.charset, joined, &decoded);
        }
        if (ok) {
            out += decoded;
            done = words[last].end;
            i = last + 1;
            continue;
        }
        // An unknown charset or bytes that are no text in it: kept as they came.
        out += QString::fromLatin1(text.mid(w.start, w.end - w.start));
        done = w.end;
        ++i;
    }
    out += rawText(QByteArrayView(text).sliced(done));
    return blanked(out);
}

QString DecodeText(const QString& text) {
    // Plain printable ASCII without an encoded-word reads as it stands.
    bool plain = true;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) return blanked(text);
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F) plain = false;
    }
    if (plain && !text.contains(QLatin1String("=?"))) return text;
    return Decode(text.toLatin1());
}

namespace {

// A phrase as text: quoted strings lose their quotes and escapes, comments
// stay, encoded-words are decoded.
QString decodePhrase(const QByteArray& phrase) {
    QByteArray plain;
    plain.reserve(phrase.size());
    bool quoted = false;
    for (qsizetype i = 0; i < phrase.size(); ++i) {
        const char c = phrase.at(i);
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < phrase.size()) {
            plain += phrase.at(++i);
        } else {
            plain += c;
        }
    }
    return Decode(plain).simplified();
}

QString oneMailbox(const QByteArray& entry) {
    QByteArray phrase;
    QByteArray address;
    // The angle address at the top level (outside quotes and comments).
    int depth = 0;
    bool quoted = false;
    qsizetype open = -1;
    qsizetype close = -1;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const char c = entry.at(i);
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (depth == 0 && c == '<' && open < 0) {
            open = i;
        } else if (depth == 0 && c == '>' && open >= 0) {
            close = i;
            break;
        }
    }
    if (open >= 0) {
        phrase = entry.left(open);
        address = entry.mid(open + 1, (close > open ? close : entry.size()) - open - 1);
    } else {
        // "addr (Name)": the comment is the name.
        address = entry;
        const qsizetype c1 = entry.indexOf('(');
        const qsizetype c2 = entry.lastIndexOf(')');
        if (c1 >= 0 && c2 > c1) {
            phrase = entry.mid(c1 + 1, c2 - c1 - 1);
            address = entry.left(c1) + entry.mid(c2 + 1);
        }
    }
    QString addr = blanked(rawText(address)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    addr.remove(QLatin1Char(' '));
    QString name = decodePhrase(phrase).remove(QLatin1Char('<')).remove(QLatin1Char('>')).simplified();
    if (addr.isEmpty()) return QString();
    if (name.isEmpty()) return addr;
    return name + QStringLiteral(" <") + addr + QLatin1Char('>');
}

}  // namespace

QStringList DecodeAddresses(QByteArrayView raw, int maxEntries, bool* cut) {
    if (cut) *cut = false;
    const QByteArray text = Unfold(raw);
    QStringList out;
    int depth = 0;
    bool quoted = false;
    bool angle = false;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        QByteArray entry = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (entry.isEmpty()) return true;
        if (maxEntries > 0 && out.size() >= maxEntries) {
            if (cut) *cut = true;
            return false;
        }
        const QString mailbox = oneMailbox(entry);
        if (!mailbox.isEmpty()) out << mailbox;
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == '(') ++depth;
        else if (c == ')' && depth > 0) --depth;
        else if (depth > 0) continue;
        else if (c == '<') angle = true;
        else if (c == '>') angle = false;
        else if (angle) continue;
        else if (c == ':') start = i + 1;  // a group's name: its members follow
        else if ((c == ',' || c == ';') && !take(i)) return out;
    }
    take(text.size());
    return out;
}

// ---- Writing ----

namespace {

// Encoded-words are kept to 68 characters, so "Subject: " and one word fit a
// line of 78.
constexpr qsizetype kMaxWord = 68;
const QByteArray kBHead = "=?utf-8?B?";
const QByteArray kQHead = "=?utf-8?Q?";
// Base64 bytes per word: a whole number of 3-byte groups.
constexpr qsizetype kBRoom = (kMaxWord - 12) / 4 * 3;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Q encoding safe in a phrase as well as in text: letters and digits stand,
// a blank is "_", everything else is "=XX".
QByteArray qEncoded(const QByteArray& bytes) {
    QByteArray out;
    for (const char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
        else if (c == ' ') out += '_';
        else out += '=' + QByteArray(1, c).toHex().toUpper();
    }
    return out;
}

// UTF-8 text as encoded-words, cut only between characters. A word is
// base64 of a multiple of 3 bytes (the last word may be padded); where no
// character boundary allows that, the piece is a Q word.
QList<QByteArray> encodedWords(const QByteArray& bytes) {
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype best = -1;
        for (qsizetype end = at + 1; end <= bytes.size() && end - at <= kBRoom; ++end) {
            if (end < bytes.size() && continuation(bytes.at(end))) continue;
            if (end == bytes.size() || (end - at) % 3 == 0) best = end;
        }
        if (best > at) {
            out << kBHead + bytes.mid(at, best - at).toBase64() + "?=";
            at = best;
            continue;
        }
        // A Q word of whole characters that fits.
        qsizetype end = at;
        while (end < bytes.size()) {
            qsizetype next = end + 1;
            while (next < bytes.size() && continuation(bytes.at(next))) ++next;
            if (end > at && kQHead.size() + 2 + qEncoded(bytes.mid(at, next - at)).size() > kMaxWord) break;
            end = next;
        }
        out << kQHead + qEncoded(bytes.mid(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

// The encoded-words of one display name, standing next to each other with
// no blank between them. Readers differ on a blank between two encoded-words
// of a name: those that follow the letter of the rule drop it, others (Python's
// email) keep it, which put a blank inside a word wherever the name was cut.
// With none there, every reader joins the words back into the name as it was
// written. A name too long for one line of 998 characters is folded after
// kMaxNameRun characters, between two of its words.
constexpr qsizetype kMaxNameRun = 900;

QByteArray adjoined(const QList<QByteArray>& words) {
    QByteArray out;
    qsizetype run = 0;
    for (const QByteArray& word : words) {
        if (run > 0 && run + word.size() > kMaxNameRun) {
            out += ' ';
            run = 0;
        }
        out += word;
        run += word.size();
    }
    return out;
}

bool needsEncoding(const QString& word) {
    for (const QChar c : word)
        if (c.unicode() >= 0x7F || c.unicode() < 0x20) return true;
    // A word that reads as an encoded-word would be decoded by a reader.
    return word.contains(QLatin1String("=?")) && word.contains(QLatin1String("?="));
}

}  // namespace

QByteArray EncodeText(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '));
    QList<QByteArray> out;
    QString run;  // words to encode together, with their blanks
    bool inRun = false;
    const auto flush = [&] {
        if (inRun) out << encodedWords(run.toUtf8());
        run.clear();
        inRun = false;
    };
    for (const QString& word : words) {
        if (needsEncoding(word)) {
            if (inRun) run += QLatin1Char(' ');
            run += word;
            inRun = true;
        } else {
            flush();
            out << word.toLatin1();
        }
    }
    flush();
    return out.join(' ');
}

QByteArray EncodePhrase(const QString& name) {
    bool plain = true;
    bool special = false;
    for (const QChar c : name) {
        if (c.unicode() >= 0x7F || c.unicode() < 0x20) plain = false;
        if (QByteArrayView("()<>@,;:\\\".[]").contains(c.toLatin1())) special = true;
    }
    if (plain && name.contains(QLatin1String("=?"))) plain = false;
    if (!plain) {
        // Control characters (line ends, tabs) become blanks; every other
        // character, the blanks of other scripts included, stays as it is.
        QString text = name;
        for (QChar& c : text)
            if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
        return adjoined(encodedWords(text.toUtf8()));
    }
    if (!special) return name.toLatin1();
    QByteArray quoted = "\"";
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) quoted += '\\';
        quoted += c.toLatin1();
    }
    return quoted + '"';
}

}  // namespace MimeHeaderText
