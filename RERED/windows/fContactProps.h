#pragma once

// The contact editor: shows one contact of the address book at a time on the
// recordset its opener hands it, steps through the contacts, adds, saves and
// deletes them. The opener sets oRS and bAddNew, shows it modally and reads
// bConfirm; it makes a new editor for every use and releases it after.

#include <QDialog>

class ContactsRecordset;
class QLabel;
class QLineEdit;
class QPushButton;

class fContactProps : public QDialog {
    Q_OBJECT
public:
    explicit fContactProps(QWidget* parent = nullptr);

    // Set by the opener before the window is shown.
    ContactsRecordset* oRS = nullptr;
    // True opens the window on a new contact; stays True while it is unsaved.
    bool bAddNew = false;
    // True after OK, False after Exit or the close box.
    bool bConfirm = false;

    QLabel* lblID = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtAddress = nullptr;
    QLineEdit* txtCity = nullptr;
    QLineEdit* txtPhone1 = nullptr;
    QLineEdit* txtPhone2 = nullptr;
    QLineEdit* txtEmail1 = nullptr;
    QLineEdit* txtEmail2 = nullptr;
    QLineEdit* txtComments = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnRecFirst = nullptr;
    QPushButton* btnRecPrev = nullptr;
    QPushButton* btnRecNext = nullptr;
    QPushButton* btnRecLast = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Move { First, Previous, Next, Last };

    void Form_Load();
    void ContactToForm();
    void ContactNew();
    void ContactSave();
    void ContactDelete();
    void RecordMove(Move move);
    // An empty form with only New enabled: no contact is left to show.
    void ShowNoContact();
    bool HasCurrentRow() const;
    void ButtonsBrowsing();

    bool m_loaded = false;
};
