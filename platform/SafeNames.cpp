/*
 * Judges names character by character and turns them into a form that can be shown or used as one
 * path component. IsHiddenCharacter is the shared test: ShownName and SafeFileName both pass it to
 * replaced() and differ in the mark they put in and in what they do afterwards. IsSafeFileName
 * runs SafeFileName and accepts a name only when it comes back unchanged. SafeJoin refuses a name
 * that fails this instead of repairing it, then checks the joined path with IsDirectlyInside.
 */
#include "SafeNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace SafeNames {

namespace {

constexpr qsizetype kMaxNameBytes = 255;

// The code point the character at index i belongs to (both halves of a
// surrogate pair give the pair's); a lone half is itself.
char32_t codePointAt(const QString& s, qsizetype i) {
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    if (c.isLowSurrogate() && i > 0 && s.at(i - 1).isHighSurrogate()) return QChar::surrogateToUcs4(s.at(i - 1), c);
    return c.unicode();
}

// What a joiner may stand between: letters, marks (Indic vowel signs and
// viramas, variation selectors) and symbols (emoji and their modifiers).
bool joinable(char32_t u) {
    switch (QChar::category(u)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Symbol_Other:
    case QChar::Symbol_Modifier:
        return true;
    default:
        return false;
    }
}

// Replaces every character of name for which replace(i) holds with mark,
// a surrogate pair by one mark.
template <class Replace>
QString replaced(const QString& name, QChar mark, Replace replace) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool pair = name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        // Asked once per pair, at the index of its high half; a lone half is asked about by
        // itself.
        if (replace(i)) {
            out += mark;
        } else {
            out += name.at(i);
            if (pair) out += name.at(i + 1);
        }
        if (pair) ++i;
    }
    return out;
}

bool blank(const QString& s) {
    // An empty text counts as blank too, because all_of holds for an empty range.
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); });
}

qsizetype encodedSize(const QString& s) { return QFile::encodeName(s).size(); }

// Cuts the name to the byte limit of one file name, keeping a short extension.
QString shortened(const QString& name) {
    if (encodedSize(name) <= kMaxNameBytes) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 starts no extension, so ".profile" is all stem. The extension may have 16
    // characters with its dot; a longer tail is cut like the rest of the name.
    QString ext = (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - ext.size());
    // The limit is in encoded bytes while the cut goes by characters, so the size is measured
    // again after each step. With 300 letters "a" and ".pdf", the 304 bytes shrink until the stem
    // has 251 letters.
    while (!stem.isEmpty() && encodedSize(stem + ext) > kMaxNameBytes) {
        stem.chop(1);
        // When the low half of a surrogate pair was cut, its high half goes as well, so no lone
        // half stays in the name.
        if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    }
    return stem + ext;
}

QString cleanFolder(const QString& folder) {
    const QFileInfo fi(folder);
    const QString canonical = fi.canonicalFilePath();
    // The canonical path is empty for a folder that does not exist; the absolute path, cleaned as
    // text only, then stands in for it.
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

}  // namespace

bool IsHiddenCharacter(const QString& name, qsizetype i) {
    if (i < 0 || i >= name.size()) return false;
    const char32_t u = codePointAt(name, i);
    switch (QChar::category(u)) {
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Other_Format:
        break;
    default:
        return false;
    }
    // Format characters other than the two joiners count as hidden wherever they stand.
    if (u != 0x200C && u != 0x200D) return true;
    // A joiner between two characters that join.
    const qsizetype before = i - 1, after = i + 1;
    // A joiner at either end of the name has nothing to join and is hidden. The index before it
    // may be the low half of an emoji, which codePointAt resolves to the whole pair.
    return before < 0 || after >= name.size() || !joinable(codePointAt(name, before)) ||
           !joinable(codePointAt(name, after));
}

QString ShownName(const QString& name) {
    const QString out = replaced(name, QChar(QChar::ReplacementCharacter), [&](qsizetype i) {
        return IsHiddenCharacter(name, i);
    });
    return blank(out) ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

QString SafeFileName(const QString& name, const QString& alsoReplace) {
    QString out = replaced(name, QChar(u'_'), [&](qsizetype i) {
        const QChar c = name.at(i);
        return IsHiddenCharacter(name, i) || c == QLatin1Char('/') || c == QLatin1Char('\\') || alsoReplace.contains(c);
    });
    // Tested after the replacement: a lone tab has become "_" by now and is kept, while spaces
    // alone give an empty text.
    if (blank(out)) return QString();
    if (out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("_");
    return shortened(out);
}

QString FallbackName() { return QStringLiteral("Unnamed"); }

bool IsSafeFileName(const QString& name, const QString& alsoReplace) {
    // The empty name needs its own test, since SafeFileName also returns it unchanged.
    return !name.isEmpty() && SafeFileName(name, alsoReplace) == name;
}

bool IsDirectlyInside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty()) return false;
    // ".." is resolved as text before the path is split: "/a/b/../c" becomes "/a/c" with the
    // parent "/a". Only the parent is then canonicalized, so a link at the last component is not
    // followed.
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
