#include "fMessage.h"

#include <algorithm>

namespace {

// An entry may end at `at`: only blanks stand between it and a separator or
// the end of the text.
bool endsEntry(const QString& text, qsizetype at) {
    while (at < text.size() && text.at(at).isSpace() && !mMail::RecipientSeparator(text.at(at))) ++at;
    return at == text.size() || mMail::RecipientSeparator(text.at(at));
}

// An entry may start at `at`: only blanks stand between it and a separator
// or the start of the text.
bool startsEntry(const QString& text, qsizetype at) {
    while (at > 0 && text.at(at - 1).isSpace() && !mMail::RecipientSeparator(text.at(at - 1))) --at;
    return at == 0 || mMail::RecipientSeparator(text.at(at - 1));
}

}  // namespace

QString RecipientsPick::Picked(const QList<mMail::PickedContact>& contacts) {
    m_contacts.clear();
    QString text;
    for (const mMail::PickedContact& contact : contacts) {
        if (!text.isEmpty()) text += QLatin1Char(';');
        QString shown = contact.name;
        if (mMail::BlanksTrimmed(shown).isEmpty()) shown = contact.addresses.join(QStringLiteral("; "));
        m_contacts.append({shown, contact.addresses, text.size()});
        text += shown;
    }
    m_text = text;
    return text;
}

void RecipientsPick::Edited(const QString& text, int cursor) {
    const QString before = m_text;
    m_text = text;
    if (before == text) return;
    // The changed stretch: what the two texts share at the start, up to the
    // caret, and at the end, from the caret on.
    const qsizetype caret = std::clamp<qsizetype>(cursor, 0, text.size());
    qsizetype head = 0;
    const qsizetype headMost = std::min({caret, before.size(), text.size()});
    while (head < headMost && before.at(head) == text.at(head)) ++head;
    qsizetype tail = 0;
    const qsizetype tailMost = std::min({before.size() - head, text.size() - head, text.size() - caret});
    while (tail < tailMost && before.at(before.size() - 1 - tail) == text.at(text.size() - 1 - tail)) ++tail;
    const qsizetype removedEnd = before.size() - tail;
    const qsizetype shift = text.size() - before.size();
    for (Contact& contact : m_contacts) {
        if (contact.start < 0) continue;
        const qsizetype end = contact.start + contact.shown.size();
        if (end <= head) continue;
        if (contact.start >= removedEnd) contact.start += shift;
        else contact.start = -1;
    }
}

QList<RecipientsPick::Entry> RecipientsPick::Entries(const QString& text) const {
    // The names standing where the pick put them, untouched and set off as
    // entries of their own, in the order of the text.
    QList<const Contact*> standing;
    QList<const Contact*> moved;  // edited away, or typed again elsewhere
    for (const Contact& contact : m_contacts) {
        const qsizetype end = contact.start + contact.shown.size();
        if (contact.start >= 0 && end <= text.size() &&
            QStringView(text).mid(contact.start, contact.shown.size()) == contact.shown &&
            startsEntry(text, contact.start) && endsEntry(text, end))
            standing << &contact;
        else
            moved << &contact;
    }
    std::sort(standing.begin(), standing.end(), [](const Contact* a, const Contact* b) { return a->start < b->start; });

    QList<Entry> out;
    const auto picked = [&](const Contact& contact) {
        out.append({contact.shown, contact.addresses.join(QStringLiteral("; ")), !contact.addresses.isEmpty()});
    };
    qsizetype next = 0;  // the next standing name
    for (qsizetype at = 0; at < text.size();) {
        while (next < standing.size() && standing.at(next)->start < at) moved << standing.at(next++);
        const qsizetype stop = next < standing.size() ? standing.at(next)->start : text.size();
        if (at == stop && next < standing.size()) {
            picked(*standing.at(next));
            at += standing.at(next)->shown.size();
            ++next;
            continue;
        }
        if (mMail::RecipientSeparator(text.at(at)) || text.at(at).isSpace()) {
            ++at;
            continue;
        }
        // A name of the pick typed here again: the longest that fits, of
        // equal names the first picked.
        qsizetype best = -1;
        for (qsizetype i = 0; i < moved.size(); ++i) {
            const QString& shown = moved.at(i)->shown;
            if (shown.isEmpty() || at + shown.size() > stop || QStringView(text).mid(at, shown.size()) != shown ||
                !endsEntry(text, at + shown.size()))
                continue;
            if (best < 0 || shown.size() > moved.at(best)->shown.size()) best = i;
        }
        if (best >= 0) {
            picked(*moved.at(best));
            at += moved.at(best)->shown.size();
            moved.removeAt(best);
            continue;
        }
        const qsizetype end = std::min(mMail::RecipientEntryEnd(text, at), stop);
        const QString typed = mMail::BlanksTrimmed(text.mid(at, end - at));
        if (!typed.isEmpty()) out.append({typed, typed, !mMail::RecipientAddress(typed).isEmpty()});
        at = end;
    }
    return out;
}
