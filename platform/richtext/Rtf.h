#pragma once

// Rich text as the box stores it in files: a list of paragraphs, each with its
// paragraph format and runs of equally formatted text, read from and written
// to RTF. The writer gives ASCII only; the reader takes RTF from anywhere and
// is bounded (see the limits below).

#include "RichTextExport.h"

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <optional>
#include <vector>

namespace Rtf {

struct CharProps {
    QString font;                // family name; empty: the box's default font
    int halfPoints = 24;         // size in half points (RTF "\fs")
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<QRgb> color;   // none: the automatic text colour
    bool operator==(const CharProps&) const = default;
};

struct Run {
    QString text;  // no line breaks; TAB is a tab
    CharProps props;
};

enum Alignment { AlignLeft = 0, AlignRight = 1, AlignCenter = 2, AlignJustify = 3 };

struct Paragraph {
    int alignment = AlignLeft;
    int leftTwips = 0;          // indent of the paragraph (of its bullet, when it has one)
    int rightTwips = 0;
    int firstTwips = 0;         // first-line indent relative to leftTwips
    bool bullet = false;
    int bulletIndentTwips = 0;  // from the bullet to the text
    std::vector<Run> runs;
    CharProps markProps;        // the format of an empty paragraph
};

struct Content {
    std::vector<Paragraph> paragraphs;  // never empty once read
};

// True when the bytes are an RTF document (they begin with "{\rtf").
ORV_RICHTEXT_API bool IsRtf(const QByteArray& bytes);

// Reads an RTF document. Never fails: whatever cannot be read is left out.
ORV_RICHTEXT_API Content Read(const QByteArray& rtf);

// Writes an RTF document: ASCII, CR LF line ends, every paragraph ended by \par.
ORV_RICHTEXT_API QByteArray Write(const Content& content);

// Bounds of the reader for input from outside.
namespace Limits {
constexpr int MaxGroupDepth = 200;      // deeper groups are read as part of the deepest
constexpr int MaxFonts = 4096;
constexpr int MaxColors = 4096;
constexpr int MaxFontNameLength = 256;
constexpr int MaxControlWordLength = 32;
constexpr int MaxIndentTwips = 31680;   // 22 inches
constexpr int MinHalfPoints = 2;
constexpr int MaxHalfPoints = 3276;
constexpr int MaxUnicodeSkip = 16;
}  // namespace Limits

}  // namespace Rtf
