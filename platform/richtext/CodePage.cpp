/*
 * Maps RTF font character sets to code pages and converts bytes in those pages to QString through
 * iconv. A decode call settles empty input, Symbol bytes and plain ASCII by itself; other input
 * goes to a converter that is opened on first use and kept in the decoder until its destructor.
 * Because converters are shared between calls, each conversion starts by resetting the converter's
 * state and ends by flushing it.
 */
#include "CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace Rtf {

// A set not listed, such as 1, gives 0, so the caller can tell that the font names no code page
// and choose one itself.
int CodePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;     // ANSI
    case 2: return SymbolCodePage;
    case 77: return 10000;   // Macintosh Roman
    case 128: return 932;    // Japanese
    case 129: return 949;    // Korean
    case 130: return 1361;   // Korean (Johab)
    case 134: return 936;    // Simplified Chinese
    case 136: return 950;    // Traditional Chinese
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Central European
    case 254: return 437;    // PC 437
    case 255: return 850;    // OEM
    default: return 0;
    }
}

namespace {

// The result is null for a page without a converter name, which handle then records as
// unavailable.
const char* IconvName(int codePage) {
    switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 852: return "CP852";
    case 866: return "CP866";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

// The cast matters where char is signed: byte 0xE9 would otherwise compare as -23 and pass for
// ASCII.
bool IsAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

CodePageDecoder::~CodePageDecoder() {
    for (auto& [page, h] : m_handles)
        if (h) iconv_close(static_cast<iconv_t>(h));
}

// Failures are cached as null too, so an unknown page costs one attempt per decoder, not one per
// call.
void* CodePageDecoder::handle(int codePage) {
    auto it = m_handles.find(codePage);
    if (it != m_handles.end()) return it->second;
    void* h = nullptr;
    if (const char* name = IconvName(codePage)) {
        // Naming the byte order keeps iconv from putting a byte order mark in front of the text.
        iconv_t cd = iconv_open("UTF-32LE", name);
        if (cd != reinterpret_cast<iconv_t>(-1)) h = cd;
    }
    m_handles.emplace(codePage, h);
    return h;
}

QString CodePageDecoder::decode(int codePage, const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    if (codePage == SymbolCodePage) {
        // Symbol glyphs keep their byte value, except the bullet.
        QString out = QString::fromLatin1(bytes);
        out.replace(QChar(0xB7), QChar(0x2022));
        return out;
    }
    // Plain ASCII reads the same in every code page we know except the
    // double-byte ones, which we pass to the converter whole.
    const bool doubleByte = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
    if (!doubleByte && IsAscii(bytes)) return QString::fromLatin1(bytes);

    void* h = handle(codePage);
    if (!h) h = handle(1252);
    if (!h) return QString::fromLatin1(bytes);
    iconv_t cd = static_cast<iconv_t>(h);
    // Returns the converter to its initial state, since an earlier call may have left it in the
    // middle of a sequence.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    std::vector<char32_t> out(static_cast<size_t>(bytes.size()) + 16);
    QString result;
    result.reserve(bytes.size());
    auto drain = [&](size_t produced) {
        for (size_t i = 0; i < produced; ++i) {
            const char32_t c = out[i];
            // Surrogates and values past U+10FFFF are no characters, so each becomes U+FFFD.
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) result.append(QChar(0xFFFD));
            else result.append(QString::fromUcs4(&c, 1));
        }
    };
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(out.data());
        size_t oLeft = out.size() * sizeof(char32_t);
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        drain((out.size() * sizeof(char32_t) - oLeft) / sizeof(char32_t));
        if (r == static_cast<size_t>(-1)) {
            // The buffer was only full: its contents are drained and iconv has moved the input on,
            // so the next turn resumes there.
            if (errno == E2BIG) continue;
            // An invalid byte, or a sequence cut off at the end.
            result.append(QChar(0xFFFD));
            // Skipping one byte guarantees progress. In page 932, 0x41 0x81 gives "A", then the
            // lone lead byte gives U+FFFD and inLeft reaches 0.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Converters that hold back a base letter for a following mark (1255, 1258) let go of it here.
    char* o = reinterpret_cast<char*>(out.data());
    size_t oLeft = out.size() * sizeof(char32_t);
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    drain((out.size() * sizeof(char32_t) - oLeft) / sizeof(char32_t));
    return result;
}

}  // namespace Rtf
