#include "FtpListing.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringView>

namespace FtpListing {

namespace {

struct Token {
    qsizetype start = 0;
    qsizetype end = 0;  // one past the last character
};

// The blank-separated fields of the line's start, at most `limit` of them.
std::vector<Token> Fields(const QString& line, int limit) {
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && static_cast<int>(out.size()) < limit) {
        while (i < n && line[i] == QLatin1Char(' ')) ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && line[i] != QLatin1Char(' ')) ++i;
        out.push_back({start, i});
    }
    return out;
}

bool AllDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool UsableName(const QString& name) {
    if (name.trimmed().isEmpty()) return false;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return false;
    return true;
}

// "hh:mm" → the time; nothing when it is not one.
std::optional<QTime> ClockTime(QStringView s) {
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon < 1 || colon > 2 || s.size() - colon - 1 != 2) return std::nullopt;
    if (!AllDigits(s.left(colon)) || !AllDigits(s.mid(colon + 1))) return std::nullopt;
    const QTime t(s.left(colon).toInt(), s.mid(colon + 1).toInt());
    if (!t.isValid()) return std::nullopt;
    return t;
}

QDateTime DateWithoutYear(int month, int day, QTime time, const QDate& today) {
    const QDate limit = today.addDays(1);
    QDate d(today.year(), month, day);
    if (!d.isValid() || d > limit) d = QDate(today.year() - 1, month, day);
    if (!d.isValid()) return {};
    return QDateTime(d, time);
}

std::optional<Entry> ParseUnix(const QString& line, const QDate& today) {
    // permissions, links, owner, [group], size, month, day, time or year, name
    const auto f = Fields(line, 8);
    if (f.size() < 8) return std::nullopt;
    auto text = [&](size_t i) { return QStringView(line).mid(f[i].start, f[i].end - f[i].start); };

    const QStringView permissions = text(0);
    if (permissions.size() < 10) return std::nullopt;
    const QChar kind = permissions[0];
    if (!(kind == QLatin1Char('-') || kind.isLetter())) return std::nullopt;
    if (!AllDigits(text(1))) return std::nullopt;

    // The month sits after the size: fourth field without a group, fifth with one.
    size_t month = 0;
    for (size_t m : {size_t(5), size_t(4)}) {
        if (m + 2 >= f.size()) continue;
        if (MonthNumber(text(m).toString()) && AllDigits(text(m - 1)) && AllDigits(text(m + 1))) {
            month = m;
            break;
        }
    }
    if (month == 0) return std::nullopt;
    // With the group absent there are only seven fields before the name:
    // read the fields again so the name starts after the right one.
    const size_t last = month + 2;  // time or year
    const auto g = Fields(line, static_cast<int>(last) + 1);
    if (g.size() <= last) return std::nullopt;
    const qsizetype nameStart = g[last].end + 1;  // after the one blank
    if (nameStart > line.size()) return std::nullopt;

    Entry e;
    e.permissions = permissions.toString();
    bool ok = false;
    e.links = text(1).toInt(&ok);
    if (!ok) e.links = 0;
    e.owner = text(2).toString();
    if (month == 5) e.group = text(3).toString();
    e.size = text(month - 1).toLongLong(&ok);
    if (!ok) return std::nullopt;  // beyond 64 bits

    const int monthNo = MonthNumber(text(month).toString());
    const int day = text(month + 1).toInt();
    const QStringView timeOrYear = QStringView(line).mid(g[last].start, g[last].end - g[last].start);
    if (auto t = ClockTime(timeOrYear)) {
        e.date = DateWithoutYear(monthNo, day, *t, today);
    } else if (timeOrYear.size() == 4 && AllDigits(timeOrYear)) {
        const QDate d(timeOrYear.toInt(), monthNo, day);
        if (d.isValid()) e.date = QDateTime(d, QTime(0, 0));
    } else {
        return std::nullopt;
    }

    e.name = line.mid(nameStart);
    if (kind == QLatin1Char('d')) {
        e.fileType = 2;
    } else if (kind == QLatin1Char('l')) {
        const qsizetype arrow = e.name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) e.name.truncate(arrow);
        // What a link points to is not listed: one link and a name with an
        // extension and a size read as a file, anything else as a folder.
        const bool file = e.links == 1 && e.name.contains(QLatin1Char('.')) && e.size != 0;
        e.fileType = file ? 1 : 2;
    } else {
        e.fileType = 1;
    }
    return e;
}

std::optional<Entry> ParseDos(const QString& line) {
    static const QRegularExpression dos(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4}) +(\\d{1,2}):(\\d{2})([AaPp][Mm]) +(<DIR>|\\d+) +"));
    const auto m = dos.match(line);
    if (!m.hasMatch()) return std::nullopt;
    Entry e;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt() % 12;
    if (m.captured(6).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0) hour += 12;
    const QDate d(year, m.captured(1).toInt(), m.captured(2).toInt());
    const QTime t(hour, m.captured(5).toInt());
    if (d.isValid() && t.isValid()) e.date = QDateTime(d, t);
    if (m.captured(7) == QLatin1String("<DIR>")) {
        e.fileType = 2;
    } else {
        bool ok = false;
        e.size = m.captured(7).toLongLong(&ok);
        if (!ok) return std::nullopt;
    }
    e.name = line.mid(m.capturedEnd(0));
    return e;
}

}  // namespace

int MonthNumber(const QString& abbreviation) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (abbreviation.size() != 3) return 0;
    const QString lower = abbreviation.toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == QLatin1String(names[i])) return i + 1;
    return 0;
}

std::optional<Entry> ParseLine(const QString& line, const QDate& today) {
    if (line.size() > MaxLineLength) return std::nullopt;
    std::optional<Entry> e = ParseUnix(line, today);
    if (!e) e = ParseDos(line);
    if (!e || !UsableName(e->name)) return std::nullopt;
    return e;
}

std::vector<Entry> Parse(const QString& listing, const QDate& today) {
    static const QRegularExpression total(QStringLiteral("^total +\\d+ *$"));
    std::vector<Entry> out;
    QSet<QString> seen;
    const auto lines = QStringView(listing).split(QLatin1Char('\n'));
    out.reserve(lines.size());
    for (QStringView view : lines) {
        if (view.endsWith(QLatin1Char('\r'))) view.chop(1);
        if (view.isEmpty()) continue;
        const QString line = view.toString();
        if (total.match(line).hasMatch()) continue;
        auto e = ParseLine(line, today);
        if (!e || seen.contains(e->name)) continue;
        seen.insert(e->name);
        out.push_back(std::move(*e));
    }
    return out;
}

}  // namespace FtpListing
