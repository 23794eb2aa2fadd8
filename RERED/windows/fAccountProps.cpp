/*
 * Loads the Accounts table into a dialog, shows one account at a time in text boxes and writes
 * edits back. Form_Load fills rsAccounts, and AccountListLoad copies it to the list and to
 * aAccounts, whose entry 0 is blank, so list row n is aAccounts[n + 1] and iAccountIndex 0 means
 * no account. AccountSave takes the boxes to the table and FormToObject takes them to mMail.
 * bAccountChanged and bNewAccount decide what a click saves. Start it through exec, since dbMail
 * is open only from Form_Load until exec returns.
 */
#include "fAccountProps.h"

#include "ControlProps.h"
#include "DialogLayout.h"
#include "Database.h"
#include "DialogPictures.h"
#include "LineControl.h"
#include "ListBox.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "Secrets.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "mMail.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

// A QPointer turns null when the dialog is deleted, so Instance builds a new one instead of
// returning a dangling pointer.
QPointer<fAccountProps> fAccountProps::s_instance;

namespace {

const QString kCantFind = QStringLiteral("Can't Find Record");

QLineEdit* newBox(QWidget* parent, const char* name, int top) {
    QLineEdit* b = Twips::NewTextBox(parent, QString(), 4800, top, 3015, 350);
    b->setObjectName(QLatin1String(name));
    return b;
}

QToolButton* newPictureButton(QWidget* parent, const char* name, const QString& caption, const QPixmap& picture,
                              int left, int width) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setIcon(picture);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Twips::Move(b, left, 6450, width, 495);
    return b;
}

void etchedLine(QWidget* parent, int top, int bottom) {
    // A grey line with a white one just beneath it looks like a groove; the callers place the two
    // 15 or 20 twips apart, about a pixel at 96 dpi.
    auto* grey = new LineControl(parent);
    grey->SetBorderColor(0x808080);
    grey->SetLine(3360, top, 7800, top);
    auto* white = new LineControl(parent);
    white->SetBorderColor(0xFFFFFF);
    white->SetLine(3360, bottom, 7800, bottom);
}

// A stored password, opened; a value that cannot be opened reads as empty
// and is kept sealed beside it.
void readPassword(const QVariant& stored, QString& plain, QString& sealed) {
    // On return a non-empty sealed means that the stored text could not be read, and plain is then
    // empty; FromBoxes and passwordToStore rely on that pairing.
    const QString text = Vb::CStrNullEmpty(stored);
    try {
        plain = UnprotectSecret(text);
        sealed.clear();
    } catch (const RuntimeError&) {
        plain.clear();
        sealed = text;
    }
}

// The stored form of a password box: sealed, or the stored text kept when
// the box is empty and the stored value could not be opened.
QString passwordToStore(const QString& typed, const QString& sealedBefore) {
    // Both tests are needed: an empty box without a sealed text means that there is no password,
    // and the empty text is then stored through ProtectSecret.
    if (typed.isEmpty() && !sealedBefore.isEmpty()) return sealedBefore;
    return ProtectSecret(typed);
}

}  // namespace

fAccountProps* fAccountProps::Instance() {
    if (!s_instance) s_instance = new fAccountProps();
    return s_instance;
}

void fAccountProps::Release() {
    // Pointers got from Instance are invalid after this; deleting null is harmless when no dialog
    // exists.
    delete s_instance.data();
    s_instance = nullptr;
}

fAccountProps::fAccountProps() {
    setObjectName(QStringLiteral("fAccountProps"));
    setWindowTitle(QStringLiteral("Accounts Properties"));
    setFixedSize(TwipsToPixels(8235), TwipsToPixels(7080));

    lstAccounts = new ListBox(this);
    lstAccounts->setObjectName(QStringLiteral("lstAccounts"));
    Twips::Move(lstAccounts, 150, 240, 3015, 6690);

    txtName = newBox(this, "txtName", 205);
    txtEmailAddress = newBox(this, "txtEmailAddress", 600);
    txtMailServerAddres = newBox(this, "txtMailServerAddres", 990);
    txtSMTPServerAddress = newBox(this, "txtSMTPServerAddress", 1380);
    txtEmailUserName = newBox(this, "txtEmailUserName", 1770);
    txtEmailPassword = newBox(this, "txtEmailPassword", 2160);
    txtEmailPassword->setEchoMode(QLineEdit::Password);
    // Character code 42 is the asterisk.
    txtEmailPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    txtFTPAddress = newBox(this, "txtFTPAddress", 2850);
    txtFTPUserName = newBox(this, "txtFTPUserName", 3240);
    txtFTPPassword = newBox(this, "txtFTPPassword", 3615);
    txtFTPPassword->setEchoMode(QLineEdit::Password);
    txtFTPPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    txtFTPInitFolder = newBox(this, "txtFTPInitFolder", 3998);
    txtPortNumber = newBox(this, "txtPortNumber", 4380);
    txtDescription = new QPlainTextEdit(this);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    Twips::Move(txtDescription, 4800, 5160, 3015, 825);

    btnSave = newPictureButton(this, "btnSave", QStringLiteral("Save"), DialogPictures::Save(), 4200, 750);
    btnConnect = Twips::NewButton(this, QStringLiteral("&OK"), 7200, 6570, 900, 375);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setDefault(true);
    btnCancel = Twips::NewButton(this, QStringLiteral("&Cancel"), 6240, 6570, 900, 375);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnRemove = newPictureButton(this, "btnRemove", QStringLiteral("Remove"), DialogPictures::Remove(), 3360, 750);
    btnNew = newPictureButton(this, "btnNew", QStringLiteral("New"), DialogPictures::New(), 5040, 800);

    const struct {
        const char* caption;
        int left, top;
    } labels[] = {
        {"Name", 3350, 300},           {"Email Address", 3350, 690},   {"Income Mail  Sever", 3350, 1065},
        {"SMTP Mail Server", 3350, 1470}, {"Mail UserName", 3350, 1890}, {"Mail Password", 3350, 2280},
        {"FTP Address", 3350, 2955},   {"FTP User Name", 3350, 3360},  {"FTP Password", 3350, 3720},
        {"FTP Init Folder", 3350, 4065}, {"FTP Port Number", 3350, 4470}, {"Description", 3345, 5160},
    };
    for (const auto& l : labels) {
        auto* label = new QLabel(QLatin1String(l.caption), this);
        Twips::Move(label, l.left, l.top, 1400, 240);
    }
    etchedLine(this, 2640, 2660);
    etchedLine(this, 4920, 4935);

    QList<QWidget*> order = {lstAccounts,      txtName,          txtEmailAddress, txtMailServerAddres,
                             txtSMTPServerAddress, txtEmailUserName, txtEmailPassword, txtFTPAddress,
                             txtFTPUserName,   txtFTPPassword,   txtFTPInitFolder, txtPortNumber,
                             txtDescription,   btnSave,          btnConnect,      btnCancel,
                             btnRemove,        btnNew};
    // setTabOrder links one pair at a time, so the pairs must run from first to last for the chain
    // to hold.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    // Without this, Tab would be typed into the description and the focus would stay there.
    txtDescription->setTabChangesFocus(true);

    // textChanged also fires for setText, so code that fills the boxes has to set bAccountChanged
    // again afterwards, as AccountToForm does.
    for (QLineEdit* box : {txtName, txtEmailAddress, txtMailServerAddres, txtSMTPServerAddress, txtEmailUserName,
                           txtEmailPassword, txtFTPAddress, txtFTPUserName, txtFTPPassword, txtFTPInitFolder,
                           txtPortNumber})
        connect(box, &QLineEdit::textChanged, this, [this] { bAccountChanged = true; });
    connect(txtDescription, &QPlainTextEdit::textChanged, this, [this] { bAccountChanged = true; });

    connect(lstAccounts, &ListBox::Click, this, &fAccountProps::lstAccounts_Click);
    connect(lstAccounts, &QListWidget::itemDoubleClicked, this, [this] {
        if (!bNewAccount) btnConnect_Click();
    });
    // The new-account test matters here, since a disabled btnRemove does not stop the key.
    connect(lstAccounts, &ListBox::KeyDown, this, [this](std::int16_t keyCode, std::int16_t) {
        if (keyCode == 46 && !bNewAccount) AccountDelete();
    });
    connect(btnNew, &QToolButton::clicked, this, &fAccountProps::btnNew_Click);
    connect(btnSave, &QToolButton::clicked, this, &fAccountProps::btnSave_Click);
    connect(btnRemove, &QToolButton::clicked, this, &fAccountProps::AccountDelete);
    connect(btnConnect, &QPushButton::clicked, this, &fAccountProps::btnConnect_Click);
    connect(btnCancel, &QPushButton::clicked, this, &fAccountProps::btnCancel_Click);

    // Entry 0 has to exist before the first load, as Shown falls back to it.
    aAccounts.resize(1);
    DialogLayout::WidenToFitCaptions(this);
}

fAccountProps::~fAccountProps() = default;

void fAccountProps::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button (which keeps the dialog open while a new
    // account is typed); Enter reaches the default button as usual.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void fAccountProps::done(int result) {
    // accept() and reject() both end here, so exec can tell that the dialog was answered while
    // Form_Load was still pumping events.
    m_closed = true;
    QDialog::done(result);
}

int fAccountProps::exec() {
    m_closed = false;
    if (!Form_Load()) {
        bConnect = false;
        return QDialog::Rejected;
    }
    // QDialog::exec would show the dialog again after an early close, so that answer is returned
    // instead.
    const int result = m_closed ? QDialog::result() : QDialog::exec();
    // Closing: the database goes with the dialog.
    dbMail.reset();
    return result;
}

bool fAccountProps::Form_Load() {
    SetHourglass();
    try {
        dbMail = Database::Open(mMail::MailDatabasePath(), Database::Mode::ReadWrite);
        // Names sort without regard to case, as the list always showed them.
        Recordset rs = dbMail->OpenRecordset(QStringLiteral("SELECT * FROM Accounts ORDER BY Name COLLATE NOCASE"));
        rsAccounts.clear();
        // An empty recordset skips MoveFirst and fails the loop test, so an empty table simply
        // gives no accounts.
        for (rs.IsEmpty() ? void() : rs.MoveFirst(); !rs.IsEmpty() && !rs.Eof(); rs.MoveNext()) {
            tAccountDetails a;
            const auto text = [&](const char* column) { return Vb::CStrNullEmpty(rs.Field(QLatin1String(column))); };
            a.ID = Vb::CLng(rs.Field(QStringLiteral("ID")));
            a.Description = text("Description");
            a.EmailAddress = text("EmailAddress");
            readPassword(rs.Field(QStringLiteral("MailUserPassword")), a.MailUserPassword, a.MailPasswordSealed);
            a.MailUserName = text("MailUserName");
            a.FTPAddress = text("FTPAddress");
            a.FTPInitFolder = text("FTPInitFolder");
            readPassword(rs.Field(QStringLiteral("FTPPassword")), a.FTPPassword, a.FTPPasswordSealed);
            a.FTPUserName = text("FTPUserName");
            a.MailServerAddres = text("MailServerAddres");
            a.Name = text("Name");
            // A port of any size reads as its leading number.
            PassOver([&] { a.PortNumber = Vb::CLng(Vb::Val(text("PortNumber"))); });
            a.SMTPServerAddress = text("SMTPServerAddress");
            rsAccounts.push_back(std::move(a));
        }
    } catch (const RuntimeError& e) {
        dbMail.reset();
        SetDefaultPointer();
        UtilsMdl::MsgBoxShow(e.Description(), MsgBoxStyle::Information);
        return false;
    }
    AccountListLoad();
    // AccountSave gives out IDs from 1, and AccountDelete writes 0 when the current account is
    // gone, so 0 selects nothing. The search goes by the ID in the item data because the name is
    // not the key.
    if (lstAccounts->ListCount() > 0 && mMail::AcountDefaultID >= 1)
        UtilsMdl::ListItemFind(*lstAccounts, QVariant(mMail::AcountDefaultID), UtilsMdl::ListFind::MatchExact, true,
                               UtilsMdl::ListFind::ResultIndex, UtilsMdl::ListFind::SearchItemData);
    // Events handled here may already close the dialog, which is why exec tests m_closed.
    pump();
    SetDefaultPointer();
    return true;
}

// Rebuilds the list and aAccounts side by side: rows 0, 1, 2 become entries 1, 2, 3. The list must
// keep the order of adding for this to hold. iAccountIndex is left as it was, so the caller
// selects a row or resets it.
void fAccountProps::AccountListLoad() {
    aAccounts.assign(1, tAccountDetails());
    lstAccounts->Clear();
    lstAccounts->setUpdatesEnabled(false);
    for (const tAccountDetails& a : rsAccounts) {
        lstAccounts->AddItem(a.Name);
        lstAccounts->SetItemData(lstAccounts->NewIndex(), a.ID);
        aAccounts.push_back(a);
    }
    lstAccounts->setUpdatesEnabled(true);
}

// Pulls an index out of range back to 0, the blank entry, and stores it. The reference dies when
// aAccounts grows or is rebuilt, so copy the record before calling AccountListLoad.
fAccountProps::tAccountDetails& fAccountProps::Shown() {
    if (iAccountIndex < 0 || iAccountIndex >= static_cast<int>(aAccounts.size())) iAccountIndex = 0;
    return aAccounts[static_cast<size_t>(iAccountIndex)];
}

void fAccountProps::AccountToForm() {
    const tAccountDetails& a = Shown();
    txtEmailAddress->setText(a.EmailAddress);
    txtEmailPassword->setText(a.MailUserPassword);
    txtEmailUserName->setText(a.MailUserName);
    txtFTPAddress->setText(a.FTPAddress);
    txtFTPInitFolder->setText(a.FTPInitFolder);
    txtFTPPassword->setText(a.FTPPassword);
    txtFTPUserName->setText(a.FTPUserName);
    txtMailServerAddres->setText(a.MailServerAddres);
    txtSMTPServerAddress->setText(a.SMTPServerAddress);
    txtName->setText(a.Name);
    txtPortNumber->setText(QString::number(a.PortNumber));
    txtDescription->setPlainText(a.Description);
    // Filling the boxes has just set the flag through textChanged; what they show now equals the
    // kept record.
    bAccountChanged = false;
}

fAccountProps::tAccountDetails fAccountProps::FromBoxes(const tAccountDetails& before) const {
    tAccountDetails a;
    a.ID = before.ID;
    a.EmailAddress = txtEmailAddress->text();
    a.MailUserPassword = txtEmailPassword->text();
    a.MailUserName = txtEmailUserName->text();
    a.FTPAddress = txtFTPAddress->text();
    a.FTPInitFolder = txtFTPInitFolder->text();
    a.FTPPassword = txtFTPPassword->text();
    a.FTPUserName = txtFTPUserName->text();
    a.MailServerAddres = txtMailServerAddres->text();
    a.SMTPServerAddress = txtSMTPServerAddress->text();
    a.Name = txtName->text();
    PassOver([&] { a.PortNumber = Vb::CLng(Vb::Val(txtPortNumber->text())); });
    a.Description = txtDescription->toPlainText();
    // An unreadable stored password stays stored until a new one is typed.
    if (a.MailUserPassword.isEmpty()) a.MailPasswordSealed = before.MailPasswordSealed;
    if (a.FTPPassword.isEmpty()) a.FTPPasswordSealed = before.FTPPasswordSealed;
    return a;
}

void fAccountProps::FormToAccount() { Shown() = FromBoxes(Shown()); }

// Gives a position in rsAccounts, which is one less than the one in aAccounts, or -1 for an
// unknown ID.
int fAccountProps::RowOfId(std::int32_t id) const {
    for (size_t i = 0; i < rsAccounts.size(); ++i)
        if (rsAccounts[i].ID == id) return static_cast<int>(i);
    return -1;
}

// mMail gets what the boxes show, whether or not it has been stored.
void fAccountProps::FormToObject() {
    mMail::EmailAddress = txtEmailAddress->text();
    mMail::MailUserPassword = txtEmailPassword->text();
    mMail::MailUserName = txtEmailUserName->text().isEmpty() ? QStringLiteral("NoName") : txtEmailUserName->text();
    mMail::FTPAddress = txtFTPAddress->text();
    mMail::FTPInitFolder = txtFTPInitFolder->text();
    mMail::FTPPassword = txtFTPPassword->text();
    mMail::FTPUserName = txtFTPUserName->text();
    mMail::MailServerAddres = txtMailServerAddres->text();
    mMail::SMTPServerAddress = txtSMTPServerAddress->text();
    mMail::Name = txtName->text();
    PassOver([&] { mMail::PortNumber = Vb::CLng(Vb::Val(txtPortNumber->text())); });
}

// Writes to the table first and touches rsAccounts, the list and aAccounts afterwards, so a
// database error or a missing row returns false with the kept records as they were. With refresh
// false aAccounts stays behind, which suits btnConnect_Click, as it reads just the ID from it
// before closing.
bool fAccountProps::AccountSave(bool isNew, bool refresh) {
    // A copy, because the refresh below replaces the record that Shown refers to.
    const tAccountDetails before = Shown();
    tAccountDetails row;
    const double port = Vb::Val(txtPortNumber->text());
    try {
        if (isNew) {
            Recordset top = dbMail->OpenRecordset(QStringLiteral("SELECT MAX(ID) AS orv_top FROM Accounts"));
            const QVariant highest = top.Field(QStringLiteral("orv_top"));
            // MAX gives null for an empty table, so the first ID is 1; with a highest ID of 7 the
            // next is 8. The ID of a deleted last account is therefore given out again.
            row.ID = highest.isNull() ? 1 : Vb::CLng(highest) + 1;
        } else {
            row.ID = before.ID;
            if (RowOfId(row.ID) < 0) {
                UtilsMdl::MsgBoxShow(kCantFind, MsgBoxStyle::Information);
                return false;
            }
        }
        const QString mailPassword =
            passwordToStore(txtEmailPassword->text(), isNew ? QString() : before.MailPasswordSealed);
        const QString ftpPassword = passwordToStore(txtFTPPassword->text(), isNew ? QString() : before.FTPPasswordSealed);
        // The order must match columns below: values are bound by position, and the INSERT has one
        // placeholder for each of the 13.
        const QVariantList values = {
            row.ID,
            txtEmailAddress->text(),
            mailPassword,
            txtEmailUserName->text(),
            txtFTPAddress->text(),
            txtFTPInitFolder->text(),
            ftpPassword,
            txtFTPUserName->text(),
            txtMailServerAddres->text(),
            txtSMTPServerAddress->text(),
            txtName->text(),
            port,
            txtDescription->toPlainText(),
        };
        static const QString columns = QStringLiteral(
            "ID,EmailAddress,MailUserPassword,MailUserName,FTPAddress,FTPInitFolder,FTPPassword,FTPUserName,"
            "MailServerAddres,SMTPServerAddress,Name,PortNumber,Description");
        if (isNew) {
            dbMail->Execute(QStringLiteral("INSERT INTO Accounts (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)").arg(columns),
                            values);
        } else {
            QStringList sets;
            for (const QString& c : columns.split(QLatin1Char(','))) sets << c + QStringLiteral("=?");
            QVariantList binds = values;
            // The ID is bound twice, first for ID=? in the SET list and again, as the fourteenth
            // value, for the WHERE.
            binds << row.ID;
            // A row removed behind the dialog is not there to update.
            if (dbMail->Execute(QStringLiteral("UPDATE Accounts SET %1 WHERE ID=?").arg(sets.join(QLatin1Char(','))),
                                binds) == 0) {
                UtilsMdl::MsgBoxShow(kCantFind, MsgBoxStyle::Information);
                return false;
            }
        }
    } catch (const RuntimeError& e) {
        UtilsMdl::MsgBoxShow(e.Description(), MsgBoxStyle::Information);
        return false;
    }

    // The kept rows follow the table.
    tAccountDetails saved = FromBoxes(isNew ? tAccountDetails() : before);
    // FromBoxes copied the earlier ID, which for a new account is not the one just given out.
    saved.ID = row.ID;
    if (isNew) {
        rsAccounts.push_back(saved);
    } else {
        // RowOfId cannot give -1 here: the test before the UPDATE has returned for an unknown ID.
        rsAccounts[static_cast<size_t>(RowOfId(row.ID))] = saved;
        // Entry 3 is list row 2. The new name is set in place, so the row keeps its position until
        // the table is read again.
        if (iAccountIndex >= 1 && iAccountIndex - 1 < lstAccounts->ListCount())
            lstAccounts->item(iAccountIndex - 1)->setText(txtName->text());
    }
    if (refresh) {
        if (isNew)
            AccountListLoad();
        else
            Shown() = saved;
    }
    bAccountChanged = false;
    return true;
}

void fAccountProps::AccountDelete() {
    if (UtilsMdl::MsgBoxShow(QStringLiteral("Are you sure you want to delete this account ?"), 36) != MsgBoxResult::Yes)
        return;
    const std::int32_t id = Shown().ID;
    const int row = RowOfId(id);
    if (row >= 0) {
        try {
            // The table comes first, so on an error rsAccounts still holds the account.
            dbMail->Execute(QStringLiteral("DELETE FROM Accounts WHERE ID=?"), {id});
        } catch (const RuntimeError& e) {
            UtilsMdl::MsgBoxShow(e.Description(), MsgBoxStyle::Information);
            return;
        }
        rsAccounts.erase(rsAccounts.begin() + row);
        // The next start must find the current account's row: without it the
        // program would not open.
        if (id == mMail::AcountDefaultID) {
            // This also keeps an ID that is given out again from passing for the current account.
            mMail::AcountDefaultID = 0;
            mMail::GlobalsSave(QStringLiteral("AcountDefaultID"), 0);
        }
    }
    // Must be cleared before a row is selected: lstAccounts_Click could otherwise save the boxes
    // of the deleted account.
    bAccountChanged = false;
    AccountListLoad();
    if (lstAccounts->ListCount() > 0) {
        lstAccounts->SetListIndex(0);
    } else {
        iAccountIndex = 0;
        AccountToForm();
    }
    lstAccounts->setFocus();
}

void fAccountProps::lstAccounts_Click() {
    if (m_restoringSelection) return;
    const int selected = lstAccounts->ListIndex();
    if (selected < 0) return;
    if (bNewAccount) {
        // The typed account belongs to no row: the selection goes back to
        // the account shown before New, once the list has finished with the
        // click.
        QTimer::singleShot(0, this, [this] {
            // Save or Cancel may have ended the mode before the timer fires; the selection is then
            // left alone.
            if (!bNewAccount) return;
            m_restoringSelection = true;
            // Entry 3 selects row 2, and entry 0 gives -1, no selection.
            lstAccounts->SetListIndex(iAccountIndex - 1 < lstAccounts->ListCount() ? iAccountIndex - 1 : -1);
            m_restoringSelection = false;
        });
        return;
    }
    // Edits are saved before another account is shown (selecting the shown
    // account again, as Save does, is no switch).
    if (bAccountChanged && iAccountIndex >= 1 && selected + 1 != iAccountIndex) AccountSave(false, true);
    // The index moves after the save, which still needs the old account's index.
    iAccountIndex = selected + 1;
    AccountToForm();
}

// Remove and OK work on a stored account, so they are off while a new one is typed; Save or Cancel
// leads out of the mode.
void fAccountProps::NewAccountMode(bool on) {
    bNewAccount = on;
    btnRemove->setEnabled(!on);
    btnNew->setEnabled(!on);
    btnConnect->setEnabled(!on);
}

// iAccountIndex keeps pointing at the account shown before, so that Cancel can bring it back.
void fAccountProps::btnNew_Click() {
    NewAccountMode(true);
    for (QLineEdit* box : {txtEmailAddress, txtEmailPassword, txtEmailUserName, txtFTPAddress, txtFTPInitFolder,
                           txtFTPPassword, txtFTPUserName, txtMailServerAddres, txtSMTPServerAddress, txtName})
        box->clear();
    txtPortNumber->setText(QStringLiteral("21"));
    txtDescription->clear();
    txtName->setFocus();
    // clear() signals nothing for a box that was empty already, so the flag is set here.
    bAccountChanged = true;
}

void fAccountProps::btnSave_Click() {
    const int before = iAccountIndex;
    if (bNewAccount) {
        aAccounts.push_back(tAccountDetails());
        // With three accounts aAccounts grows from 4 to 5 entries and the index becomes 4.
        // AccountSave then sees a blank record instead of the account shown before, and its list
        // reload puts the new account at that same position.
        iAccountIndex = static_cast<int>(aAccounts.size()) - 1;
    }
    if (!AccountSave(bNewAccount, true) && bNewAccount) {
        // Nothing was stored: the typed account stays in the boxes.
        aAccounts.pop_back();
        iAccountIndex = before;
        return;
    }
    // Comes before the search, since lstAccounts_Click would send a selection made in this mode
    // back.
    NewAccountMode(false);
    const QString name = Vb::Trim(txtName->text());
    if (!name.isEmpty()) {
        const int found = UtilsMdl::ListItemFind(*lstAccounts, QVariant(name), UtilsMdl::ListFind::MatchExact, true,
                                                 UtilsMdl::ListFind::ResultIndex, UtilsMdl::ListFind::SearchText);
        if (found < 0) lstAccounts->SetListIndex(-1);
    }
    lstAccounts->setFocus();
    // No selection gives -1 + 1 = 0, the blank entry.
    iAccountIndex = lstAccounts->ListIndex() + 1;
}

void fAccountProps::btnConnect_Click() {
    bConnect = true;
    FormToObject();
    if (bAccountChanged && iAccountIndex > 0) AccountSave(bNewAccount, false);
    // Saving leaves the ID unchanged, so the entry in aAccounts can be used although it was not
    // refreshed.
    const std::int32_t id = Shown().ID;
    if (id != mMail::AcountDefaultID) {
        mMail::AcountDefaultID = id;
        mMail::GlobalsSave(QStringLiteral("AcountDefaultID"), id);
    }
    pump();
    accept();
}

// In new-account mode the first Cancel just drops the typed account; AccountToForm shows the
// earlier one and clears bAccountChanged. A second Cancel closes the dialog.
void fAccountProps::btnCancel_Click() {
    if (bNewAccount) {
        NewAccountMode(false);
        AccountToForm();
        return;
    }
    bConnect = false;
    reject();
}
