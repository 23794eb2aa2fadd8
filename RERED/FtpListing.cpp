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
// The line's fields are read once; a caller that needs fewer takes the first ones.
std::vector<Token> Fields(QStringView line, int limit) {
    std::vector<Token> out;
    out.reserve(static_cast<size_t>(limit));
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
    bool blank = true;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return false;
        if (blank && !c.isSpace()) blank = false;
    }
    if (blank) return false;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    return true;
}

// "Jan" … "Dec" in any letter case as 1 … 12; 0 for anything else. Only
// ASCII letters lower to the letters of a month's name.
int MonthOf(QStringView abbreviation) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (abbreviation.size() != 3) return 0;
    char lower[3];
    for (int i = 0; i < 3; ++i) {
        const char16_t c = abbreviation[i].unicode();
        if (c >= u'A' && c <= u'Z')
            lower[i] = static_cast<char>(c - u'A' + 'a');
        else if (c >= u'a' && c <= u'z')
            lower[i] = static_cast<char>(c);
        else
            return 0;
    }
    for (int i = 0; i < 12; ++i)
        if (lower[0] == names[i][0] && lower[1] == names[i][1] && lower[2] == names[i][2]) return i + 1;
    return 0;
}

// What the lines of one listing repeat from the line before: the stamp
// (making a local time is the dearest step of a line) and the permission,
// owner and group texts, shared rather than copied again.
class LineMemory {
public:
    QDateTime At(QDate d, QTime t) {
        if (!m_last.isValid() || d != m_date || t != m_time) {
            m_date = d;
            m_time = t;
            m_last = QDateTime(d, t);
        }
        return m_last;
    }
    QString Permissions(QStringView s) { return Same(m_permissions, s); }
    QString Owner(QStringView s) { return Same(m_owner, s); }
    QString Group(QStringView s) { return Same(m_group, s); }

private:
    static QString Same(QString& last, QStringView s) {
        if (last != s) last = s.toString();
        return last;
    }

    QDate m_date;
    QTime m_time;
    QDateTime m_last;
    QString m_permissions, m_owner, m_group;
};

// "hh:mm" → the time; nothing when it is not one.
std::optional<QTime> ClockTime(QStringView s) {
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon < 1 || colon > 2 || s.size() - colon - 1 != 2) return std::nullopt;
    if (!AllDigits(s.left(colon)) || !AllDigits(s.mid(colon + 1))) return std::nullopt;
    const QTime t(s.left(colon).toInt(), s.mid(colon + 1).toInt());
    if (!t.isValid()) return std::nullopt;
    return t;
}

QDateTime DateWithoutYear(int month, int day, QTime time, const QDate& today, LineMemory& memory) {
    const QDate limit = today.addDays(1);
    QDate d(today.year(), month, day);
    if (!d.isValid() || d > limit) d = QDate(today.year() - 1, month, day);
    if (!d.isValid()) return {};
    return memory.At(d, time);
}

std::optional<Entry> ParseUnix(QStringView line, const QDate& today, LineMemory& memory) {
    // permissions, links, owner, [group], size, month, day, time or year, name
    const auto f = Fields(line, 8);
    if (f.size() < 8) return std::nullopt;
    auto text = [&](size_t i) { return line.mid(f[i].start, f[i].end - f[i].start); };

    const QStringView permissions = text(0);
    if (permissions.size() < 10) return std::nullopt;
    const QChar kind = permissions[0];
    if (!(kind == QLatin1Char('-') || kind.isLetter())) return std::nullopt;
    if (!AllDigits(text(1))) return std::nullopt;

    // The month sits after the size: fourth field without a group, fifth with one.
    size_t month = 0;
    int monthNo = 0;
    for (size_t m : {size_t(5), size_t(4)}) {
        if (m + 2 >= f.size()) continue;
        const int number = MonthOf(text(m));
        if (number && AllDigits(text(m - 1)) && AllDigits(text(m + 1))) {
            month = m;
            monthNo = number;
            break;
        }
    }
    if (month == 0) return std::nullopt;
    // With the group absent there are only seven fields before the name,
    // which starts after the time or year field.
    const size_t last = month + 2;  // time or year
    if (f.size() <= last) return std::nullopt;
    const qsizetype nameStart = f[last].end + 1;  // after the one blank
    if (nameStart > line.size()) return std::nullopt;

    Entry e;
    e.permissions = memory.Permissions(permissions);
    bool ok = false;
    e.links = text(1).toInt(&ok);
    if (!ok) e.links = 0;
    e.owner = memory.Owner(text(2));
    if (month == 5) e.group = memory.Group(text(3));
    e.size = text(month - 1).toLongLong(&ok);
    if (!ok) return std::nullopt;  // beyond 64 bits

    const int day = text(month + 1).toInt();
    const QStringView timeOrYear = text(last);
    if (auto t = ClockTime(timeOrYear)) {
        e.date = DateWithoutYear(monthNo, day, *t, today, memory);
    } else if (timeOrYear.size() == 4 && AllDigits(timeOrYear)) {
        const QDate d(timeOrYear.toInt(), monthNo, day);
        if (d.isValid()) e.date = memory.At(d, QTime(0, 0));
    } else {
        return std::nullopt;
    }

    e.name = line.mid(nameStart).toString();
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

std::optional<Entry> ParseDos(QStringView line, LineMemory& memory) {
    static const QRegularExpression dos(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4}) +(\\d{1,2}):(\\d{2})([AaPp][Mm]) +(<DIR>|\\d+) +"));
    const auto m = dos.match(line);
    if (!m.hasMatch()) return std::nullopt;
    Entry e;
    int year = m.capturedView(3).toInt();
    if (m.capturedView(3).size() == 2) year += year < 70 ? 2000 : 1900;
    int hour = m.capturedView(4).toInt() % 12;
    if (m.capturedView(6).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0) hour += 12;
    const QDate d(year, m.capturedView(1).toInt(), m.capturedView(2).toInt());
    const QTime t(hour, m.capturedView(5).toInt());
    if (d.isValid() && t.isValid()) e.date = memory.At(d, t);
    if (m.capturedView(7) == QLatin1String("<DIR>")) {
        e.fileType = 2;
    } else {
        bool ok = false;
        e.size = m.capturedView(7).toLongLong(&ok);
        if (!ok) return std::nullopt;
    }
    e.name = line.mid(m.capturedEnd(0)).toString();
    return e;
}

std::optional<Entry> ReadLine(QStringView line, const QDate& today, LineMemory& memory) {
    if (line.size() > MaxLineLength) return std::nullopt;
    std::optional<Entry> e = ParseUnix(line, today, memory);
    if (!e) e = ParseDos(line, memory);
    if (!e || !UsableName(e->name)) return std::nullopt;
    return e;
}

}  // namespace

int MonthNumber(const QString& abbreviation) { return MonthOf(abbreviation); }

std::optional<Entry> ParseLine(const QString& line, const QDate& today) {
    LineMemory memory;
    return ReadLine(line, today, memory);
}

std::vector<Entry> Parse(const QString& listing, const QDate& today) {
    static const QRegularExpression total(QStringLiteral("^total +\\d+ *$"));
    std::vector<Entry> out;
    LineMemory memory;
    const QStringView all(listing);
    const qsizetype lineCount = all.count(QLatin1Char('\n')) + 1;
    out.reserve(static_cast<size_t>(lineCount));
    QSet<QString> seen;
    seen.reserve(lineCount);
    for (qsizetype from = 0; from <= all.size();) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = all.size();
        QStringView view = all.mid(from, end - from);
        from = end + 1;
        if (view.endsWith(QLatin1Char('\r'))) view.chop(1);
        if (view.isEmpty()) continue;
        if (view.startsWith(QLatin1String("total ")) && total.match(view).hasMatch()) continue;
        auto e = ReadLine(view, today, memory);
        if (!e) continue;
        const qsizetype known = seen.size();
        seen.insert(e->name);
        if (seen.size() == known) continue;  // a name met before
        out.push_back(std::move(*e));
    }
    return out;
}

}  // namespace FtpListing
