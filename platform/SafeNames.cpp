#include "SafeNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace SafeNames {

namespace {

constexpr qsizetype kMaxNameBytes = 255;

bool forbidden(QChar c, const QString& alsoReplace) {
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
           alsoReplace.contains(c);
}

// Marks that turn the direction of the text around them: a name holding them
// can show another extension than it has ("txt.exe" shown as "exe.txt").
bool directionControl(char16_t u) {
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F;
}

qsizetype encodedSize(const QString& s) { return QFile::encodeName(s).size(); }

// Cuts the name to the byte limit of one file name, keeping a short extension.
QString shortened(const QString& name) {
    if (encodedSize(name) <= kMaxNameBytes) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString ext = (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - ext.size());
    while (!stem.isEmpty() && encodedSize(stem + ext) > kMaxNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    }
    return stem + ext;
}

QString cleanFolder(const QString& folder) {
    const QFileInfo fi(folder);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

}  // namespace

QString SafeFileName(const QString& name, const QString& alsoReplace) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (directionControl(c.unicode())) continue;
        out += forbidden(c, alsoReplace) ? QChar(u'_') : c;
    }
    if (std::all_of(out.cbegin(), out.cend(), [](QChar c) { return c == QLatin1Char(' '); })) return QString();
    if (out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("_");
    return shortened(out);
}

bool IsSafeFileName(const QString& name, const QString& alsoReplace) {
    return !name.isEmpty() && SafeFileName(name, alsoReplace) == name;
}

bool IsDirectlyInside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty()) return false;
    const QFileInfo fi(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return cleanFolder(fi.absolutePath()) == cleanFolder(folder) && !fi.fileName().isEmpty();
}

QString SafeJoin(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !IsSafeFileName(name)) return QString();
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += name;
    return IsDirectlyInside(folder, path) ? path : QString();
}

}  // namespace SafeNames
