// The RTF reader. One pass over the bytes with an explicit group stack, so
// nesting costs no native stack; every number and table is bounded, and
// nothing a field or picture refers to is ever loaded.

#include "CodePage.h"
#include "Rtf.h"
#include "RtfFontName.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>

namespace Rtf {

// The match is case-sensitive and starts at the first byte, so a blank in front makes it false.
// Read does not call this; a caller that wants the check makes it first.
bool IsRtf(const QByteArray& bytes) {
    return bytes.startsWith("{\\rtf");
}

namespace {

// Where text goes while it is read. The value is part of State, so a closing brace brings back the
// destination of the enclosing group. Once it is Skip, no control word in that group can change
// it.
enum class Dest {
    Text,        // document text
    Prefix,      // the text a list paragraph shows before itself (\pntext, \listtext)
    Skip,        // read over
    FontTable,
    ColorTable,
    Numbering,   // \pn: list properties, text read over
};

// Control words that the reader treats alike share one value. A new value also needs its case in
// Reader::controlWord.
enum class Word {
    Rtf, Ansi, Mac, Pc, Pca, AnsiCpg, Deff,
    FontTable, ColorTable, SkipDest, Field, FldRslt, Pn, PnText, ListText,
    PnLvlBlt, PnLvlOther, F, FCharset, Cpg, Red, Green, Blue,
    Fs, B, I, Ul, UlNone, UlOther, Strike, StrikeD, V, Cf, Plain,
    Pard, Ql, Qr, Qc, Qj, Li, Ri, Fi, Ls,
    Par, Line, Cell, Row, Tab,
    Emdash, Endash, Bullet, Lquote, Rquote, Ldblquote, Rdblquote, Emspace, Enspace, Qmspace,
    U, Uc, Bin,
};

// The table is built on first use and only read afterwards; its keys view string literals, so they
// stay valid. Lookup is case-sensitive. \sect and \page count as \par because a Paragraph has no
// place for section or page breaks.
const std::unordered_map<std::string_view, Word>& Words() {
    static const std::unordered_map<std::string_view, Word> words = {
        {"rtf", Word::Rtf}, {"ansi", Word::Ansi}, {"mac", Word::Mac}, {"pc", Word::Pc}, {"pca", Word::Pca},
        {"ansicpg", Word::AnsiCpg}, {"deff", Word::Deff},
        {"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable},
        {"stylesheet", Word::SkipDest}, {"info", Word::SkipDest}, {"pict", Word::SkipDest},
        {"object", Word::SkipDest}, {"header", Word::SkipDest}, {"headerl", Word::SkipDest},
        {"headerr", Word::SkipDest}, {"headerf", Word::SkipDest}, {"footer", Word::SkipDest},
        {"footerl", Word::SkipDest}, {"footerr", Word::SkipDest}, {"footerf", Word::SkipDest},
        {"footnote", Word::SkipDest}, {"fldinst", Word::SkipDest}, {"listtable", Word::SkipDest},
        {"listoverridetable", Word::SkipDest}, {"revtbl", Word::SkipDest}, {"rsidtbl", Word::SkipDest},
        {"filetbl", Word::SkipDest}, {"shp", Word::SkipDest}, {"nonshppict", Word::SkipDest},
        {"pntxta", Word::SkipDest}, {"pntxtb", Word::SkipDest}, {"annotation", Word::SkipDest},
        {"xe", Word::SkipDest}, {"tc", Word::SkipDest}, {"txe", Word::SkipDest},
        {"ftnsep", Word::SkipDest}, {"ftnsepc", Word::SkipDest}, {"ftncn", Word::SkipDest},
        {"aftnsep", Word::SkipDest}, {"aftnsepc", Word::SkipDest}, {"aftncn", Word::SkipDest},
        {"field", Word::Field}, {"fldrslt", Word::FldRslt},
        {"pn", Word::Pn}, {"pntext", Word::PnText}, {"listtext", Word::ListText},
        {"pnlvlblt", Word::PnLvlBlt}, {"pnlvlbody", Word::PnLvlOther}, {"pnlvlcont", Word::PnLvlOther},
        {"pnlvl", Word::PnLvlOther},
        {"f", Word::F}, {"fcharset", Word::FCharset}, {"cpg", Word::Cpg},
        {"red", Word::Red}, {"green", Word::Green}, {"blue", Word::Blue},
        {"fs", Word::Fs}, {"b", Word::B}, {"i", Word::I}, {"ul", Word::Ul}, {"ulnone", Word::UlNone},
        {"uld", Word::UlOther}, {"uldb", Word::UlOther}, {"ulw", Word::UlOther}, {"ulwave", Word::UlOther},
        {"uldash", Word::UlOther}, {"uldashd", Word::UlOther}, {"uldashdd", Word::UlOther},
        {"ulth", Word::UlOther}, {"ulhwave", Word::UlOther}, {"ulldash", Word::UlOther},
        {"strike", Word::Strike}, {"striked", Word::StrikeD}, {"v", Word::V}, {"cf", Word::Cf},
        {"plain", Word::Plain}, {"pard", Word::Pard},
        {"ql", Word::Ql}, {"qr", Word::Qr}, {"qc", Word::Qc}, {"qj", Word::Qj}, {"qd", Word::Qj},
        {"li", Word::Li}, {"ri", Word::Ri}, {"fi", Word::Fi}, {"ls", Word::Ls},
        {"par", Word::Par}, {"sect", Word::Par}, {"page", Word::Par}, {"line", Word::Line},
        {"cell", Word::Cell}, {"nestcell", Word::Cell}, {"row", Word::Row}, {"nestrow", Word::Row},
        {"tab", Word::Tab},
        {"emdash", Word::Emdash}, {"endash", Word::Endash}, {"bullet", Word::Bullet},
        {"lquote", Word::Lquote}, {"rquote", Word::Rquote}, {"ldblquote", Word::Ldblquote},
        {"rdblquote", Word::Rdblquote}, {"emspace", Word::Emspace}, {"enspace", Word::Enspace},
        {"qmspace", Word::Qmspace},
        {"u", Word::U}, {"uc", Word::Uc}, {"bin", Word::Bin},
    };
    return words;
}

// Decides what \* does to a known word: a destination listed here is read as if the mark were
// absent, while any other known word turns the group to Skip. A new destination missing from this
// list would lose its text whenever it is written with \*.
bool IsDestination(Word w) {
    switch (w) {
    case Word::FontTable: case Word::ColorTable: case Word::SkipDest: case Word::Field:
    case Word::FldRslt: case Word::Pn: case Word::PnText: case Word::ListText:
        return true;
    default:
        return false;
    }
}

// What an opening brace saves and the matching closing brace restores. Paragraph properties are
// not in here but in members of Reader, so they outlast the group that set them.
struct State {
    Dest dest = Dest::Text;
    int font = -1;  // -1: the default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    // Index into m_colors. An index outside the table gives the automatic colour, see props().
    int color = 0;
    int uc = 1;
    bool starred = false;  // the last token was \*
};

struct FontEntry {
    QString name;
    // With 0 or less, codePage() uses the document's own code page.
    int codePage = 0;
};

int Clamp(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// Tells a bullet from a number by the prefix alone. Tabs and blanks are dropped first: "o" plus a
// tab leaves "o", which is in the list, so true; "1." leaves two characters, so false. An empty
// prefix counts as a bullet.
bool IsBulletText(const std::vector<Run>& runs) {
    QString text;
    for (const Run& r : runs) text += r.text;
    text.remove(QLatin1Char('\t')).remove(QLatin1Char(' '));
    if (text.size() != 1) return text.isEmpty();
    static const QString bullets = QStringLiteral("\u00B7\u2022\u25CF\u25AA\u25A0\u25E6\u2013\u2012-o*\u00A7\uF0B7\uF0A7\uF0D8\uF076\uF0FC");
    return bullets.contains(text.at(0));
}

// Turns the bytes into paragraphs in one pass. Bytes gather in m_bytes until flush() decodes them,
// and emitText() then sends the text to a font name, the list prefix or the current paragraph, or
// drops it. Whatever changes format, destination or font must come after a flush(), or earlier
// bytes would get the new state. endParagraph() moves the gathered runs into m_out.
class Reader {
public:
    explicit Reader(const QByteArray& in) : m_in(in) {}

    Content run() {
        const qsizetype n = m_in.size();
        while (m_pos < n) {
            const char c = m_in.at(m_pos++);
            switch (c) {
            case '{':
                flush();
                m_skip = 0;
                pushGroup();
                break;
            case '}':
                flush();
                // Must come before popGroup(), so that the U+FFFD for an unpaired half gets the
                // format and destination of the group that held it.
                resolveHighSurrogate();
                m_skip = 0;
                if (!popGroup()) m_pos = n;  // the document's own group closed: the rest is not read
                break;
            case '\\':
                controlSequence();
                break;
            // Line ends in the file are layout, not text. They do not flush, so a double-byte
            // character split over two lines still decodes as one.
            case '\r':
            case '\n':
            case '\0':
                break;
            case '\t':
                flush();
                if (consumeSkip()) break;
                m_st.starred = false;
                text(QStringLiteral("\t"));
                break;
            default:
                m_st.starred = false;
                byte(static_cast<unsigned char>(c));
                break;
            }
        }
        flush();
        resolveHighSurrogate();
        // The paragraph after the last \par holds nothing: that \par ended the document.
        if (!(m_para.runs.empty() && m_prefix.empty() && !m_out.paragraphs.empty())) endParagraph();
        // Moves the result out, so a Reader can run only once.
        return std::move(m_out);
    }

private:
    // ---- groups
    void pushGroup() {
        // Past the limit no state is saved, only counted, so that closing braces still match. With
        // 203 open groups, 200 states are stored and m_overflow is 3; the first three closing
        // braces just lower the count.
        if (static_cast<int>(m_stack.size()) >= Limits::MaxGroupDepth) {
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_st);
        m_st.starred = false;
    }

    bool popGroup() {
        if (m_overflow > 0) {
            --m_overflow;
            return true;
        }
        // An entry may end with its group instead of a ";", so it is closed here, while m_st still
        // names the table as destination.
        if (m_st.dest == Dest::FontTable) finishFont();
        if (m_st.dest == Dest::ColorTable && m_colorPending) finishColor();
        if (m_stack.empty()) return false;
        m_st = m_stack.back();
        m_stack.pop_back();
        // False once the outermost group is closed, which makes run() stop.
        return !m_stack.empty();
    }

    // ---- control words and symbols
    void controlSequence() {
        const qsizetype n = m_in.size();
        if (m_pos >= n) return;
        const char c = m_in.at(m_pos);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            char word[Limits::MaxControlWordLength + 1];
            int len = 0;
            while (m_pos < n) {
                const char w = m_in.at(m_pos);
                if (!((w >= 'a' && w <= 'z') || (w >= 'A' && w <= 'Z'))) break;
                // Letters beyond the limit are read but not stored. No word in the table is that
                // long, so a cut-off word is simply unknown.
                if (len < Limits::MaxControlWordLength) word[len++] = w;
                ++m_pos;
            }
            bool hasParam = false;
            bool negative = false;
            long long value = 0;
            // A "-" belongs to the word only when a digit follows; otherwise it stays in the input
            // as text.
            if (m_pos + 1 < n && m_in.at(m_pos) == '-' && m_in.at(m_pos + 1) >= '0' && m_in.at(m_pos + 1) <= '9') {
                negative = true;
                ++m_pos;
            }
            while (m_pos < n && m_in.at(m_pos) >= '0' && m_in.at(m_pos) <= '9') {
                hasParam = true;
                // Digits are still read once the value exceeds INT_MAX, but no longer added, so
                // the long long cannot overflow. 99999999999 ends up as INT_MAX. The lowest
                // parameter is therefore -INT_MAX, which keeps INT_MIN free for NoEntry.
                if (value <= INT_MAX) value = value * 10 + (m_in.at(m_pos) - '0');
                ++m_pos;
            }
            if (m_pos < n && m_in.at(m_pos) == ' ') ++m_pos;
            value = std::min<long long>(value, INT_MAX);
            const int param = static_cast<int>(negative ? -value : value);
            // Text before the word must be decoded and stored under the old state before the word
            // changes it.
            flush();
            controlWord(std::string_view(word, static_cast<size_t>(len)), hasParam, param);
            return;
        }
        ++m_pos;
        if (c == '\'') {
            int v = 0;
            int digits = 0;
            // Takes up to two hex digits: \'e9 gives 14 * 16 + 9 = 233. One digit is accepted as
            // it is; with none, nothing is added.
            while (digits < 2 && m_pos < n) {
                const char h = m_in.at(m_pos);
                int d;
                if (h >= '0' && h <= '9') d = h - '0';
                else if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
                else if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
                else break;
                v = v * 16 + d;
                ++digits;
                ++m_pos;
            }
            m_st.starred = false;
            if (digits > 0) byte(static_cast<unsigned char>(v));
            return;
        }
        // Escaped characters take the same way as plain bytes, without a flush, because such a
        // byte can be the second half of a double-byte character.
        if (c == '\\' || c == '{' || c == '}') {
            m_st.starred = false;
            byte(static_cast<unsigned char>(c));
            return;
        }
        flush();
        if (c == '*') {
            m_st.starred = true;
            return;
        }
        m_st.starred = false;
        if (consumeSkip()) return;
        switch (c) {
        case '~': special(0x00A0); break;
        case '-': special(0x00AD); break;
        case '_': special(0x2011); break;
        case '\r':
        case '\n': paragraphBreak(); break;
        case '\t': special('\t'); break;
        default: break;  // \| \: and others carry nothing we show
        }
    }

    void controlWord(std::string_view name, bool hasParam, int param) {
        const auto& words = Words();
        const auto it = words.find(name);
        const bool starred = m_st.starred;
        m_st.starred = false;
        // Comes before the skip count and the Skip check: the data may hold braces and
        // backslashes, which would be taken for RTF if it were not stepped over in every
        // destination.
        if (it != words.end() && it->second == Word::Bin) {
            // Binary data: read over exactly that many bytes, never past the end.
            if (hasParam && param > 0) m_pos += std::min<qsizetype>(param, m_in.size() - m_pos);
            return;
        }
        // A whole control word, known or not, counts as one substitute token and has no effect
        // then.
        if (consumeSkip()) return;
        if (it == words.end()) {
            if (starred) m_st.dest = Dest::Skip;  // an ignorable destination we do not know
            return;
        }
        const Word w = it->second;
        if (starred && !IsDestination(w)) {
            m_st.dest = Dest::Skip;
            return;
        }
        if (m_st.dest == Dest::Skip) return;
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || param != 0;

        if (m_st.dest == Dest::FontTable) {
            switch (w) {
            case Word::F:
                finishFont();
                // A number defined twice starts afresh, and the last definition counts. Numbers
                // already in the table are accepted even when it is full.
                if (m_fonts.contains(param) || m_fonts.size() < Limits::MaxFonts) {
                    m_fontEntry = param;
                    m_fonts[param] = FontEntry{};
                    m_fontNameDone = false;
                }
                return;
            case Word::FCharset:
                // The guard matters because operator[] would insert an entry under NoEntry.
                if (m_fontEntry != NoEntry) m_fonts[m_fontEntry].codePage = CodePageOfCharset(param);
                return;
            case Word::Cpg:
                if (m_fontEntry != NoEntry) m_fonts[m_fontEntry].codePage = param;
                return;
            case Word::SkipDest:
                m_st.dest = Dest::Skip;
                return;
            case Word::U:
            case Word::Uc:
                break;  // font names may hold Unicode characters
            default:
                return;
            }
        }
        if (m_st.dest == Dest::ColorTable) {
            const int v = Clamp(param, 0, 255);
            switch (w) {
            case Word::Red: m_red = v; m_colorSet = m_colorPending = true; break;
            case Word::Green: m_green = v; m_colorSet = m_colorPending = true; break;
            case Word::Blue: m_blue = v; m_colorSet = m_colorPending = true; break;
            default: break;
            }
            return;
        }

        switch (w) {
        // A field changes nothing itself: its instruction is a Skip destination, so only the
        // result is read, as ordinary text.
        case Word::Rtf: case Word::Ansi: case Word::Field: case Word::FldRslt:
            break;
        case Word::Mac: m_ansiCodePage = 10000; break;
        case Word::Pc: m_ansiCodePage = 437; break;
        case Word::Pca: m_ansiCodePage = 850; break;
        case Word::AnsiCpg: if (hasParam && param > 0) m_ansiCodePage = param; break;
        case Word::Deff: m_defaultFont = param; break;
        case Word::FontTable:
            m_st.dest = Dest::FontTable;
            m_fontEntry = NoEntry;
            break;
        case Word::ColorTable:
            m_st.dest = Dest::ColorTable;
            m_red = m_green = m_blue = 0;
            m_colorSet = m_colorPending = false;
            break;
        case Word::SkipDest: m_st.dest = Dest::Skip; break;
        case Word::Pn:
            m_st.dest = Dest::Numbering;
            m_pnSeen = true;
            m_pnBullet = false;
            break;
        case Word::PnText:
        case Word::ListText:
            // Only document text can turn into a prefix; inside \pn the text stays unread.
            if (m_st.dest == Dest::Text) m_st.dest = Dest::Prefix;
            break;
        case Word::PnLvlBlt: m_pnSeen = true; m_pnBullet = true; break;
        case Word::PnLvlOther: m_pnSeen = true; m_pnBullet = false; break;
        case Word::F: m_st.font = param; break;
        // A size of 0 or less gives the default 24, and 1 is raised to 2.
        case Word::Fs: m_st.halfPoints = param > 0 ? Clamp(param, Limits::MinHalfPoints, Limits::MaxHalfPoints) : 24; break;
        case Word::B: m_st.bold = on; break;
        case Word::I: m_st.italic = on; break;
        case Word::Ul: case Word::UlOther: m_st.underline = on; break;
        case Word::UlNone: m_st.underline = false; break;
        case Word::Strike: case Word::StrikeD: m_st.strike = on; break;
        case Word::V: m_st.hidden = on; break;
        case Word::Cf: m_st.color = std::max(param, 0); break;
        case Word::Plain: {
            // \plain resets the character format only. Without keeping dest, a \plain inside a
            // list prefix would send the rest of it to the document text.
            const Dest d = m_st.dest;
            const int uc = m_st.uc;
            m_st = State{};
            m_st.dest = d;
            m_st.uc = uc;
            break;
        }
        case Word::Pard:
            // List marks and indents carry over from one paragraph to the next until a \pard
            // clears them.
            m_alignment = AlignLeft;
            m_left = m_right = m_first = 0;
            m_pnSeen = m_pnBullet = false;
            m_ls = 0;
            break;
        case Word::Ql: m_alignment = AlignLeft; break;
        case Word::Qr: m_alignment = AlignRight; break;
        case Word::Qc: m_alignment = AlignCenter; break;
        case Word::Qj: m_alignment = AlignJustify; break;
        case Word::Li: m_left = Clamp(param, -Limits::MaxIndentTwips, Limits::MaxIndentTwips); break;
        case Word::Ri: m_right = Clamp(param, -Limits::MaxIndentTwips, Limits::MaxIndentTwips); break;
        case Word::Fi: m_first = Clamp(param, -Limits::MaxIndentTwips, Limits::MaxIndentTwips); break;
        case Word::Ls: m_ls = std::max(param, 0); break;
        case Word::Par:
        case Word::Line:
            paragraphBreak();
            break;
        case Word::Cell:
            // The tab waits for the next cell's text, so the last cell of a row leaves none
            // behind: "a\cell b\cell\row" gives "a", a tab and "b". The text before \cell is
            // already flushed; otherwise the tab would land in front of it.
            if (m_st.dest == Dest::Text) m_pendingTab = true;
            break;
        case Word::Row:
            m_pendingTab = false;
            paragraphBreak();
            break;
        case Word::Tab: special('\t'); break;
        case Word::Emdash: special(0x2014); break;
        case Word::Endash: special(0x2013); break;
        case Word::Bullet: special(0x2022); break;
        case Word::Lquote: special(0x2018); break;
        case Word::Rquote: special(0x2019); break;
        case Word::Ldblquote: special(0x201C); break;
        case Word::Rdblquote: special(0x201D); break;
        case Word::Emspace: special(0x2003); break;
        case Word::Enspace: special(0x2002); break;
        case Word::Qmspace: special(0x2005); break;
        case Word::U: {
            int v = param;
            // The parameter is a signed 16-bit number: -10179 + 65536 = 55357, or 0xD83D. Values
            // still outside 0 to 0xFFFF add no text.
            if (v < 0) v += 65536;
            if (v >= 0 && v <= 0xFFFF) unit(static_cast<char16_t>(v));
            m_skip = m_st.uc;
            break;
        }
        case Word::Uc: m_st.uc = Clamp(param, 0, Limits::MaxUnicodeSkip); break;
        case Word::Bin: break;
        case Word::Cpg: case Word::FCharset: case Word::Red: case Word::Green: case Word::Blue: break;
        }
    }

    // The characters that stand for a \u: one token each, up to the next brace.
    bool consumeSkip() {
        if (m_skip <= 0) return false;
        --m_skip;
        return true;
    }

    // ---- text
    int codePage() const {
        int font = NoEntry;
        if (m_st.dest == Dest::FontTable) font = m_fontEntry;
        else font = m_st.font >= 0 ? m_st.font : m_defaultFont;
        const auto it = m_fonts.constFind(font);
        if (it != m_fonts.constEnd() && it->codePage > 0) return it->codePage;
        return m_ansiCodePage;
    }

    void byte(unsigned char c) {
        if (consumeSkip()) return;
        switch (m_st.dest) {
        case Dest::Skip:
        case Dest::Numbering:
            return;
        case Dest::ColorTable:
            if (c == ';') finishColor();
            return;
        case Dest::FontTable:
            if (c == ';') {
                flush();
                finishFont();
                return;
            }
            break;
        case Dest::Text:
        case Dest::Prefix:
            break;
        }
        const int cp = codePage();
        // Bytes are gathered rather than decoded singly so that both halves of a double-byte
        // character, such as two \' tokens in a row, reach the decoder together. A change of code
        // page ends the batch.
        if (!m_bytes.isEmpty() && cp != m_bytesCodePage) flush();
        m_bytesCodePage = cp;
        m_bytes.append(static_cast<char>(c));
    }

    void flush() {
        if (m_bytes.isEmpty()) return;
        const QString s = m_decoder.decode(m_bytesCodePage, m_bytes);
        // Cleared before text() runs: a U+2028 in the decoded text leads through paragraphBreak()
        // back to flush(), which would otherwise decode the same bytes again without end.
        m_bytes.clear();
        text(s);
    }

    void special(char16_t c) {
        flush();
        text(QString(QChar(c)));
    }

    // One UTF-16 unit of a \u: surrogate halves are paired across tokens.
    void unit(char16_t u) {
        flush();
        // A high half is held back until its partner arrives: 0xD83D followed by 0xDE00 gives
        // U+1F600. A second high half, other text, a closing brace or a paragraph break turns the
        // waiting one into U+FFFD.
        if (QChar::isHighSurrogate(u)) {
            resolveHighSurrogate();
            m_highSurrogate = u;
            return;
        }
        if (QChar::isLowSurrogate(u)) {
            if (m_highSurrogate) {
                const QChar pair[2] = {QChar(m_highSurrogate), QChar(u)};
                m_highSurrogate = 0;
                emitText(QString(pair, 2));
            } else {
                emitText(QString(QChar(0xFFFD)));
            }
            return;
        }
        text(QString(QChar(u)));
    }

    void resolveHighSurrogate() {
        if (!m_highSurrogate) return;
        // Reset before emitting, so the half is replaced only once.
        m_highSurrogate = 0;
        emitText(QString(QChar(0xFFFD)));
    }

    void text(const QString& s) {
        resolveHighSurrogate();
        emitText(s);
    }

    CharProps props() const {
        CharProps p;
        auto it = m_fonts.constFind(m_st.font >= 0 ? m_st.font : m_defaultFont);
        // An unknown font number falls back to the default font. If that is missing too, the name
        // stays empty.
        if (it == m_fonts.constEnd()) it = m_fonts.constFind(m_defaultFont);
        // A name whose entry never ended (a cut-off table) is made whole here.
        if (it != m_fonts.constEnd()) p.font = m_fontNameDone || it.key() != m_fontEntry ? it->name : FontTableName(it->name);
        p.halfPoints = m_st.halfPoints;
        p.bold = m_st.bold;
        p.italic = m_st.italic;
        p.underline = m_st.underline;
        p.strike = m_st.strike;
        // In "{\colortbl;\red255\green0\blue0;}" the empty first entry is index 0 and has no
        // colour, so \cf0 is automatic and \cf1 is red.
        if (m_st.color >= 0 && m_st.color < static_cast<int>(m_colors.size())) p.color = m_colors[static_cast<size_t>(m_st.color)];
        return p;
    }

    void emitText(const QString& s) {
        if (s.isEmpty()) return;
        switch (m_st.dest) {
        case Dest::FontTable:
            if (m_fontEntry != NoEntry && !m_fontNameDone) {
                QString& name = m_fonts[m_fontEntry].name;
                // The name never exceeds the limit, so the count passed to left() is not negative;
                // left() would return the whole string for a negative one.
                name += s.left(Limits::MaxFontNameLength - name.size());
            }
            return;
        case Dest::Text:
        case Dest::Prefix:
            break;
        default:
            return;
        }
        if (m_st.hidden) return;
        // The reference stays good across the paragraphBreak() below, because endParagraph()
        // empties these members but does not replace the objects.
        std::vector<Run>& runs = m_st.dest == Dest::Prefix ? m_prefix : m_para.runs;
        QString chunk;
        chunk.reserve(s.size() + 1);
        if (m_pendingTab && m_st.dest == Dest::Text) {
            chunk.append(QLatin1Char('\t'));
            m_pendingTab = false;
        }
        const CharProps p = props();
        for (const QChar ch : s) {
            const char16_t u = ch.unicode();
            // Carriage returns and line feeds are dropped to keep Run::text free of line breaks;
            // the Unicode line and paragraph separators below end the paragraph instead.
            if (u == 0 || u == '\r' || u == '\n' || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1) continue;
            if (u == 0x2028 || u == 0x2029) {
                append(runs, chunk, p);
                chunk.clear();
                paragraphBreak();
                continue;
            }
            chunk.append(ch);
        }
        append(runs, chunk, p);
    }

    static void append(std::vector<Run>& runs, const QString& s, const CharProps& p) {
        if (s.isEmpty()) return;
        // Neighbouring text of equal format is joined, so flushes and groups without effect do not
        // split a run.
        if (!runs.empty() && runs.back().props == p) runs.back().text += s;
        else runs.push_back(Run{s, p});
    }

    // ---- tables
    void finishFont() {
        if (m_fontEntry == NoEntry || m_fontNameDone) return;
        QString& name = m_fonts[m_fontEntry].name;
        name = FontTableName(name);
        m_fontNameDone = true;
    }

    void finishColor() {
        if (static_cast<int>(m_colors.size()) < Limits::MaxColors) {
            // An entry without any of \red, \green and \blue still takes its place in the table,
            // because \cf counts entries.
            if (m_colorSet) m_colors.push_back(qRgb(m_red, m_green, m_blue));
            else m_colors.push_back(std::nullopt);
        }
        m_red = m_green = m_blue = 0;
        m_colorSet = m_colorPending = false;
    }

    // ---- paragraphs
    void paragraphBreak() {
        // Breaks inside tables, \pn or skipped groups do not touch the document.
        if (m_st.dest != Dest::Text && m_st.dest != Dest::Prefix) return;
        flush();
        resolveHighSurrogate();
        endParagraph();
    }

    void endParagraph() {
        Paragraph p;
        p.runs = std::move(m_para.runs);
        bool bullet = false;
        // An explicit \pn decides alone. With only \ls the list table is not at hand, as it is
        // skipped, so the prefix text has to tell.
        if (m_pnSeen) bullet = m_pnBullet;
        else if (m_ls > 0) bullet = IsBulletText(m_prefix);
        // Numbers are not modelled, so the prefix of a numbered paragraph stays as text in front.
        // For a bullet it is dropped, since the flag replaces it.
        if (!bullet && !m_prefix.empty()) p.runs.insert(p.runs.begin(), m_prefix.begin(), m_prefix.end());
        p.alignment = m_alignment;
        p.rightTwips = m_right;
        p.bullet = bullet;
        // A hanging indent is recast from the text's position to the bullet's: \li720\fi-360 gives
        // leftTwips 360 and bulletIndentTwips 360. Without a bullet, 720 and -360 are kept as
        // read.
        if (bullet && m_first < 0) {
            p.bulletIndentTwips = -m_first;
            p.leftTwips = m_left + m_first;
            p.firstTwips = 0;
        } else {
            p.leftTwips = m_left;
            p.firstTwips = m_first;
        }
        p.markProps = props();
        m_out.paragraphs.push_back(std::move(p));
        m_para = Paragraph{};
        m_prefix.clear();
        m_pendingTab = false;
    }

    // Cannot clash with a font number, since controlSequence() yields nothing below -INT_MAX.
    static constexpr int NoEntry = INT_MIN;

    // Only a reference, so the bytes must outlive the Reader.
    const QByteArray& m_in;
    qsizetype m_pos = 0;
    std::vector<State> m_stack;
    State m_st;
    int m_overflow = 0;
    int m_skip = 0;
    char16_t m_highSurrogate = 0;

    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    int m_fontEntry = NoEntry;
    bool m_fontNameDone = false;
    std::vector<std::optional<QRgb>> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    bool m_colorPending = false;

    int m_alignment = AlignLeft;
    int m_left = 0, m_right = 0, m_first = 0;
    bool m_pnSeen = false;
    // Kept outside State because \pn sets it in a group of its own, which closes before the
    // paragraph ends.
    bool m_pnBullet = false;
    int m_ls = 0;
    bool m_pendingTab = false;
    Paragraph m_para;
    std::vector<Run> m_prefix;
    Content m_out;

    QByteArray m_bytes;
    int m_bytesCodePage = 1252;
    CodePageDecoder m_decoder;
};

}  // namespace

Content Read(const QByteArray& rtf) {
    Reader reader(rtf);
    Content c = reader.run();
    if (c.paragraphs.empty()) c.paragraphs.emplace_back();
    return c;
}

}  // namespace Rtf
