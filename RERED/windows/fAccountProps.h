#pragma once

// The accounts dialog: lists the user's accounts (a mail account and an FTP
// account under a display name), adds, edits, saves and removes them, and
// with OK makes the shown account the current one.
//
// Opened only by AccountsDialogShow, which makes it, shows it modally, reads
// bConnect and releases it. The accounts are read once when it opens and kept
// in that order while it is open: an added account comes last, a renamed one
// keeps its place. Each save is one statement on the table; passwords are
// stored sealed and held plain.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

class Database;
class LineControl;
class ListBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class fAccountProps : public QDialog {
    Q_OBJECT
public:
    static fAccountProps* Instance();
    static void Release();
    ~fAccountProps() override;

    // True once OK was pressed.
    bool bConnect = false;

    // Copies the boxes into the current-account record.
    void FormToObject();

    // Loads the accounts and shows the modal dialog. A database that cannot
    // be read is reported and the dialog does not open (bConnect False).
    int exec() override;
    void done(int result) override;

    ListBox* lstAccounts = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtEmailAddress = nullptr;
    QLineEdit* txtMailServerAddres = nullptr;
    QLineEdit* txtSMTPServerAddress = nullptr;
    QLineEdit* txtEmailUserName = nullptr;
    QLineEdit* txtEmailPassword = nullptr;
    QLineEdit* txtFTPAddress = nullptr;
    QLineEdit* txtFTPUserName = nullptr;
    QLineEdit* txtFTPPassword = nullptr;
    QLineEdit* txtFTPInitFolder = nullptr;
    QLineEdit* txtPortNumber = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QToolButton* btnSave = nullptr;
    QPushButton* btnConnect = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnRemove = nullptr;
    QToolButton* btnNew = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One account as the dialog keeps it.
    struct tAccountDetails {
        std::int32_t ID = 0;
        QString EmailAddress;
        QString MailUserPassword;
        QString MailUserName;
        QString FTPAddress;
        QString FTPInitFolder;
        QString FTPPassword;
        QString FTPUserName;
        QString MailServerAddres;
        QString SMTPServerAddress;
        QString Name;
        std::int32_t PortNumber = 0;
        QString Description;
        // A sealed password that could not be opened here (another user's
        // key, a damaged value): the box shows it empty, and a save writes the
        // stored text back unless a new password was typed.
        QString MailPasswordSealed;
        QString FTPPasswordSealed;
    };

    fAccountProps();
    bool Form_Load();
    void AccountListLoad();
    void AccountToForm();
    void FormToAccount();
    // The account the boxes hold, with the ID and unreadable passwords of before.
    tAccountDetails FromBoxes(const tAccountDetails& before) const;
    // Stores the shown account; False when nothing was stored.
    bool AccountSave(bool isNew, bool refresh);
    void AccountDelete();
    void lstAccounts_Click();
    void btnNew_Click();
    void btnSave_Click();
    void btnConnect_Click();
    void btnCancel_Click();
    void NewAccountMode(bool on);
    int RowOfId(std::int32_t id) const;
    tAccountDetails& Shown();

    std::vector<tAccountDetails> aAccounts;
    int iAccountIndex = 0;
    bool bNewAccount = false;
    bool bAccountChanged = false;
    // Set while code puts the list's selection back; the click it raises is
    // not handled.
    bool m_restoringSelection = false;
    // Set when OK or Cancel closed the dialog, also before it was shown (a
    // click while the opening let pending messages run).
    bool m_closed = false;
    std::unique_ptr<Database> dbMail;
    // The accounts as read when the dialog opened, in that order.
    std::vector<tAccountDetails> rsAccounts;

    static QPointer<fAccountProps> s_instance;
};
