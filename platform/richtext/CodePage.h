#pragma once

// Turns bytes of a Windows code page into text. The RTF reader uses it for
// "\'hh" escapes and for raw 8-bit bytes, in the code page of the run's font
// (its "\fcharset") or of the document ("\ansicpg").

#include "RichTextExport.h"

#include <QByteArray>
#include <QString>
#include <map>

namespace Rtf {

// The code page a font character set stands for (0 when the set names none).
ORV_RICHTEXT_API int CodePageOfCharset(int charset);

// A code page that marks the Symbol font: its bytes are glyph positions.
constexpr int SymbolCodePage = 42;

class ORV_RICHTEXT_API CodePageDecoder {
public:
    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Decodes a whole sequence; an invalid or cut-off sequence gives U+FFFD.
    // Unknown code pages are read as code page 1252.
    QString decode(int codePage, const QByteArray& bytes);

private:
    void* handle(int codePage);
    std::map<int, void*> m_handles;  // iconv_t per code page; null when unavailable
};

}  // namespace Rtf
