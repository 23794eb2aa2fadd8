#include "mMailHeaders.h"

#include "MimeMessage.h"
#include "Runtime.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "mMailAddress.h"
#include "mMailDates.h"
#include "mMailStore.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mMail {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The value of a field whose name ends at start: up to the next CR LF (or the
// end), trimmed of blanks; a CR LF right at the start is skipped when asked.
QString valueAt(const QString& text, qsizetype start, bool skipLineEnd) {
    if (skipLineEnd && QStringView(text).mid(start, 2) == kCrLf) start += 2;
    const qsizetype end = text.indexOf(kCrLf, start);
    return Vb::Trim(end < 0 ? text.mid(start) : text.mid(start, end - start));
}

// The usual Date header, "[Ddd, ]d Mon yyyy HH:mm[:ss][ +hhmm| -hhmm| Zone]"
// and nothing else, read directly; an invalid QDateTime for any other text
// (which the store's reader then reads as it does every date).
QDateTime headerDateRead(QStringView t) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    qsizetype at = 0;
    const auto isDigit = [&](qsizetype i) { return i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); };
    const auto isUpper = [&](qsizetype i) { return i < t.size() && t[i] >= QLatin1Char('A') && t[i] <= QLatin1Char('Z'); };
    const auto isLower = [&](qsizetype i) { return i < t.size() && t[i] >= QLatin1Char('a') && t[i] <= QLatin1Char('z'); };
    const auto number = [&](int minDigits, int maxDigits, int& value) {
        int digits = 0;
        value = 0;
        while (digits < maxDigits && isDigit(at)) {
            value = value * 10 + (t[at++].unicode() - '0');
            ++digits;
        }
        return digits >= minDigits;
    };
    const auto expect = [&](char c) {
        if (at >= t.size() || t[at] != QLatin1Char(c)) return false;
        ++at;
        return true;
    };
    if (isUpper(0) && isLower(1) && isLower(2) && t.mid(3, 2) == QLatin1String(", ")) at = 5;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!number(1, 2, day) || !expect(' ')) return QDateTime();
    for (int m = 0; m < 12 && month == 0; ++m)
        if (t.mid(at, 3) == QLatin1String(kMonths[m])) month = m + 1;
    if (month == 0) return QDateTime();
    at += 3;
    if (!(expect(' ') && number(4, 4, year) && !isDigit(at) && expect(' ') && number(1, 2, hour) && !isDigit(at) &&
          expect(':') && number(1, 2, minute) && !isDigit(at)))
        return QDateTime();
    if (at < t.size() && t[at] == QLatin1Char(':') && !(expect(':') && number(1, 2, second) && !isDigit(at)))
        return QDateTime();
    if (at < t.size()) {
        // One zone after a blank: a numeric offset, or a word of capitals.
        if (!expect(' ')) return QDateTime();
        if (at < t.size() && (t[at] == QLatin1Char('+') || t[at] == QLatin1Char('-'))) {
            ++at;
            int zone = 0;
            if (!number(4, 4, zone)) return QDateTime();
        } else {
            const qsizetype start = at;
            while (isUpper(at)) ++at;
            if (at == start) return QDateTime();
        }
        if (at != t.size()) return QDateTime();
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time);
}

}  // namespace

HeaderValues EMailHeaderValuesGet(const QString& text) {
    enum Field { Subject, Date, From, To, Size, ContentType, FieldCount };
    static const QString kNames[FieldCount] = {QStringLiteral("Subject: "), QStringLiteral("Date: "),
                                               QStringLiteral("From: "),    QStringLiteral("To: "),
                                               QStringLiteral("Size: "),    QStringLiteral("Content-Type: ")};
    qsizetype found[FieldCount];
    std::fill(std::begin(found), std::end(found), qsizetype(-1));
    int missing = FieldCount;

    // Lines start after the 4-byte prefix (when there is one) and after every LF.
    const qsizetype from = (text.size() >= 4 && text.at(0) == QChar(8) && text.at(1) == QChar(0)) ? 4 : 0;
    const QStringView all(text);
    for (qsizetype line = from; line >= 0 && line <= text.size() && missing > 0;) {
        const QStringView rest = all.mid(line);
        for (int f = 0; f < FieldCount; ++f)
            if (found[f] < 0 && rest.startsWith(kNames[f])) {
                found[f] = line + kNames[f].size();
                --missing;
            }
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), line);
        line = lf < 0 ? -1 : lf + 1;
    }

    const auto field = [&](Field f) { return found[f] < 0 ? QStringLiteral(" ") : valueAt(text, found[f], true); };
    HeaderValues values;
    values.Subject = field(Subject);
    values.Date = field(Date);
    values.From = field(From);
    values.To = EMailAddressExtract(field(To));
    values.Size = found[Size] < 0 ? 0 : static_cast<qint64>(Vb::Val(valueAt(text, found[Size], false)));
    values.HasAttachments =
        found[ContentType] >= 0 && !valueAt(text, found[ContentType], false).contains(QLatin1String("text/pl"));
    return values;
}

HeaderFile EMailHeaderFileLoad(const QString& path) {
    HeaderFile file;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return file;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return file;
    }
    QByteArray bytes;
    bool ok = true;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) break;
            done += got;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    if (!ok) return file;
    file.Opened = true;
    file.OnServer = (st.st_mode & S_IWUSR) == 0;
    file.Loads = S_ISREG(st.st_mode) && MimeMessage::Loads(bytes);
    file.Text = QString::fromLatin1(bytes);
    return file;
}

QString EMailDateNormalizeChecked(const QString& pDateText, bool& ok) {
    QDateTime when = headerDateRead(pDateText);
    if (!when.isValid()) when = EMailDateRead(UtilsMdl::MonthNameToNumber(EMailDateNormalize(pDateText, false)));
    ok = when.isValid();
    if (!ok) return pDateText;
    return FormatDate(when, QStringLiteral("ddd, dd/MM/yyyy HH:mm")) + FormatDate(when, QStringLiteral(":ss"));
}

}  // namespace mMail
