#include "mMailAddress.h"

#include "RichTextBox.h"
#include "RuntimeError.h"
#include "SafeNames.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "mMail.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace mMail {

using UtilsMdl::Replace;
using UtilsMdl::StringPieceGet;

namespace {

const QString kSeparator = QStringLiteral("; ");
const QString kForward = QStringLiteral("FORWARD");

std::function<std::unique_ptr<ContactsPicker>()>& pickerFactory() {
    static std::function<std::unique_ptr<ContactsPicker>()> factory;
    return factory;
}

std::unique_ptr<ContactsPicker>& pickerInstance() {
    static std::unique_ptr<ContactsPicker> instance;
    return instance;
}

// Appends "; " and the bare address of each entry of a recipient list, up to
// the first empty entry.
QString appendAddresses(QString target, const QString& list) {
    for (int k = 1; k <= list.size(); ++k) {
        const QString piece = StringPieceGet(list, k, kSeparator, kForward);
        if (piece.isEmpty()) break;
        target += kSeparator + EMailAddressExtract(piece);
    }
    return target;
}

QString withoutLeadingSeparator(const QString& text) {
    return text.startsWith(kSeparator) ? text.mid(kSeparator.size()) : text;
}

}  // namespace

void ContactsPickerFactorySet(std::function<std::unique_ptr<ContactsPicker>()> factory) {
    pickerInstance().reset();
    pickerFactory() = std::move(factory);
}

ContactsPicker* ContactsPickerInstance() { return pickerInstance().get(); }

QString EMailAddressExtract(const QString& recipient) {
    const qsizetype open = recipient.indexOf(QLatin1Char('<'));
    const qsizetype close = recipient.indexOf(QLatin1Char('>'));
    if (open >= 0 && close > open) return recipient.mid(open + 1, close - open - 1);
    return recipient;
}

QString EMailAddressListNormalize(const QString& list, qsizetype& pLimit) {
    // Each replacement may lengthen the text ("," becomes "; "): with the
    // caller's default, each pass searches to the end of the text as it grows,
    // so a long list is normalised to its end.
    const bool whole = pLimit == -1;
    if (whole) pLimit = list.size();
    const auto pass = [&](const QString& text, const QString& find, const QString& guard) {
        qsizetype limit = whole ? std::numeric_limits<qsizetype>::max() / 2 : pLimit;
        return Replace(text, find, kSeparator, 1, limit, guard);
    };
    QString result = pass(list, QStringLiteral(", "), QString());
    result = pass(result, QStringLiteral(","), QString());
    return pass(result, QStringLiteral(";"), kSeparator);
}

void EMailReplyAddressesSet(MessageWindowAddresses& window, const QString& pReplyMode, const QString& /*pUnused*/,
                            QString pFrom, QString pTo, QString pCc) {
    window.SetNew(true);
    window.SetEdited(true);
    if (pReplyMode == QLatin1String("REPLY")) {
        window.SetToText(EMailAddressExtract(pFrom));
    } else if (pReplyMode == QLatin1String("REPLY_ALL")) {
        window.SetToText(withoutLeadingSeparator(appendAddresses(window.ToText(), pCc)));
        window.SetCcText(QString());
    } else if (pReplyMode == QLatin1String("FORWARD")) {
        window.SetToText(QString());
        window.SetToText(withoutLeadingSeparator(appendAddresses(window.ToText(), pTo)));
    }
    window.SetFromText(EmailAddress);
}

bool ContactsPick(QString& pNames, QString& pAddresses, QList<PickedContact>* pContacts) {
    std::unique_ptr<ContactsPicker>& instance = pickerInstance();
    if (!instance && pickerFactory()) instance = pickerFactory()();
    if (!instance) return false;
    instance->mShow(QString(), QString());
    // The picker may have been released while it was shown.
    ContactsPicker* picker = pickerInstance().get();
    if (!picker || !picker->bConfirm()) return false;
    pNames = picker->sOutputNames();
    pAddresses = picker->sOutputAddresses();
    if (pContacts) *pContacts = picker->sOutputContacts();
    pickerInstance().reset();
    return true;
}

bool RecipientSeparator(QChar c) {
    return c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

qsizetype RecipientEntryEnd(const QString& list, qsizetype from) {
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = from; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\')) ++i;
            else if (c == QLatin1Char('"')) quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('<')) {
            bracketed = true;
        } else if (c == QLatin1Char('>')) {
            bracketed = false;
        } else if (!bracketed && RecipientSeparator(c)) {
            return i;
        }
    }
    return list.size();
}

QStringList RecipientEntries(const QString& list) {
    QStringList out;
    for (qsizetype at = 0; at < list.size();) {
        const qsizetype end = RecipientEntryEnd(list, at);
        const QString entry = BlanksTrimmed(list.mid(at, end - at));
        if (!entry.isEmpty()) out << entry;
        at = end + 1;
    }
    return out;
}

QString BlanksTrimmed(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).isSpace()) ++first;
    while (last > first && text.at(last - 1).isSpace()) --last;
    return text.mid(first, last - first);
}

namespace {

// The code point at index i (the whole pair when i is either half of one);
// a lone half is returned as it stands.
char32_t codePointAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 1), c);
    return c.unicode();
}

// Characters Unicode draws as nothing that are not format characters.
bool drawnAsNothing(char32_t u) {
    static const struct {
        char32_t first, last;
    } ranges[] = {
        {0x034F, 0x034F},    // combining grapheme joiner
        {0x115F, 0x1160},    // Hangul choseong and jungseong fillers
        {0x17B4, 0x17B5},    // Khmer inherent vowels
        {0x180B, 0x180F},    // Mongolian variation selectors
        {0x2065, 0x2065},    // unassigned among the invisible operators
        {0x3164, 0x3164},    // Hangul filler
        {0xFE00, 0xFE0F},    // variation selectors
        {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
        {0xFFF0, 0xFFF8},    // unassigned before the specials
        {0xE0000, 0xE0FFF},  // tags and variation selectors supplement
    };
    for (const auto& r : ranges)
        if (u >= r.first && u <= r.last) return true;
    return false;
}

}  // namespace

bool UnseenInAddress(const QString& text, qsizetype i) {
    if (i < 0 || i >= text.size()) return false;
    // The characters no name from outside shows as they are; and in an
    // address the joiners too, which a name keeps between letters.
    if (SafeNames::IsHiddenCharacter(text, i)) return true;
    const char32_t u = codePointAt(text, i);
    return QChar::category(u) == QChar::Other_Format || drawnAsNothing(u);
}

QString RecipientShown(const QString& entry) {
    QString out;
    out.reserve(entry.size());
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const bool pair = entry.at(i).isHighSurrogate() && i + 1 < entry.size() && entry.at(i + 1).isLowSurrogate();
        if (UnseenInAddress(entry, i)) out += QChar(QChar::ReplacementCharacter);
        else out += pair ? entry.mid(i, 2) : QString(entry.at(i));
        if (pair) ++i;
    }
    return out;
}

QString RecipientAddress(const QString& entry) {
    const QString address = BlanksTrimmed(EMailAddressExtract(entry));
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1) return QString();
    for (qsizetype i = 0; i < address.size(); ++i)
        if (address.at(i).isSpace() || QChar::category(codePointAt(address, i)) == QChar::Separator_Space ||
            UnseenInAddress(address, i))
            return QString();
    return address;
}

QStringList ContactAddresses(const QString& field) {
    QStringList out;
    for (const QString& entry : RecipientEntries(field)) {
        const QString address = RecipientAddress(entry);
        if (!address.isEmpty()) out << address;
    }
    return out;
}

namespace {

// True when the text may hold a link at all (letter case ignored).
bool mayHoldLinks(QStringView t) {
    return t.contains(QLatin1String("http://"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("www."), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("ftp://"), Qt::CaseInsensitive) || t.contains(QLatin1Char('@'));
}

// The next place of a pattern at or after a position, looked for only as far
// as asked. Positions asked for only grow, so the text is searched once from
// end to end: a hit is kept until the position passes it, and a stretch
// searched without a hit is not searched again.
class NextHit {
public:
    explicit NextHit(QString pattern) : m_pattern(std::move(pattern)) {}
    // 0-based place of the next hit in the text at or after from that starts
    // before limit; -1 when there is none there. The text may have grown
    // since the last call, never changed.
    qsizetype before(const QString& text, qsizetype from, qsizetype limit) {
        if (from < m_from || (m_hit >= 0 && m_hit < from) || (m_hit < 0 && from > m_searched)) {
            m_from = from;
            m_hit = -1;
            m_searched = from;
        }
        limit = std::min(limit, text.size());
        if (m_hit < 0 && m_searched < limit) {
            // Hits that start before the limit lie in the text up to the limit and a pattern's length on.
            const qsizetype end = std::min(text.size(), limit + m_pattern.size() - 1);
            m_hit = QStringView(text).first(end).indexOf(m_pattern, std::max(m_searched, from));
            // A hit running past the text's end is not known yet.
            m_searched = end == text.size() ? std::max(m_searched, end - m_pattern.size() + 1) : limit;
        }
        return m_hit >= 0 && m_hit < limit ? m_hit : -1;
    }

private:
    QString m_pattern;
    qsizetype m_from = 0;
    qsizetype m_hit = -1;       // the first hit at or after m_from, once found
    qsizetype m_searched = 0;   // hits starting in m_from .. m_searched - 1 were looked for
};

// Finds the links of a text from its start on, as far as asked each time: the
// links given up to any place are those the whole text holds there (a link
// never holds a blank or a line break; whether a later link is found may
// depend on what the rest of the text holds, which the finder then asks for).
// Line breaks are CR LF, as the box's Text gives them, or one paragraph
// separator each, as its document holds them.
class LinkFinder {
public:
    enum class Breaks { CrLf, Paragraphs };
    explicit LinkFinder(Breaks breaks)
        : m_paragraphs(breaks == Breaks::Paragraphs),
          m_atSign(QStringLiteral("@")),
          m_http(QStringLiteral("http://")),
          m_ftp(QStringLiteral("ftp://")),
          m_www(QStringLiteral("www.")),
          m_lineEnds(m_paragraphs ? QString(QChar::ParagraphSeparator) : QStringLiteral("\r\n")),
          m_blanks(QStringLiteral(" ")) {}
    LinkFinder(const LinkFinder&) = delete;
    LinkFinder& operator=(const LinkFinder&) = delete;

    // The links not given before that start before the 0-based place end, in
    // order. The text holds at least that much (and grows between calls);
    // whole gives all of it, as the same string. The end is the text's end
    // or follows a blank or a line break: no link runs across it.
    QList<LinkSpan> Next(const QString& text, qsizetype end, const std::function<const QString&()>& whole) {
        m_text = &text;
        m_whole = &whole;
        QList<LinkSpan> spans;
        end = std::min(end, text.size());
        while (true) {
            const auto link = nextLink(end);
            if (!link) break;
            const auto [s, linkLength] = *link;
            if (linkLength > 0) spans.append({static_cast<int>(s - 1), static_cast<int>(linkLength)});
            // Always forward, even past a link that came out empty.
            m_p = std::max(s + linkLength, m_p + 1);
        }
        m_text = nullptr;
        m_whole = nullptr;
        return spans;
    }

private:
    QChar at(qsizetype pos) const { return m_text->at(pos - 1); }  // 1-based
    bool isBreak(qsizetype k) const {
        const QChar c = at(k);
        if (c == QLatin1Char(' ')) return true;
        if (m_paragraphs) return c == QChar::ParagraphSeparator;
        return c == QLatin1Char('\n') && k >= 2 && at(k - 1) == QLatin1Char('\r');
    }
    // The last blank or line break at or before a place (0: none). The places
    // asked for mostly grow, so the text is walked forward once; a place
    // behind the walk is answered by a walk back that stops at the last
    // break the forward walk found.
    qsizetype lastBreak(qsizetype k) {
        if (k >= m_walked) {
            for (qsizetype q = m_walked + 1; q <= k; ++q)
                if (isBreak(q)) m_lastSeen = q;
            m_walked = k;
            return m_lastSeen;
        }
        if (m_lastSeen <= k) return m_lastSeen;
        for (qsizetype q = k; q >= 1; --q)
            if (isBreak(q)) return q;
        return 0;
    }

    // The next link from m_p on that starts before the 0-based place limit:
    // its 1-based start and its length (which may come out 0 or less); none
    // when there is none there. The patterns are looked for before the
    // limit; past it only where the rule asks whether a pattern comes at all.
    std::optional<std::pair<qsizetype, qsizetype>> nextLink(qsizetype limit) {
        const qsizetype p = m_p;
        if (p > limit) return std::nullopt;
        constexpr qsizetype kNone = std::numeric_limits<qsizetype>::max();  // no hit before the limit
        const auto hit = [&](NextHit& pattern) {
            const qsizetype at = pattern.before(*m_text, p - 1, limit);
            return at < 0 ? kNone : at;
        };
        // Whether the pattern comes anywhere in the rest of the whole text.
        const auto comesAtAll = [&](NextHit& pattern) {
            const QString& whole = (*m_whole)();
            return pattern.before(whole, p - 1, whole.size()) >= 0;
        };
        const qsizetype m = hit(m_atSign);
        const qsizetype h = hit(m_http);
        const qsizetype f = hit(m_ftp);
        const qsizetype w = hit(m_www);
        // A web link from "http://", else from "ftp://" when no "http://" follows at all.
        qsizetype l = h != kNone ? h : (f != kNone && !comesAtAll(m_http) ? f : kNone);
        // An address comes first when its "@" stands before that link. (An
        // "@" past the limit starts its address past it too: a break stands
        // just before the limit.)
        bool addressTurn = false;
        if (m != kNone && m < l) {
            l = m;
            addressTurn = true;
        }
        // A link from "www.", else from "ftp://" when no "www." follows at all.
        const qsizetype v = w != kNone ? w : (f != kNone && !comesAtAll(m_www) ? f : kNone);
        const qsizetype first = std::min(l, v);
        if (first == kNone) return std::nullopt;
        qsizetype s = first + 1;
        // Where the forward search for the link's end starts: an address's
        // start lies behind its "@" with no blank or line break between them.
        const qsizetype from = s;
        if (addressTurn) s = lastBreak(s - 1) + 1;

        // The first line break or blank at or after s: one stands just
        // before the limit, unless that is the text's end.
        qsizetype end = m_text->size() + 1;
        const qsizetype lineEnd = m_lineEnds.before(*m_text, from - 1, limit);
        if (lineEnd >= 0) end = lineEnd + 1;
        const qsizetype blank = m_blanks.before(*m_text, from - 1, limit);
        if (blank >= 0 && blank + 1 < end) end = blank + 1;
        qsizetype linkLength = end - s;
        if (linkLength > 0) {
            const QChar last = at(s + linkLength - 1);
            if (last == QLatin1Char('.') || last == QLatin1Char('"') || last == QLatin1Char('\'') ||
                last == QLatin1Char('/'))
                --linkLength;
        }
        return std::pair{s, linkLength};
    }

    const QString* m_text = nullptr;
    const std::function<const QString&()>* m_whole = nullptr;
    const bool m_paragraphs;
    NextHit m_atSign, m_http, m_ftp, m_www, m_lineEnds, m_blanks;
    qsizetype m_p = 1;         // 1-based place the next link is looked for from
    qsizetype m_walked = 0;    // places 1 .. m_walked are looked at for breaks
    qsizetype m_lastSeen = 0;  // the last break among them
};

}  // namespace

QList<LinkSpan> LinkSpans(const QString& t) {
    if (t.isEmpty()) return {};
    const std::function<const QString&()> whole = [&t]() -> const QString& { return t; };
    return LinkFinder(LinkFinder::Breaks::CrLf).Next(t, t.size(), whole);
}

void LinksPaint(RichTextBox& box) {
    try {
        // The box gives its text as its document holds it, and again as a
        // fill in steps puts more of it in: the links are found a part at a
        // time, each part's as the whole text holds them.
        struct Links {
            LinkFinder finder{LinkFinder::Breaks::Paragraphs};
            std::optional<bool> any;  // whether a link may stand anywhere in the text
        };
        const auto links = std::make_shared<Links>();
        box.SetRangesColorUnderline(
            [links](const QString& text, int end, const RichTextBox::WholeText& whole) {
                if (!links->any) links->any = mayHoldLinks(QStringView(text).first(end)) || mayHoldLinks(whole());
                QList<QPair<int, int>> ranges;
                for (const LinkSpan& link : links->finder.Next(text, end, whole)) ranges.append({link.start, link.length});
                return ranges;
            },
            QColor(0, 0, 255));
        // A body without any link keeps its caret.
        if (!links->any.value_or(false)) return;
        box.SetSelStart(0);
        box.SetSelLength(0);
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("mMail"), QStringLiteral("LinksPaint"), true);
    }
}

}  // namespace mMail
