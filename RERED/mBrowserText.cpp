/*
 * Completes typed addresses and picks the link or mail address out of the word around a caret.
 * Both functions work on their arguments alone and keep no state.
 */
#include "mBrowserText.h"

#include <QRegularExpression>
#include <algorithm>

namespace mMail {

QString BrowserAddressComplete(const QString& pAddress) {
    qsizetype lead = 0;
    while (lead < pAddress.size() && pAddress.at(lead) == QLatin1Char(' ')) ++lead;
    QString address = pAddress.mid(lead);
    if (address.isEmpty()) return address;
    // The capitals serve the comparisons only; the returned address keeps its own letter case.
    const QString upper = address.toUpper();
    // The pattern is not anchored, so a scheme counts wherever it stands in the text.
    static const QRegularExpression scheme(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://"));
    const bool named = upper.contains(QLatin1String("HTTP://")) || upper.startsWith(QLatin1String("WWW.")) ||
                       upper.contains(QLatin1String("FTP://")) ||
                       (address.size() >= 2 && address.at(1) == QLatin1Char(':')) ||
                       address.startsWith(QLatin1Char('/')) || scheme.match(address).hasMatch();
    if (named) return address;
    if (!address.contains(QLatin1Char('.'))) address += QStringLiteral(".com");
    return QStringLiteral("www.") + address;
}

BodyLink BrowserLinkAt(const QString& pAddressText, qsizetype pSelStart) {
    static const QString kCrLf = QStringLiteral("\r\n");
    static const QString kBlank = QStringLiteral(" ");
    const QString& text = pAddressText;
    if (text.isEmpty()) return {};
    const qsizetype c = std::clamp<qsizetype>(pSelStart, 0, text.size());
    const QString before = text.left(c);
    // Positions from 0 here; -1 for none.
    const qsizetype r1 = before.lastIndexOf(kCrLf);
    const qsizetype r2 = before.lastIndexOf(kBlank);
    qsizetype s = 0;
    if (r1 < 0 && r2 < 0)
        s = 0;
    else if (r1 > r2)
        s = r1 + 2;
    else
        s = r2 + 1;
    const QString rest = text.mid(s);
    const qsizetype f1 = rest.indexOf(kCrLf);
    const qsizetype f2 = rest.indexOf(kBlank);
    // Without a delimiter behind the word, n may exceed the length of rest; left() then returns
    // all of it.
    qsizetype n = text.size();
    if (f1 >= 0 && f2 >= 0)
        n = std::min(f1, f2);
    else if (f1 >= 0)
        n = f1;
    else if (f2 >= 0)
        n = f2;
    const QString word = rest.left(n);
    if (word.isEmpty()) return {};

    qsizetype m = -1;
    for (const char* marker : {"http://", "www.", "ftp://"}) {
        const qsizetype at = word.indexOf(QLatin1String(marker));
        if (at >= 0 && (m < 0 || at < m)) m = at;
    }
    const qsizetype at = word.indexOf(QLatin1Char('@'));
    if (m < 0 && at < 0) return {};
    BodyLink link;
    if (at >= 0 && (m < 0 || at < m)) {
        link.kind = BodyLink::Address;
        link.text = word;
    } else {
        link.kind = BodyLink::Link;
        link.text = word.mid(m);
    }
    static const QString kCut = QStringLiteral(".\"'/");
    if (!link.text.isEmpty() && kCut.contains(link.text.back())) link.text.chop(1);
    return link;
}

}  // namespace mMail
