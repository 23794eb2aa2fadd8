/*
 * Runs the window in which a mail message is read, written, answered or forwarded. Open copies the
 * request into a new window, shows it and runs Form_Load, which loads the message file through
 * MimeMessage, fills the controls and sets them up for reading or for editing, as bNew, bEdited
 * and sForward decide. The load and the recipient pick each run under a Work counted in m_work: an
 * Escape meanwhile only sets m_closeAsked, and the end of the last Work posts the close. These
 * steps let events run, which can destroy the window, so they hold a QPointer to it and test it
 * before going on. Change signals of the controls raise bChanged, whether the user or the code
 * made the change.
 */
#include "fMessage.h"

#include "CommonDialog.h"
#include "ControlProps.h"
#include "ListView.h"
#include "MessageWindowFactory.h"
#include "MessageWindowHost.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "cButton.h"
#include "cMail.h"
#include "cToolBar.h"
#include "mMail.h"
#include "mMailDates.h"
#include "mMailHeaders.h"
#include "mMailStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QSet>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Returns the widget with its own type, so createControls can build, name and store a control in
// one expression.
template <class T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Plain text is forced because a QLabel otherwise guesses the format: lblSendDate shows text taken
// from a message, and markup in it must appear as typed.
QLabel* newLabel(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    Twips::Move(label, left, top, width, height);
    return label;
}

// A read-only text box in the button-face colour, used as a label.
QLineEdit* newTextLabel(QWidget* parent, int left, int top, int width, int height) {
    QLineEdit* box = Twips::NewTextBox(parent, QString(), left, top, width, height);
    box->setReadOnly(true);
    box->setFrame(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

// The body's stored text and its link colours go in as bulk changes with the
// document's page size cleared: Qt then lays nothing out while they are made,
// and once the size is back it lays the text out once, the visible part
// first and the rest in steps while the window runs. The changes keep no undo
// steps: an undo right after the load never takes the loaded text away.
class BodyLayoutPause {
public:
    // The page size and undo state are read before the body changes either, so the destructor can
    // put back what was there. Switching undo off also drops the undo steps the document already
    // had.
    explicit BodyLayoutPause(RichTextBox& box)
        : m_document(box.editor()->document()), m_size(m_document->pageSize()),
          m_undo(m_document->isUndoRedoEnabled()) {
        m_document->setUndoRedoEnabled(false);
        m_document->setPageSize(QSizeF(0, 0));
    }
    ~BodyLayoutPause() {
        m_document->setPageSize(m_size);
        m_document->setUndoRedoEnabled(m_undo);
    }
    // A copy would restore the document a second time, possibly in the middle of another pause.
    BodyLayoutPause(const BodyLayoutPause&) = delete;
    BodyLayoutPause& operator=(const BodyLayoutPause&) = delete;

private:
    // Must stay the first member: m_size and m_undo are initialised by reading through it, and
    // members are initialised in the order they are declared.
    QTextDocument* m_document;
    QSizeF m_size;
    bool m_undo;
};

// Lets code that knows only MessageWindowFactory open this window. The pointer Open returns is
// dropped here, so such callers get no handle on the window.
class Factory final : public MessageWindowFactory {
public:
    void Open(const MessageWindowRequest& request) override { fMessage::Open(request); }
};

}  // namespace

// ---- Work that lets window messages run ----------------------------------------

fMessage::Work::Work(fMessage& window) : m_window(window), m_scope(window.m_busy) { ++m_window.m_work; }

// Works may nest, and only the one that brings m_work to 0 acts: with two open, the inner one goes
// from 2 to 1 and posts nothing. The close is posted rather than called because m_scope is
// released only after this body, and the code that holds the Work is still returning.
fMessage::Work::~Work() {
        if (--m_window.m_work == 0 && m_window.m_closeAsked && !m_window.bClosing) {
            QPointer<fMessage> self(&m_window);
            QTimer::singleShot(0, &m_window, [self] {
                if (self) self->closeWhenIdle();
            });
        }
}

// ---- Creation ---------------------------------------------------------------------------

fMessage::fMessage() : QWidget(nullptr) {
    setObjectName(QStringLiteral("fMessage"));
    createControls();
    // Key preview: the window sees every key before its controls.
    qApp->installEventFilter(this);
}

// Defined here, where CommonDialog is a complete type, because destroying cmnDlg needs its full
// definition.
fMessage::~fMessage() = default;

// The request's fields are stored before Form_Load, which reads them. ToText goes in after the
// load, so that filling the controls cannot overwrite it; its change signal then marks the message
// as changed. The result is null when the window was destroyed during the load.
fMessage* fMessage::Open(const MessageWindowRequest& request) {
    auto* window = new fMessage;
    window->bNew = request.bNew;
    window->bEdited = request.bEdited;
    window->sForward = request.sForward;
    window->sMessageFileName = request.sMessageFileName;
    QPointer<fMessage> self(window);
    window->show();
    window->Form_Load();
    if (self && !request.ToText.isEmpty()) self->txtTo->setText(request.ToText);
    return self.data();
}

void fMessage::RegisterFactory() { MessageWindowFactorySet(std::make_unique<Factory>()); }

// Positions and sizes are in twips, 1440 to the inch. To and Cc each get both an edit box and a
// read-only label here; Form_Load later hides the one that is not needed. The signals are
// connected last, so giving the controls their first texts does not count as a change.
void fMessage::createControls() {
    resize(TwipsToPixels(9210), TwipsToPixels(7125));
    TrovToolBarMessage = named(new TrovToolBar(this), "TrovToolBarMessage");
    Twips::Move(TrovToolBarMessage, 0, 0, 9210, 60);
    lblFromCaption = named(newLabel(this, QStringLiteral("From:"), 150, 630, 750, 225), "lblFromCaption");
    lblFrom = named(newTextLabel(this, 0, 240, 6015, 250), "lblFrom");
    lblSendDateCaption = named(newLabel(this, QStringLiteral("Sent:"), 6600, 315, 520, 225), "lblSendDateCaption");
    lblSendDate = named(newLabel(this, QString(), 7080, 525, 1965, 225), "lblSendDate");
    btnToCaption = named(Twips::NewButton(this, QStringLiteral("To ..."), 100, 900, 800, 300), "btnToCaption");
    txtTo = named(Twips::NewTextBox(this, QString(), 960, 900, 8175, 300), "txtTo");
    lblToCaption = named(newLabel(this, QStringLiteral("To:"), 130, 795, 750, 270), "lblToCaption");
    lblTo = named(newTextLabel(this, 360, 0, 6015, 300), "lblTo");
    btnCCCaption = named(Twips::NewButton(this, QStringLiteral("Cc ..."), 100, 1215, 800, 300), "btnCCCaption");
    txtCC = named(Twips::NewTextBox(this, QString(), 960, 1215, 8175, 300), "txtCC");
    lblCCCaption = named(newLabel(this, QStringLiteral("Cc:"), 150, 1170, 750, 270), "lblCCCaption");
    lblCC = named(newTextLabel(this, 0, 480, 6015, 300), "lblCC");
    lblSubjectCaption = named(newLabel(this, QStringLiteral("Subject:"), 100, 1605, 750, 270), "lblSubjectCaption");
    txtSubject = named(Twips::NewTextBox(this, QString(), 960, 1530, 8175, 300), "txtSubject");
    txtBodyText = named(new RichTextBox(this), "txtBodyText");
    Twips::Move(txtBodyText, 90, 1920, 9045, 3645);
    ListViewAttachments = named(new ListView(this), "ListViewAttachments");
    Twips::Move(ListViewAttachments, 120, 5640, 9015, 1455);
    ListViewAttachments->SetMultiSelect(true);
    ProgressBarMessage = named(new QProgressBar(this), "ProgressBarMessage");
    Twips::Move(ProgressBarMessage, 2640, 240, 2415, 280);
    ProgressBarMessage->setRange(0, 100);
    ProgressBarMessage->setTextVisible(false);
    lblToCaption->hide();
    lblCCCaption->hide();
    ProgressBarMessage->hide();
    // The member has the same name as its class and hides it inside fMessage, so the class needs
    // the leading "::".
    MimeMessage = new ::MimeMessage(this);
    cmnDlg = std::make_unique<CommonDialog>(this);

    for (QLineEdit* box : {txtTo, txtCC, txtSubject}) box->installEventFilter(this);
    ListViewAttachments->Widget()->installEventFilter(this);

    connect(btnToCaption, &QPushButton::clicked, this, [this] {
        WindowEntry(m_busy, QString(), QStringLiteral("btnToCaption_Click"), [&] { RecipientsGet(txtTo); });
    });
    connect(btnCCCaption, &QPushButton::clicked, this, [this] {
        WindowEntry(m_busy, QString(), QStringLiteral("btnCCCaption_Click"), [&] { RecipientsGet(txtCC); });
    });
    // textChanged, unlike textEdited, also fires when the code sets the text. Filling the window
    // therefore raises bChanged too, and Form_Load has to lower it afterwards.
    connect(txtTo, &QLineEdit::textChanged, this, [this] { recipientsChanged(txtTo); });
    connect(txtCC, &QLineEdit::textChanged, this, [this] { recipientsChanged(txtCC); });
    connect(txtSubject, &QLineEdit::textChanged, this, [this] { bChanged = true; });
    connect(txtBodyText, &RichTextBox::Change, this, [this] { bChanged = true; });
    connect(txtBodyText, &RichTextBox::GotFocus, this, [this] { bandEnabledSet(QStringLiteral("MESSAGE_FORMAT"), true); });
    connect(txtBodyText, &RichTextBox::SelChange, this, [this] { PassOver([this] { txtBodyText_SelChange(); }); });
    // Without a current host a click on a link does nothing.
    connect(txtBodyText, &RichTextBox::Click, this, [this] {
        if (MessageWindowHost* host = MessageWindowHost::Current())
            host->BrowserClickLink(txtBodyText->Text(), txtBodyText->SelStart());
    });
    // Values outside 1 to 100 leave the bar as it is, so a reported 0 does not reset it.
    connect(MimeMessage, &::MimeMessage::OnProgress, this, [this](int percent, int, int) {
        if (percent >= 1 && percent <= 100) ProgressBarMessage->setValue(percent);
    });
    connect(TrovToolBarMessage, &TrovToolBar::ButtonClick, this, &fMessage::TrovToolBarMessage_ButtonClick);
    connect(TrovToolBarMessage, &TrovToolBar::ComboClick, this, &fMessage::TrovToolBarMessage_ComboClick);
}

// ---- The address procedures' view of the window -------------------------------

QString fMessage::ToText() const { return txtTo->text(); }
void fMessage::SetToText(const QString& text) { txtTo->setText(text); }
QString fMessage::CcText() const { return txtCC->text(); }
void fMessage::SetCcText(const QString& text) { txtCC->setText(text); }
void fMessage::SetFromText(const QString& text) { lblFrom->setText(text); }

// ---- Opening --------------------------------------------------------------------------------

void fMessage::Form_Load() {
    // Keeps m_work above 0 for the whole load. An Escape handled by one of the pumps below is then
    // only noted, and does not close a half-filled window.
    Work work(*this);
    QPointer<fMessage> self(this);
    SetHourglass();
    MimeMessage->SetAttachmentDir(mMail::AttachmentsFolder);
    MimeMessage->SetOverwrite(true);
    AttachmentsColumnsSet();
    MessageToolBarsLoad();
    // Events handled here may destroy the window, so no member may be touched before the test of
    // self. The same holds after the later pump and after the message box.
    pump();
    if (!self) return;
    FontsComboFill(TrovToolBarMessage->ButtonControl(QStringLiteral("FONTS_COMBO")),
                   TrovToolBarMessage->ButtonControl(QStringLiteral("FONTS_SIZES_COMBO")));
    // Goes by bEdited as the request gave it, before the reply branch below raises it.
    // MessageReplyOpen therefore already passes true, or a reply would open without its send
    // button.
    if (!bEdited) {
        for (const char* key : {"SEND", "ADD_ATTACHMENT"})
            if (QWidget* item = TrovToolBarMessage->ButtonControl(QLatin1String(key))) item->setVisible(false);
    }
    ToolbarWidthFit();
    oCurrentMessage = MimeMessage;
    if (!sForward.isEmpty() || !bNew) {
        QStringList written;
        if (!sMessageFileName.isEmpty() && QFileInfo(sMessageFileName).isFile()) {
            // The list of extracted files is taken before and after the load, and the difference
            // is what this load wrote. With A and B listed before and A, B and C after, written
            // holds only C, and only C is handed to attachmentsPrivateCopies.
            const QStringList listed = FileSystemAccess::ExtractedFiles();
            const QSet<QString> before(listed.cbegin(), listed.cend());
            MimeMessage->Load(sMessageFileName);
            for (const QString& file : FileSystemAccess::ExtractedFiles())
                if (!before.contains(file)) written << file;
        }
        MessageControlsFill();
        // A reply goes without the files of the message it answers; a
        // forward passes them on.
        if (sForward == QLatin1String("REPLY") || sForward == QLatin1String("REPLY_ALL")) {
            // The delete works from the entries of the list, so the list is cleared only after it.
            PassOver([&] { mMail::EMailAttachmentsDelete(*ListViewAttachments); });
            ListViewAttachments->Clear();
        }
        attachmentsPrivateCopies(written);
        // Filling the controls raised the flag through their change signals, although the user has
        // edited nothing yet.
        bChanged = false;
        if (!sForward.isEmpty()) {
            // From here on the window holds a new message, but sMessageFileName still names the
            // message being answered. That is why MessageReplyOpen also looks at m_saved before it
            // takes the file as this window's own.
            bNew = true;
            bEdited = true;
            bChanged = true;
            mMail::EMailReplyAddressesSet(*this, sForward, sMessageFileName, lblFrom->text(), txtTo->text(),
                                          txtCC->text());
            // A message of more recipients than a reading takes: the
            // addresses taken are the first ones, and the user is told.
            if (sForward != QLatin1String("REPLY") && MimeMessage->AddressesCut()) {
                UtilsMdl::MsgBoxShow(QStringLiteral("The message has more than %1 recipients in To or Cc: only the "
                                                    "first %1 of each were taken.")
                                         .arg(::MimeMessage::kMaxAddresses),
                                     64, UtilsMdl::gAppTitle);
                if (!self) return;
            }
        }
    } else {
        // A new message has no file until its first save.
        sMessageFileName.clear();
        bEdited = true;
        lblFrom->setText(mMail::EmailAddress);
    }
    txtBodyText->SetLocked(!bEdited);
    // The pair's box or label that is shown always shows its text.
    for (QLineEdit* shown : {bEdited ? txtTo : lblTo, bEdited ? txtCC : lblCC}) shown->setEchoMode(QLineEdit::Normal);
    if (bEdited) {
        lblSendDate->hide();
        lblSendDateCaption->hide();
        lblTo->hide();
        lblCC->hide();
    } else {
        // createControls left the two captions hidden, so reading has to show them as well as swap
        // the boxes for the labels.
        txtTo->hide();
        txtCC->hide();
        btnToCaption->hide();
        btnCCCaption->hide();
        lblCCCaption->show();
        lblToCaption->show();
        lblTo->show();
        lblCC->show();
        txtSubject->setReadOnly(true);
    }
    // Stays raised through the arranging, the signature and the last pump. The first activation
    // lowers it, or else the end of the load does.
    bSuppress = true;
    txtBodyText->SetBulletIndent(200);
    ControlsArrange();
    SignatureAndQuote();
    // Taken after SignatureAndQuote, because the quote may put "Re: " or "FW: " in front of the
    // subject.
    QString caption = txtSubject->text().isEmpty() ? QStringLiteral("New Message") : txtSubject->text();
    // Qt reads "[*]" in a window title as the place of the modified mark, and a doubled one as the
    // literal text. A subject "Offer [*]" is therefore passed as "Offer [*][*]" and shows as
    // written.
    setWindowTitle(caption.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    // Lowered last, after every step of the load that changes a text, so a window just opened
    // counts as unchanged, a reply or forward included.
    bChanged = false;
    pump();
    if (!self) return;
    SetDefaultPointer();
    m_loaded = true;
    // A window that is never activated (offscreen) still ends the load's
    // suppression once it is shown.
    if (isVisible()) bSuppress = false;
}

// Without a host window the toolbars come from the database beside the program, and the buttons
// get no image list.
void fMessage::MessageToolBarsLoad() {
    MessageWindowHost* host = MessageWindowHost::Current();
    TrovToolBarMessage->DataBaseFileName =
        host ? host->ToolbarDatabasePath() : AppPath() + QStringLiteral("/Toolbars.Mdb");
    TrovToolBarMessage->SetImageList(host ? host->ToolbarImages() : nullptr);
    TrovToolBarMessage->ToolBarsLoad(QString(), QStringLiteral("MESSAGE_GNR;MESSAGE_FORMAT;"));
}

void fMessage::MessageControlsFill() {
    // A date the normaliser cannot read shows as it left it, logged without a box.
    bool dateOk = true;
    lblSendDate->setText(mMail::EMailDateNormalizeChecked(MimeMessage->Date(), dateOk));
    if (!dateOk)
        PassOver([&] {
            UtilsMdl::ErrorLog(QStringLiteral("The message date could not be read: \"") + MimeMessage->Date() +
                                   QLatin1Char('"'),
                               QStringLiteral("fMessage"), QStringLiteral("MessageControlsFill"), std::int16_t(0));
        });
    lblFrom->setText(mMail::EMailAddressExtract(MimeMessage->From()));
    // Of each box and label pair the window shows one: the box when the
    // message is edited (a reply or forward always is), the label when it is
    // read. The other keeps the text for the procedures that read it but
    // lays none of it out (a field of a thousand addresses would be laid out
    // twice).
    const bool edited = bEdited || !sForward.isEmpty();
    // Each entry that is not blank is added with a separator in front, so two entries a and b give
    // "; a; b". After the normalising, mid(2) drops the two characters of the leading separator
    // and leaves "a; b"; this relies on the normalised text still beginning with it. A list with
    // no usable entry empties both controls.
    const auto fill = [edited](const MimeAddressList& list, QLineEdit* box, QLineEdit* label) {
        (edited ? label : box)->setEchoMode(QLineEdit::NoEcho);
        QString text;
        for (const QString& entry : list.Items())
            if (!Vb::Trim(entry).isEmpty()) text += QStringLiteral("; ") + mMail::EMailAddressExtract(entry);
        if (!text.isEmpty()) {
            qsizetype limit = -1;
            text = mMail::EMailAddressListNormalize(text, limit).mid(2);
        }
        box->setText(text);
        label->setText(text);
        // setText leaves the cursor at the end, which would scroll a long list to its last
        // addresses; the label should show the first ones.
        label->setCursorPosition(0);
    };
    fill(MimeMessage->ToList(), txtTo, lblTo);
    fill(MimeMessage->CcList(), txtCC, lblCC);
    txtSubject->setText(MimeMessage->Subject());
    // Lives until the function returns, so it covers both the loading of the body and the painting
    // of the links, and the text is laid out once after both. Anything else that changes the body
    // in bulk belongs below this line.
    const BodyLayoutPause pause(*txtBodyText);
    PassOver([&] { mMail::EMailCompanionFilesLoad(sMessageFileName, *txtBodyText, *ListViewAttachments); });
    bSuppress = true;
    mMail::LinksPaint(*txtBodyText);
    // Goes to false, not back to its earlier value; Form_Load raises the flag again before it
    // arranges the window.
    bSuppress = false;
}

// The signature, and for a reply or forward the quoted header, at the top.
void fMessage::SignatureAndQuote() {
    const bool isNew = sForward.isEmpty() && bNew;
    const int mode = mMail::AutoSignatureMode;
    // Mode 1 signs new messages only, mode 2 replies and forwards only, and mode 3 both; with 0
    // nothing is added. A message opened for reading has bNew false and no sForward, so no mode
    // applies to it.
    const bool applies = (isNew && (mode == 1 || mode == 3)) || (!sForward.isEmpty() && mode >= 2);
    const QString file = AppPath() + QStringLiteral("/AutoSignature.Rtf");
    if (!applies || !QFileInfo(file).isFile()) return;
    // Drops any selection first, because SetSelText replaces the selected text and would take part
    // of the body away.
    txtBodyText->SetSelLength(0);
    txtBodyText->SetSelText(kCrLf + kCrLf);
    txtBodyText->SetSelRTF(mMail::FileLoadBinary(file, 0).toLatin1());
    if (!sForward.isEmpty()) {
        txtBodyText->SetSelText(kCrLf + kCrLf);
        OriginalMessageQuote();
    }
    // Puts the caret back at the start, in the empty lines above the signature, where the user
    // begins to type.
    txtBodyText->SetSelStart(0);
    txtBodyText->SetSelLength(0);
}

void fMessage::OriginalMessageQuote() {
    // Each piece is typed at the caret as plain text; labels bold.
    const auto type = [this](const QString& text, bool bold) {
        // The length comes from the caret before and after the insertion, not from text.size(), so
        // it holds however the control counts a line break. With the caret at 4, typing "Subject:"
        // moves it to 12; 8 characters from 4 are selected and made bold, and the caret returns to
        // 12 for the next piece.
        const int start = txtBodyText->SelStart();
        txtBodyText->SetSelText(text);
        const int end = txtBodyText->SelStart();
        txtBodyText->SetSelStart(start);
        txtBodyText->SetSelLength(end - start);
        txtBodyText->SetSelBold(bold);
        txtBodyText->SetSelStart(end);
        txtBodyText->SetSelLength(0);
    };
    const QStringList& to = MimeMessage->ToList().Items();
    type(QStringLiteral("--- Original Message ---"), true);
    type(kCrLf, false);
    type(QStringLiteral("Sent     :"), true);
    type(QLatin1Char(' ') + MimeMessage->Date() + kCrLf, false);
    type(QStringLiteral("From    :"), true);
    type(QLatin1Char(' ') + MimeMessage->From() + kCrLf, false);
    type(QStringLiteral("To        :"), true);
    // Only the first To recipient is quoted; with an empty list the line keeps its label and stays
    // blank.
    type(QLatin1Char(' ') + (to.isEmpty() ? QString() : to.first()) + kCrLf, false);
    type(QStringLiteral("Subject:"), true);
    type(QLatin1Char(' ') + MimeMessage->Subject() + kCrLf + kCrLf, false);
    // Every mode but FORWARD gets "Re: ", so REPLY and REPLY_ALL are treated alike.
    txtSubject->setText((sForward == QLatin1String("FORWARD") ? QStringLiteral("FW: ") : QStringLiteral("Re: ")) +
                        txtSubject->text());
}

// ---- Replies ----------------------------------------------------------------------------

bool fMessage::MessageReplyOpen(const QString& mode, bool closeThis) {
    // A window that has no file of its own has nothing to answer.
    if (sMessageFileName.isEmpty() || (bNew && !m_saved)) return false;
    QPointer<fMessage> self(this);
    // The reply loads the message from its file and not from this window, so unsaved edits are
    // settled first. A false from SaveChangesAsked stops the reply and leaves this window as it
    // is.
    if (bChanged && bEdited) {
        if (!SaveChangesAsked(false)) return false;
        bChanged = false;
    }
    MessageWindowRequest request;
    request.bNew = true;
    request.bEdited = true;
    request.sForward = mode;
    request.sMessageFileName = sMessageFileName;
    fMessage::Open(request);
    // Open runs the whole load of the other window, events included, and this window may be gone
    // by the time it returns.
    if (self && closeThis) MessageClose(true);
    return true;
}

// ---- Recipients ----------------------------------------------------------------------------

bool fMessage::RecipientsGet(QLineEdit* box) {
    Work work(*this);
    QPointer<fMessage> self(this);
    bool result = false;
    // Both buttons stay off until the pick is over, so a click handled meanwhile cannot start a
    // second one. The early returns need not switch them on again, as the window no longer exists
    // there.
    btnToCaption->setEnabled(false);
    btnCCCaption->setEnabled(false);
    pump();
    if (!self) return false;
    // Created on the first pick and kept for later ones, with this window as its parent.
    if (!oMail) oMail = new cMail(this);
    QString names;
    QString addresses;
    bool picked = oMail->CDORecipientsGet(names, addresses);
    // The contacts are asked only when the first source returned no pick and the window still
    // exists.
    if (!picked && self) picked = mMail::ContactsPick(names, addresses);
    if (!self) return false;
    if (picked) {
        // A pick without names shows the addresses.
        QStringList shown = names.split(QLatin1Char(';'));
        const QStringList chosen = addresses.split(QStringLiteral("; "));
        // Names and addresses are matched by position, and a blank name is replaced by its
        // address. Names "A;;C" with addresses "a; b; c" show as "A;b;C". A name beyond the end of
        // the address list stays as it is.
        for (int i = 0; i < shown.size(); ++i)
            if (Vb::Trim(shown[i]).isEmpty() && i < chosen.size()) shown[i] = chosen[i];
        names = shown.join(QLatin1Char(';'));
        box->setText(names);
        // Must follow setText: that call runs recipientsChanged, which clears the tag and the
        // remembered names when the new text is empty. Set earlier, the addresses would be lost
        // for a pick that shows no text.
        SetControlTag(box, addresses);
        (box == txtTo ? m_pickedTo : m_pickedCc) = names;
        result = true;
    }
    btnToCaption->setEnabled(true);
    btnCCCaption->setEnabled(true);
    return result;
}

// The tag holds the addresses behind the names shown. Emptying the box drops them, so they cannot
// outlive the names; any other edit leaves the tag and the remembered names as they stand.
void fMessage::recipientsChanged(QLineEdit* box) {
    bChanged = true;
    if (box->text().isEmpty()) {
        SetControlTag(box, QString());
        (box == txtTo ? m_pickedTo : m_pickedCc).clear();
    }
}

// ---- Window events -----------------------------------------------------------------------

void fMessage::Form_Activate() {
    // changeEvent tests this flag, so only the first activation gets here and later ones leave
    // bSuppress alone.
    m_activated = true;
    bSuppress = false;
}

void fMessage::headerBoxFocused(QLineEdit* box) {
    // The formatting buttons act on the body only; its GotFocus signal switches them on again.
    bandEnabledSet(QStringLiteral("MESSAGE_FORMAT"), false);
    // A click places the caret after the focus arrives: select once it has.
    QPointer<QLineEdit> target(box);
    QTimer::singleShot(0, box, [target] {
        if (target) target->selectAll();
    });
}

bool fMessage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The filter sits on the application, so it sees the keys of every window, and the test of
        // window() keeps this one from acting on another's. Objects that are not widgets, such as
        // the native window a key reaches first, give null here and are passed on.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                // While work runs the close is only asked for, and the last Work posts it. The key
                // is swallowed in both cases.
                if (m_work > 0) {
                    m_closeAsked = true;
                } else {
                    WindowEntry(m_busy, QString(), QStringLiteral("Form_KeyPress"), [&] { MessageClose(true); });
                }
                return true;
            }
            // Enter walks from To or Cc to the subject and from there to the body. Elsewhere, as
            // in the body itself, it is passed on and keeps its usual effect.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (watched == txtTo || watched == txtCC) {
                    txtSubject->setFocus(Qt::TabFocusReason);
                    return true;
                }
                if (watched == txtSubject) {
                    txtBodyText->setFocus(Qt::TabFocusReason);
                    return true;
                }
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == txtTo || watched == txtCC || watched == txtSubject)
            headerBoxFocused(static_cast<QLineEdit*>(watched));
    } else if (event->type() == QEvent::KeyRelease && watched == static_cast<QObject*>(ListViewAttachments->Widget())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete is handed on as 46, the code the key handler is given for it; other keys keep
        // their Qt code. The event is not swallowed, so the list still gets it.
        ListViewAttachments_KeyUp(key->key() == Qt::Key_Delete ? 46 : key->key(),
                                  MouseCode::Shift(key->modifiers()));
    }
    return QWidget::eventFilter(watched, event);
}

void fMessage::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

void fMessage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activated) Form_Activate();
    // A change to the minimised state is left out, as there is nothing to arrange then; restoring
    // or maximising arranges the controls again.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized)) Form_Resize();
    QWidget::changeEvent(event);
}

// The first resize event arrives with show(), before Form_Load has run, so Form_Resize must cope
// with a window where m_loaded is still unset.
void fMessage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}
