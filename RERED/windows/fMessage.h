#pragma once

// The message window: one mail message, new, opened for reading, opened from
// the Outbox for editing, or a reply, reply to all or forward of a stored
// message. Each opening is a new top-level window shown without waiting; it
// outlives the main window.
//
// The opener sets bNew, bEdited, sForward and sMessageFileName, then calls
// Form_Load (Open() does both and shows the window). The window reaches the
// main window through MessageWindowHost::Current() and does without it.
//
// Its work lets window messages run (the load, the picker, a save, an
// upload). A close asked for meanwhile is carried out once that work has
// ended, never inside it; the window is released by deleteLater only when
// nothing of it runs.
//
//   fMessage.cpp         load, fill, signature and quote, replies, recipients
//   fMessageSave.cpp     saving, sending, closing
//   fMessageRecipients.cpp  what a pick put into a recipient box, through its edits
//   fMessageLayout.cpp   geometry and the attachment list
//   fMessageFormat.cpp   the toolbar's key dispatcher, formatting keys and font combos

#include "WindowGuards.h"
#include "mMailAddress.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class CommonDialog;
class ListView;
class MimeMessage;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTemporaryDir;
class RichTextBox;
class TrovToolBar;
class cButton;
class cMail;
struct MessageWindowRequest;

// What a pick put into a recipient box, kept in step with the box's edits:
// each picked contact's shown name and addresses, and where that name stands
// in the box while it stands there untouched. A save reads the box against
// it: each name still in the box goes to its own addresses (a name typed
// again goes to the addresses of the contact it names), a name taken out
// goes nowhere, and typed text goes as typed.
class RecipientsPick {
public:
    // One entry of the box as a save reads it.
    struct Entry {
        QString shown;          // as the box shows it
        QString sent;           // what the encoder gets: the picked addresses or the typed text
        bool address = false;   // it yields at least one address
    };
    // A new pick; returns the text the box is to show: the names joined by
    // ";" (a contact without a name shows its addresses).
    QString Picked(const QList<mMail::PickedContact>& contacts);
    // The box's text is now text, with the caret at cursor (where an edit
    // ends, which tells which of two equal names it touched).
    void Edited(const QString& text, int cursor);
    // The entries of the box's text, in order; blank ones go.
    QList<Entry> Entries(const QString& text) const;

private:
    struct Contact {
        QString shown;
        QStringList addresses;
        qsizetype start = -1;  // where the name stands in the text; -1 once edited
    };
    QList<Contact> m_contacts;
    QString m_text;  // the box's text as last seen
};

class fMessage : public QWidget, public mMail::MessageWindowAddresses {
    Q_OBJECT

public:
    fMessage();
    ~fMessage() override;

    // Creates a window for the request, loads it and shows it.
    static fMessage* Open(const MessageWindowRequest& request);
    // Registers Open with the main window's message-window factory.
    static void RegisterFactory();

    // ---- Public values, set before the load ----
    cMail* oMail = nullptr;
    bool bNew = false;
    bool bEdited = false;
    QString sForward;  // "", "REPLY", "REPLY_ALL" or "FORWARD"
    ::MimeMessage* oCurrentMessage = nullptr;
    QString sMessageFileName;

    // Opening and filling; the opener calls it once after setting the values.
    void Form_Load();

    // What the address procedures use of the window.
    void SetNew(bool value) override { bNew = value; }
    void SetEdited(bool value) override { bEdited = value; }
    QString ToText() const override;
    void SetToText(const QString& text) override;
    QString CcText() const override;
    void SetCcText(const QString& text) override;
    void SetFromText(const QString& text) override;

    // ---- Controls (each widget's object name is its name here) ----
    TrovToolBar* TrovToolBarMessage = nullptr;
    QLabel* lblFromCaption = nullptr;
    QLineEdit* lblFrom = nullptr;
    QLabel* lblSendDateCaption = nullptr;
    QLabel* lblSendDate = nullptr;
    QPushButton* btnToCaption = nullptr;
    QLineEdit* txtTo = nullptr;
    QLabel* lblToCaption = nullptr;
    QLineEdit* lblTo = nullptr;
    QPushButton* btnCCCaption = nullptr;
    QLineEdit* txtCC = nullptr;
    QLabel* lblCCCaption = nullptr;
    QLineEdit* lblCC = nullptr;
    QLabel* lblSubjectCaption = nullptr;
    QLineEdit* txtSubject = nullptr;
    RichTextBox* txtBodyText = nullptr;
    ListView* ListViewAttachments = nullptr;
    QProgressBar* ProgressBarMessage = nullptr;
    ::MimeMessage* MimeMessage = nullptr;  // the window's MIME control
    std::unique_ptr<CommonDialog> cmnDlg;

    // ---- State tests read ----
    bool Changed() const { return bChanged; }
    bool Loaded() const { return m_loaded; }
    bool Suppressed() const { return bSuppress; }
    WindowBusy& Busy() { return m_busy; }
    // The toolbar's key dispatcher, as a click on the item with that key.
    void KeyPress(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- Load and fill (fMessage.cpp) ----
    void createControls();
    void MessageToolBarsLoad();
    void MessageControlsFill();
    void SignatureAndQuote();
    void OriginalMessageQuote();
    bool MessageReplyOpen(const QString& mode, bool closeThis);
    bool RecipientsGet(QLineEdit* box);
    void Form_Activate();
    void headerBoxFocused(QLineEdit* box);
    void recipientsChanged(QLineEdit* box);

    // ---- Saving and closing (fMessageSave.cpp) ----
    int MessageSave(bool deliver);
    bool MessageClose(bool pUnload, bool deliver = false);
    // Asks whether to save the changes and saves on Yes. False when the
    // caller must stop: Cancel, a Yes whose save failed, or the window gone.
    bool SaveChangesAsked(bool deliver);
    RecipientsPick& pickOf(QLineEdit* box) { return box == txtTo ? m_pickTo : m_pickCc; }
    // The entries of a recipient box as a save reads them.
    QList<RecipientsPick::Entry> recipientsOf(QLineEdit* box) const;
    QString newMessageFileName() const;
    void closeWhenIdle();
    void unloadNow();

    // ---- Layout and attachments (fMessageLayout.cpp) ----
    void ControlsArrange();
    void ToolbarWidthFit();
    void Form_Resize();
    void AttachmentsColumnsSet();
    void AttachmentsColumnsResize();
    void AttachmentAdd();
    void AttachmentsRemoveSelected();
    void ListViewAttachments_KeyUp(int KeyCode, int Shift);
    void attachmentsPrivateCopies(const QStringList& written);
    QString attachmentPath(int row) const;

    // ---- Toolbar (fMessageFormat.cpp) ----
    void TrovToolBarMessage_ButtonClick(cButton* Button, short Index);
    void TrovToolBarMessage_ComboClick(QWidget* combo, cButton* Button, short Index);
    void FontsComboFill(QWidget* fontCombo, QWidget* sizeCombo);
    void bandEnabledSet(const QString& band, bool enabled);
    void formatKeyRun(const QString& key);
    void FontsBoxShow();
    void ColorsBoxShow();
    void BoldButtonUpdate(std::optional<bool> state);
    void ItalicButtonUpdate(std::optional<bool> state);
    void UnderlineButtonUpdate(std::optional<bool> state);
    void StrikeThruButtonUpdate(std::optional<bool> state);
    void BulletsButtonUpdate(std::optional<bool> state);
    void txtBodyText_SelChange();

    // ---- Private state ----
    bool bSuppress = false;
    bool bChanged = false;
    bool bClosing = false;        // set once the window unloads
    bool m_loaded = false;
    bool m_closeAsked = false;    // a close arrived while work ran
    bool m_activated = false;
    bool m_saved = false;         // the file was written by this window
    // A toggle key's last shown state: nothing yet, mixed (Null), on or off.
    enum class Shown { Nothing, Null, True, False };
    void toggleButtonUpdate(const QString& key, Shown& last, std::optional<bool> state);
    Shown vBoldLast = Shown::Nothing, vItalicLast = Shown::Nothing, vUnderlineLast = Shown::Nothing,
          vStrikeThruLast = Shown::Nothing, vBulletLast = Shown::Nothing;
    RecipientsPick m_pickTo, m_pickCc;
    std::unique_ptr<QTemporaryDir> m_attachments;  // private copies of loaded attachments
    WindowBusy m_busy{this, &bClosing};
    // A piece of work that lets messages run: counts in the busy depth, and a
    // close asked for meanwhile runs when the last piece ends.
    class Work {
    public:
        explicit Work(fMessage& window);
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        fMessage& m_window;
        WindowBusy::Scope m_scope;
    };
    int m_work = 0;
};
