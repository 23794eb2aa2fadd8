#pragma once

// Names from outside that would show or be written as something else than
// they are, with how a window shows them and the file name they are written
// under. One table for every place a name from outside reaches: the name
// rules themselves, the FTP list, downloads, attachments.

#include <QString>
#include <iterator>
#include <vector>

namespace testsupport {

struct HiddenName {
    QString name;     // as it comes from outside
    QString shown;    // as a window shows it
    QString written;  // the file name it gets; empty: the caller's fallback name
};

inline const std::vector<HiddenName>& HiddenNames() {
    // Sized, so that a NUL inside a name stays.
    const auto u = [](const auto& text) { return QString::fromUtf16(text, qsizetype(std::size(text)) - 1); };
    static const std::vector<HiddenName> table = {
        // Marks that turn the direction of the text around them.
        {u(u"invoice\u202Egpj.exe"), u(u"invoice\uFFFDgpj.exe"), u(u"invoice_gpj.exe")},
        {u(u"\u202Aa\u202Bb\u202Cc\u202Dd.txt"), u(u"\uFFFDa\uFFFDb\uFFFDc\uFFFDd.txt"), u(u"_a_b_c_d.txt")},
        {u(u"\u2066a\u2067b\u2068c\u2069.pdf"), u(u"\uFFFDa\uFFFDb\uFFFDc\uFFFD.pdf"), u(u"_a_b_c_.pdf")},
        {u(u"\u200Ename\u200F.doc"), u(u"\uFFFDname\uFFFD.doc"), u(u"_name_.doc")},
        {u(u"arabic\u061Cmark.txt"), u(u"arabic\uFFFDmark.txt"), u(u"arabic_mark.txt")},
        // Zero-width and other format characters.
        {u(u"zero\u200Bwidth.txt"), u(u"zero\uFFFDwidth.txt"), u(u"zero_width.txt")},
        {u(u"word\u2060joiner\uFEFF.txt"), u(u"word\uFFFDjoiner\uFFFD.txt"), u(u"word_joiner_.txt")},
        {u(u"soft\u00ADhyphen.txt"), u(u"soft\uFFFDhyphen.txt"), u(u"soft_hyphen.txt")},
        {u(u"tag\U000E0041.txt"), u(u"tag\uFFFD.txt"), u(u"tag_.txt")},
        {u(u"\u200B"), u(u"\uFFFD"), u(u"_")},
        // Line and paragraph separators, control characters.
        {u(u"line\u2028para\u2029.txt"), u(u"line\uFFFDpara\uFFFD.txt"), u(u"line_para_.txt")},
        {u(u"tab\there\r\n.txt"), u(u"tab\uFFFDhere\uFFFD\uFFFD.txt"), u(u"tab_here__.txt")},
        {u(u"nul" u"\x00" u"del" u"\x7F" u"\x85" u".txt"), u(u"nul\uFFFDdel\uFFFD\uFFFD.txt"), u(u"nul_del__.txt")},
        // Joiners stay between letters and emoji, and only there.
        {u(u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.txt"), u(u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.txt"),
         u(u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.txt")},
        {u(u"\u0915\u094D\u200D\u0937.txt"), u(u"\u0915\u094D\u200D\u0937.txt"), u(u"\u0915\u094D\u200D\u0937.txt")},
        {u(u"\U0001F469\u200D\U0001F4BB.png"), u(u"\U0001F469\u200D\U0001F4BB.png"), u(u"\U0001F469\u200D\U0001F4BB.png")},
        {u(u"\u200Dlead.txt"), u(u"\uFFFDlead.txt"), u(u"_lead.txt")},
        {u(u"a\u200C.txt"), u(u"a\uFFFD.txt"), u(u"a_.txt")},
        {u(u"1\u200D2.txt"), u(u"1\uFFFD2.txt"), u(u"1_2.txt")},
        // Blank names: nothing to show or to write.
        {u(u"\u00A0\u00A0"), u(u"\"\u00A0\u00A0\""), QString()},
        {u(u"\u3000 \u2007"), u(u"\"\u3000 \u2007\""), QString()},
        {u(u"   "), u(u"\"   \""), QString()},
        // Ordinary names pass as they are.
        {u(u"caf\u00E9 \u20AC.txt"), u(u"caf\u00E9 \u20AC.txt"), u(u"caf\u00E9 \u20AC.txt")},
        {u(u"\u05E9\u05DC\u05D5\u05DD.txt"), u(u"\u05E9\u05DC\u05D5\u05DD.txt"), u(u"\u05E9\u05DC\u05D5\u05DD.txt")},
        {u(u" a "), u(u" a "), u(u" a ")},
    };
    return table;
}

}  // namespace testsupport
