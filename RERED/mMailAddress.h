#pragma once

// Recipients and links: the bare address of a recipient, recipient lists with
// "; " between entries, the addresses of a reply or a forward, the contacts
// picker, and blue underlined links in a message body.
//
// A recipient list is one text whose entries are separated by "; "; an entry
// is a bare address or a display text with the address in "<" and ">".

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class RichTextBox;

namespace mMail {

// ---- Services of the windows these procedures work with --------------------

// What the address procedures use of a message window.
class MessageWindowAddresses {
public:
    virtual ~MessageWindowAddresses() = default;
    virtual void SetNew(bool value) = 0;     // bNew
    virtual void SetEdited(bool value) = 0;  // bEdited
    virtual QString ToText() const = 0;      // txtTo
    virtual void SetToText(const QString& text) = 0;
    virtual QString CcText() const = 0;  // txtCC
    virtual void SetCcText(const QString& text) = 0;
    virtual void SetFromText(const QString& text) = 0;  // lblFrom
};

// One contact chosen in the picker: the name shown for it and the addresses
// its address field holds, in the field's order.
struct PickedContact {
    QString name;
    QStringList addresses;
};

// The contacts picker window.
class ContactsPicker {
public:
    virtual ~ContactsPicker() = default;
    // Fills the picker's lists and shows it modally; returns when it is closed.
    virtual void mShow(const QString& pOptionalItems, const QString& pSelectedItems) = 0;
    // True when the user closed the picker with OK.
    virtual bool bConfirm() const = 0;
    // After OK: the chosen names separated by ";", their addresses by "; ".
    virtual QString sOutputNames() const = 0;
    virtual QString sOutputAddresses() const = 0;
    // After OK: each chosen contact with its addresses, in the right list's order.
    virtual QList<PickedContact> sOutputContacts() const = 0;
};

// Makes the picker's process-wide instance when none exists. The picker
// window registers itself here; tests put a double in its place. An empty
// factory (the default) leaves the program without a picker.
void ContactsPickerFactorySet(std::function<std::unique_ptr<ContactsPicker>()> factory);
// The process-wide instance, or null when there is none (it is not created).
ContactsPicker* ContactsPickerInstance();

// ---- Procedures -----------------------------------------------------------------

// The text between the first "<" and the first ">" when ">" comes after "<";
// otherwise the whole text.
QString EMailAddressExtract(const QString& recipient);

// The list with "; " as its only separator (", " and "," become "; ", a ";"
// without its blank gets one). Blanks around entries stay. pLimit: pass -1;
// it receives the length of the list as passed. A positive limit stops each
// replacement pass at that many characters.
QString EMailAddressListNormalize(const QString& list, qsizetype& pLimit);

// Turns the addresses a message window shows for a stored message into those
// of a reply ("REPLY"), a reply to all ("REPLY_ALL") or a forward ("FORWARD").
// pUnused is accepted and ignored. The From box always receives the current
// account's address; bNew and bEdited become True. The three address texts
// are copies: the window may pass its own boxes' texts.
void EMailReplyAddressesSet(MessageWindowAddresses& window, const QString& pReplyMode, const QString& pUnused,
                            QString pFrom, QString pTo, QString pCc);

// Shows the contacts picker. True when the user confirmed a choice: the names
// and addresses then receive the picker's texts, pContacts (when given) each
// chosen contact with its addresses, and the picker is released. Otherwise
// (Cancel, or no picker) all are left as they were.
bool ContactsPick(QString& pNames, QString& pAddresses, QList<PickedContact>* pContacts = nullptr);

// ---- Entries and addresses ---------------------------------------------------

// True for the characters that separate the entries of a recipient list
// (where they stand outside quotes and angle brackets): ";", ",", CR and LF.
bool RecipientSeparator(QChar c);

// Where the recipient entry that starts at from ends: the first ";", ",", CR
// or LF at or after from that stands outside double quotes and angle
// brackets, or the end of the text. So "Lee, Ann" <ann@x.org> is one entry.
qsizetype RecipientEntryEnd(const QString& list, qsizetype from);

// The entries of a recipient list, each trimmed of every kind of blank;
// entries that are blank go.
QStringList RecipientEntries(const QString& list);

// The text less the blanks of every kind (no-break and ideographic spaces,
// tabs, line ends) at both ends.
QString BlanksTrimmed(const QString& text);

// The address an entry yields: the text between "<" and ">" (the whole entry
// without them), trimmed of every kind of blank, when it reads
// something@something with no blank, control or format character inside,
// nor any other character that shows as nothing (see UnseenInAddress);
// empty otherwise.
QString RecipientAddress(const QString& entry);

// True when the character at index i of text has no place in an address and
// would not show as itself: control characters (tabs and line ends among
// them), format characters (the zero-width space, joiners and word joiner,
// the byte-order mark, the soft hyphen, the marks that turn the direction of
// text, tags), line and paragraph separators, a lone half of a surrogate
// pair, and the other characters Unicode draws as nothing (the Hangul
// fillers, variation selectors, the combining grapheme joiner). Blanks that
// show (the space, no-break and ideographic spaces) are not among them; an
// address refuses them too.
bool UnseenInAddress(const QString& text, qsizetype i);

// An entry as a message names it: each character UnseenInAddress finds
// becomes U+FFFD, so the user sees where it stands.
QString RecipientShown(const QString& entry);

// The addresses a contact's address field holds, in its order: each entry of
// the field that yields an address (see RecipientAddress).
QStringList ContactAddresses(const QString& field);

// Where the links of a body text stand: 0-based start and length of each, in
// the order LinksPaint colours them.
struct LinkSpan {
    int start;
    int length;
};
QList<LinkSpan> LinkSpans(const QString& text);

// Colours the web, FTP and e-mail addresses of the box's text blue and
// underlines them; then puts the caret at the start. A body without any
// link is left as it is, caret included. A failure is logged.
void LinksPaint(RichTextBox& box);

}  // namespace mMail
