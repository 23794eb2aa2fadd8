/*
 * Stateless text helpers over Qt strings, plus a search through a list control. The text functions
 * each build a new string and leave their argument as it was. The search turns the wanted value
 * and the entries into trimmed text through the Vb functions, so a number and its written form can
 * match.
 */
#include "TextUtils.h"

#include "ListControl.h"
#include "Vb.h"

#include <QStringDecoder>

namespace TextUtils {

QString StringReverse(const QString& text) {
    QString reversed;
    reversed.reserve(text.size());
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        // A character outside the basic plane is two code units: keep their order.
        if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()) {
            reversed += text.at(i - 1);
            reversed += text.at(i);
            --i;
        } else {
            reversed += text.at(i);
        }
    }
    return reversed;
}

QString ServerText(const QByteArray& bytes, bool* utf8) {
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held back for another call, so such bytes take the Latin-1 reading.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    const bool valid = !decoder.hasError();
    if (utf8) *utf8 = valid;
    return valid ? text : QString::fromLatin1(bytes);
}

QString ControlsBlanked(const QString& text, bool keepLineBreaks) {
    QString out = text;
    for (QChar& c : out) {
        if (keepLineBreaks && (c == QLatin1Char('\r') || c == QLatin1Char('\n'))) continue;
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return out;
}

int ListItemFind(ListControl& list, const QVariant& value, bool select, bool searchText) {
    const QString wanted = Vb::CStrNullEmpty(value);
    // Tested before trimming: a value of blanks alone is still searched for, and matches the first
    // blank entry.
    if (wanted.isEmpty()) return list.ListIndex();
    const QString key = Vb::Trim(wanted);
    const int count = list.ListCount();
    for (int i = 0; i < count; ++i) {
        const QString entry = searchText ? list.List(i) : QString::number(list.ItemData(i));
        if (Vb::Trim(entry).compare(key, Qt::CaseInsensitive) != 0) continue;
        if (select) list.SetListIndex(i);
        return i;
    }
    return -1;
}

}  // namespace TextUtils
