#include "mMailAddress.h"

#include "RichTextBox.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "mMail.h"

#include <limits>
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

bool ContactsPick(QString& pNames, QString& pAddresses) {
    std::unique_ptr<ContactsPicker>& instance = pickerInstance();
    if (!instance && pickerFactory()) instance = pickerFactory()();
    if (!instance) return false;
    instance->mShow(QString(), QString());
    // The picker may have been released while it was shown.
    ContactsPicker* picker = pickerInstance().get();
    if (!picker || !picker->bConfirm()) return false;
    pNames = picker->sOutputNames();
    pAddresses = picker->sOutputAddresses();
    pickerInstance().reset();
    return true;
}

namespace {

// True when the text may hold a link at all (letter case ignored).
bool mayHoldLinks(const QString& t) {
    return t.contains(QLatin1String("http://"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("www."), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("ftp://"), Qt::CaseInsensitive) || t.contains(QLatin1Char('@'));
}

}  // namespace

namespace {

// The next place of a pattern at or after a position. Positions asked for
// only grow, so the text is searched once from end to end: a hit is kept
// until the position passes it.
class NextHit {
public:
    NextHit(const QString& text, QString pattern) : m_text(text), m_pattern(std::move(pattern)) {}
    // 0-based place of the next hit at or after from; -1 when there is none.
    qsizetype at(qsizetype from) {
        if (m_from >= 0 && from >= m_from && (m_hit < 0 || m_hit >= from)) return m_hit;
        m_from = from;
        m_hit = m_text.indexOf(m_pattern, from);
        return m_hit;
    }

private:
    const QString& m_text;
    QString m_pattern;
    qsizetype m_from = -1;
    qsizetype m_hit = -1;
};

}  // namespace

QList<LinkSpan> LinkSpans(const QString& t) {
    QList<LinkSpan> spans;
    if (t.isEmpty() || !mayHoldLinks(t)) return spans;

    const qsizetype length = t.size();
    const auto at = [&](qsizetype pos) { return t.at(pos - 1); };  // 1-based
    const auto isBreak = [&](qsizetype k) {
        return at(k) == QLatin1Char(' ') || (at(k) == QLatin1Char('\n') && k >= 2 && at(k - 1) == QLatin1Char('\r'));
    };
    // The last blank or CR LF end at or before a place (0: none). The places
    // asked for mostly grow, so the text is walked forward once; a place
    // behind the walk is answered by a walk back that stops at the last
    // break the forward walk found.
    qsizetype walked = 0;     // places 1 .. walked are looked at
    qsizetype lastSeen = 0;   // the last break among them
    const auto lastBreak = [&](qsizetype k) -> qsizetype {
        if (k >= walked) {
            for (qsizetype q = walked + 1; q <= k; ++q)
                if (isBreak(q)) lastSeen = q;
            walked = k;
            return lastSeen;
        }
        if (lastSeen <= k) return lastSeen;
        for (qsizetype q = k; q >= 1; --q)
            if (isBreak(q)) return q;
        return qsizetype(0);
    };
    NextHit atSign(t, QStringLiteral("@"));
    NextHit http(t, QStringLiteral("http://"));
    NextHit ftp(t, QStringLiteral("ftp://"));
    NextHit www(t, QStringLiteral("www."));
    NextHit crlfs(t, QStringLiteral("\r\n"));
    NextHit blanks(t, QStringLiteral(" "));
    // The 1-based place of a hit within the rest from p, 0 when none.
    const auto inRest = [](qsizetype hit, qsizetype p) { return hit < 0 ? qsizetype(0) : hit - (p - 1) + 1; };

    qsizetype p = 1;
    while (p <= length) {
        const qsizetype m = inRest(atSign.at(p - 1), p);
        qsizetype l = inRest(http.at(p - 1), p);
        const qsizetype f = inRest(ftp.at(p - 1), p);
        if (l == 0) l = f;
        bool addressTurn = false;
        if (m > 0 && (l == 0 || m < l)) {
            l = m;
            addressTurn = true;
        }
        qsizetype w = inRest(www.at(p - 1), p);
        if (w == 0) w = f;
        qsizetype first = 0;
        if (l > 0 && w > 0) first = std::min(l, w);
        else first = l > 0 ? l : w;
        if (first == 0) break;
        qsizetype s = first + p - 1;
        // Where the forward search for the link's end starts: an address's
        // start lies behind its "@" with no blank or CR LF between them.
        qsizetype from = s;
        if (addressTurn) s = lastBreak(s - 1) + 1;

        qsizetype end = length + 1;  // first CR LF or blank at or after s
        const qsizetype crlf = crlfs.at(from - 1);
        if (crlf >= 0) end = crlf + 1;
        const qsizetype blank = blanks.at(from - 1);
        if (blank >= 0 && blank + 1 < end) end = blank + 1;
        qsizetype linkLength = end - s;
        if (linkLength > 0) {
            const QChar last = at(s + linkLength - 1);
            if (last == QLatin1Char('.') || last == QLatin1Char('"') || last == QLatin1Char('\'') ||
                last == QLatin1Char('/'))
                --linkLength;
        }
        if (linkLength > 0) spans.append({static_cast<int>(s - 1), static_cast<int>(linkLength)});
        // Always forward, even past a link that came out empty.
        p = std::max(s + linkLength, p + 1);
    }
    return spans;
}

void LinksPaint(RichTextBox& box) {
    try {
        const QString t = box.Text();
        if (t.isEmpty() || !mayHoldLinks(t)) return;
        QList<QPair<int, int>> ranges;
        for (const LinkSpan& link : LinkSpans(t)) ranges.append({link.start, link.length});
        box.SetRangesColorUnderline(ranges, QColor(0, 0, 255));
        box.SetSelStart(0);
        box.SetSelLength(0);
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("mMail"), QStringLiteral("LinksPaint"), true);
    }
}

}  // namespace mMail
