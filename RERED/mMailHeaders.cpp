/*
 * Reads a stored header file with a single open and takes the values a message list shows from
 * such a text. EMailHeaderFileLoadAt fills a HeaderFile; EMailHeaderValuesGet finds the fields at
 * line starts and passes the subject and addresses through EMailHeaderTextShown, which decodes and
 * shortens them. A file that cannot be opened or read comes back with Opened false and no text.
 */
#include "mMailHeaders.h"

#include "FileSystemAccess.h"
#include "MimeHeaderText.h"
#include "MimeMessage.h"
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

// The value of a field whose name ends at start.
QString valueAt(const QString& text, qsizetype start, bool skipLineEnd) {
    return EMailFieldValueAt(text, start, skipLineEnd);
}

}  // namespace

HeaderValues EMailHeaderValuesGet(const QString& text) {
    enum Field { Subject, Date, From, To, Size, ContentType, FieldCount };
    static const QString kNames[FieldCount] = {QStringLiteral("Subject: "), QStringLiteral("Date: "),
                                               QStringLiteral("From: "),    QStringLiteral("To: "),
                                               QStringLiteral("Size: "),    QStringLiteral("Content-Type: ")};
    // Position just after each field's name, or -1 while it is not found. The first line with a
    // name wins; later ones are ignored.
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

    // A missing field gives one blank, while a field that is present but empty gives an empty
    // text.
    const auto field = [&](Field f) { return found[f] < 0 ? QStringLiteral(" ") : valueAt(text, found[f], true); };
    HeaderValues values;
    values.Subject = EMailHeaderTextShown(field(Subject));
    values.Date = field(Date);
    values.From = EMailHeaderTextShown(field(From));
    // The address is taken before decoding, so a "<" that appears only in a decoded name is not
    // mistaken for its start.
    values.To = EMailHeaderTextShown(EMailAddressExtract(field(To)));
    values.Size = found[Size] < 0 ? 0 : static_cast<qint64>(Vb::Val(valueAt(text, found[Size], false)));
    // "multipart/mixed" counts as having attachments, "text/plain" does not, and neither does a
    // missing Content-Type.
    values.HasAttachments =
        found[ContentType] >= 0 && !valueAt(text, found[ContentType], false).contains(QLatin1String("text/pl"));
    return values;
}

QString EMailHeaderTextShown(const QString& value) {
    // Decoding reads a bounded share of a huge value: what is shown of it
    // never needs more.
    const QString decoded = MimeHeaderText::DecodeText(value.size() > 4 * kShownHeaderChars ? value.left(4 * kShownHeaderChars) : value);
    if (decoded.size() <= kShownHeaderChars) return decoded;
    qsizetype cut = kShownHeaderChars;
    // The first character left out is the second half of a pair, so its first half goes too: the
    // cut moves from 4000 to 3999.
    if (decoded.at(cut).isLowSurrogate()) --cut;
    return decoded.left(cut) + QChar(0x2026);
}

HeaderFile EMailHeaderFileLoad(const QString& path) { return EMailHeaderFileLoadAt(AT_FDCWD, path); }

HeaderFile EMailHeaderFileLoadAt(int folderFd, QStringView path) {
    HeaderFile file;
    const int fd = ::openat(folderFd, NativeFileName(path).get(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return file;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return file;
    }
    QByteArray bytes;
    bool ok = true;
    // A folder opens as well but is not read: it ends with Opened true, an empty Text and Loads
    // false.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            // A read error discards the whole file, so a partial text is not passed off as
            // complete.
            if (got < 0) {
                ok = false;
                break;
            }
            // The file became shorter after fstat; the truncate below drops the bytes that were
            // not filled.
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

}  // namespace mMail
