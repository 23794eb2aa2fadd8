// The RTF writer: ASCII only, CR LF line ends, every character outside
// printable ASCII as \uN?. Writing what the reader gives back reproduces the
// same bytes.

#include "Rtf.h"
#include "RtfFontName.h"

#include <algorithm>

namespace Rtf {

namespace {

// Builds the RTF bytes of a Content in two passes. The first collects the fonts and colours,
// because the header's tables come before the text that refers to them by index. The second writes
// the paragraphs, and m_cur holds the character properties already in force, so a run writes only
// what differs, even across paragraphs. m_needDelimiter records that the output ends in a control
// word that the next character could run into. Tables and output only grow, so an object serves a
// single run().
class Writer {
public:
    explicit Writer(const Content& c) : m_c(c) {}

    QByteArray run() {
        collectTables();
        m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (int i = 0; i < static_cast<int>(m_fonts.size()); ++i) {
            m_out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            // The blank after \fcharset0 already ends that word; a second one would become part of
            // the font's name.
            m_needDelimiter = false;
            fontName(m_fonts[static_cast<size_t>(i)]);
            m_out += ";}";
        }
        if (m_symbolFont >= 0) m_out += "{\\f" + QByteArray::number(m_symbolFont) + "\\fnil\\fcharset2 Symbol;}";
        // The lone ";" is entry 0, the default colour, so collected colours count from 1.
        m_out += "}\r\n{\\colortbl ;";
        for (QRgb c : m_colors)
            m_out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
                     QByteArray::number(qBlue(c)) + ";";
        m_out += "}\r\n";
        m_needDelimiter = false;

        for (const Paragraph& p : m_c.paragraphs) paragraph(p);
        m_out += "}\r\n";
        return m_out;
    }

private:
    // Fonts and colours in the order of their first use.
    void collectTables() {
        // Runs in a row mostly repeat the fonts and colours before them.
        const QString* lastFont = nullptr;
        std::optional<QRgb> lastColor;
        qsizetype characters = 0;
        auto addProps = [&](const CharProps& p) {
            // Raw names are compared here; different names that clean to the same one are caught
            // by the search in the table.
            if (!lastFont || *lastFont != p.font) {
                const QString name = cleanFontName(p.font);
                if (std::find(m_fonts.begin(), m_fonts.end(), name) == m_fonts.end()) m_fonts.push_back(name);
                lastFont = &p.font;
            }
            if (p.color && p.color != lastColor) {
                if (std::find(m_colors.begin(), m_colors.end(), *p.color) == m_colors.end()) m_colors.push_back(*p.color);
                lastColor = p.color;
            }
        };
        for (const Paragraph& p : m_c.paragraphs) {
            // The mark's properties are written only for a paragraph without runs, so only then do
            // they need table entries.
            if (p.runs.empty()) addProps(p.markProps);
            for (const Run& r : p.runs) {
                addProps(r.props);
                characters += r.text.size();
            }
        }
        // Room for the text and each paragraph's and run's control words.
        m_out.reserve(characters + static_cast<qsizetype>(m_c.paragraphs.size()) * 16 + 256);
        // \deff0 and the fallback in fontIndex both refer to font 0, so the table needs an entry
        // even without paragraphs.
        if (m_fonts.empty()) m_fonts.push_back(QString());
        const bool bullets = std::any_of(m_c.paragraphs.begin(), m_c.paragraphs.end(), [](const Paragraph& p) { return p.bullet; });
        // The symbol font takes the index after the last text font, so this must follow the
        // collecting: with three text fonts it is 3.
        if (bullets) m_symbolFont = static_cast<int>(m_fonts.size());
    }

    // A font name cannot hold the ";" that ends it in the table.
    static QString cleanFontName(const QString& name) { return FontTableName(name); }

    // Remembers the last name by its address, so the argument must outlive the call; the names
    // passed in belong to m_c. The table holds cleaned names, hence the cleaning before the
    // search.
    int fontIndex(const QString& name) {
        if (m_lastFontName && *m_lastFontName == name) return m_lastFontIndex;
        const auto it = std::find(m_fonts.begin(), m_fonts.end(), cleanFontName(name));
        m_lastFontName = &name;
        m_lastFontIndex = it == m_fonts.end() ? 0 : static_cast<int>(it - m_fonts.begin());
        return m_lastFontIndex;
    }

    int colorIndex(const std::optional<QRgb>& c) const {
        if (!c) return 0;
        const auto it = std::find(m_colors.begin(), m_colors.end(), *c);
        return it == m_colors.end() ? 0 : static_cast<int>(it - m_colors.begin()) + 1;
    }

    void word(const char* w) {
        m_out += w;
        m_needDelimiter = true;
    }

    void word(const char* w, int value) {
        m_out += w;
        m_out += QByteArray::number(value);
        m_needDelimiter = true;
    }

    void fontName(const QString& s) {
        for (const QChar ch : s) character(ch.unicode());
    }

    void character(char16_t u) {
        if (u == '\\' || u == '{' || u == '}') {
            m_out += '\\';
            m_out += static_cast<char>(u);
            m_needDelimiter = false;
        } else if (u == '\t') {
            word("\\tab");
        } else if (u >= 0x20 && u < 0x7F) {
            // A letter or digit would extend the control word or its number, "-" could start a
            // number, and a blank would be swallowed as the delimiter. So "x" after \b gives "\b
            // x", while "." gives "\b.".
            if (m_needDelimiter && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '-'))
                m_out += ' ';
            m_out += static_cast<char>(u);
            m_needDelimiter = false;
        } else if (u == 0xFFFC) {
            // an embedded object: nothing of it is written
        } else {
            m_out += "\\u";
            m_out += QByteArray::number(static_cast<int>(static_cast<int16_t>(u)));
            m_out += '?';
            m_needDelimiter = false;
        }
    }

    // A run's characters: printable ASCII that needs no escape and no blank
    // before it goes in as it is, the rest one character at a time.
    void text(const QString& t) {
        const char16_t* at = reinterpret_cast<const char16_t*>(t.constData());
        const char16_t* const end = at + t.size();
        while (at < end) {
            const char16_t* plain = at;
            // While a delimiter may be due, the block stays empty and character() takes one
            // character, deciding on the blank.
            if (!m_needDelimiter)
                while (plain < end && *plain >= 0x20 && *plain < 0x7F && *plain != '\\' && *plain != '{' && *plain != '}')
                    ++plain;
            if (plain == at) {
                character(*at++);
                continue;
            }
            const qsizetype from = m_out.size();
            m_out.resize(from + (plain - at));
            // The pointer is taken after the resize, which may move the buffer.
            char* to = m_out.data() + from;
            while (at < plain) *to++ = static_cast<char>(*at++);
        }
    }

    void charProps(const CharProps& p) {
        // Indexes are compared, not names, so two names sharing one table entry cause no \f.
        const int f = fontIndex(p.font);
        if (f != m_cur.font) word("\\f", f);
        if (p.halfPoints != m_cur.halfPoints) word("\\fs", p.halfPoints);
        if (p.bold != m_cur.bold) word(p.bold ? "\\b" : "\\b0");
        if (p.italic != m_cur.italic) word(p.italic ? "\\i" : "\\i0");
        if (p.underline != m_cur.underline) word(p.underline ? "\\ul" : "\\ulnone");
        if (p.strike != m_cur.strike) word(p.strike ? "\\strike" : "\\strike0");
        const int c = colorIndex(p.color);
        if (c != m_cur.color) word("\\cf", c);
        m_cur = Current{f, p.halfPoints, p.bold, p.italic, p.underline, p.strike, c};
    }

    void paragraph(const Paragraph& p) {
        // \pard resets the paragraph's properties but not the character ones, so indents and
        // alignment are written anew while m_cur stays valid.
        word("\\pard");
        int first = p.firstTwips;
        int left = p.leftTwips;
        if (p.bullet) {
            // \pntext is the bullet as plain text for readers that ignore \pn. Its font change
            // ends with the group, so m_cur needs no update.
            m_out += "{\\pntext\\f" + QByteArray::number(m_symbolFont) + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" +
                     QByteArray::number(m_symbolFont) + "\\pnindent0{\\pntxtb\\'B7}}";
            m_needDelimiter = false;
            // Makes a hanging indent: from zero indents, a bullet indent of 360 gives
            // \fi-360\li360.
            first -= p.bulletIndentTwips;
            left += p.bulletIndentTwips;
        }
        if (first != 0) word("\\fi", first);
        if (left != 0) word("\\li", left);
        if (p.rightTwips != 0) word("\\ri", p.rightTwips);
        switch (p.alignment) {
        case AlignRight: word("\\qr"); break;
        case AlignCenter: word("\\qc"); break;
        case AlignJustify: word("\\qj"); break;
        default: break;
        }
        if (p.runs.empty()) charProps(p.markProps);
        for (const Run& r : p.runs) {
            charProps(r.props);
            text(r.text);
        }
        m_out += "\\par\r\n";
        // The line end already closes \par.
        m_needDelimiter = false;
    }

    // The starting values are RTF's own defaults (24 half-points are 12 points); a run that
    // matches them writes nothing, so they must agree with what a reader assumes.
    struct Current {
        int font = 0;
        int halfPoints = 24;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        int color = 0;
    };

    const Content& m_c;
    QByteArray m_out;
    std::vector<QString> m_fonts;
    std::vector<QRgb> m_colors;
    int m_symbolFont = -1;
    // The name last looked up in the font table, and its index.
    const QString* m_lastFontName = nullptr;
    int m_lastFontIndex = 0;
    Current m_cur;
    bool m_needDelimiter = false;
};

}  // namespace

QByteArray Write(const Content& content) {
    return Writer(content).run();
}

}  // namespace Rtf
