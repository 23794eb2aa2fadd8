// The link scan gives the same spans as the straightforward scan that
// searched the whole rest of the text again at each link.

#include "Vb.h"
#include "mMailAddress.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QList<mMail::LinkSpan> OracleSpans(const QString& t) {
    QList<mMail::LinkSpan> spans;
    if (t.isEmpty()) return spans;

    const qsizetype length = t.size();
    const auto at = [&](qsizetype pos) { return t.at(pos - 1); };  // 1-based
    qsizetype p = 1;
    while (p <= length) {
        const QString rest = t.mid(p - 1);
        const qsizetype m = Vb::InStr(rest, QStringLiteral("@"));
        qsizetype l = Vb::InStr(rest, QStringLiteral("http://"));
        if (l == 0) l = Vb::InStr(rest, QStringLiteral("ftp://"));
        bool addressTurn = false;
        if (m > 0 && (l == 0 || m < l)) {
            l = m;
            addressTurn = true;
        }
        qsizetype w = Vb::InStr(rest, QStringLiteral("www."));
        if (w == 0) w = Vb::InStr(rest, QStringLiteral("ftp://"));
        qsizetype first = 0;
        if (l > 0 && w > 0) first = std::min(l, w);
        else first = l > 0 ? l : w;
        if (first == 0) break;
        qsizetype s = first + p - 1;

        if (addressTurn) {
            qsizetype k = s - 1;
            for (; k >= 1; --k) {
                if (at(k) == QLatin1Char(' ')) break;
                // A lone CR or LF does not stop the walk, only the pair does; k >= 2 keeps at(k -
                // 1) from reading before the text.
                if (at(k) == QLatin1Char('\n') && k >= 2 && at(k - 1) == QLatin1Char('\r')) break;
            }
            s = k + 1;  // k = 0 when the start of the text was reached
        }

        qsizetype end = length + 1;  // first CR LF or blank at or after s
        const qsizetype crlf = t.indexOf(QLatin1String("\r\n"), s - 1);
        if (crlf >= 0) end = crlf + 1;
        const qsizetype blank = t.indexOf(QLatin1Char(' '), s - 1);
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


bool operator==(const mMail::LinkSpan& a, const mMail::LinkSpan& b) { return a.start == b.start && a.length == b.length; }

// One string comparison covers the number, order and extent of the spans; the third fixed text
// gives "4+12 22+7 34+9".
QString spansText(const QList<mMail::LinkSpan>& spans) {
    QStringList out;
    for (const auto& s : spans) out << QStringLiteral("%1+%2").arg(s.start).arg(s.length);
    return out.join(QLatin1Char(' '));
}

TEST(LinkScan, SameSpansAsTheOracle) {
    const QStringList fixed = {
        QStringLiteral("mail ann@x.org now"),
        QStringLiteral("ann@x.org"),
        QStringLiteral("see http://a.b/c/ and www.d.e. or ftp://f.g"),
        QStringLiteral("@@@@@@"),
        QStringLiteral("a@b@c d@@e\r\nf@g"),
        QStringLiteral("nolinebreakswww.a.bhttp://c.dftp://e.f@g.h"),
        QStringLiteral("\r\n@\r\nx@y\r\n"),
        QStringLiteral("ftp://a www.b http://c @d"),
        QStringLiteral("end with www."),
        QStringLiteral("'q@r.s' \"t@u.v\""),
    };
    for (const QString& text : fixed)
        EXPECT_EQ(spansText(mMail::LinkSpans(text)), spansText(OracleSpans(text))) << text.toStdString();

    // Generated bodies of pieces, with and without breaks.
    const QStringList pieces = {QStringLiteral("@"), QStringLiteral("www."), QStringLiteral("http://"),
                                QStringLiteral("ftp://"), QStringLiteral(" "), QStringLiteral("\r\n"),
                                QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("a"),
                                QStringLiteral("x.y"), QStringLiteral("."), QStringLiteral("/"),
                                QStringLiteral("'"), QStringLiteral("\"")};
    // The fixed seed brings a failing text back on the next run.
    QRandomGenerator random(1234);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = random.bounded(1, 40);
        // Every third round leaves out blanks and CR pieces, so no CR LF can arise and a link runs
        // on to the end of the text.
        const bool breaks = round % 3 != 0;
        for (int i = 0; i < count; ++i) {
            const QString& piece = pieces.at(random.bounded(static_cast<int>(pieces.size())));
            if (!breaks && (piece == QLatin1String(" ") || piece.contains(QLatin1Char('\r')))) continue;
            text += piece;
        }
        ASSERT_EQ(spansText(mMail::LinkSpans(text)), spansText(OracleSpans(text))) << text.toStdString();
    }
}

}  // namespace
