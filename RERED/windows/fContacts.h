#pragma once

// The contacts picker: every contact of the address book in the left list,
// the chosen ones in the right list. OK hands back the chosen names,
// addresses and IDs. Contacts are added and edited through the contact
// editor, which works on the picker's own recordset, and deleted here.
//
// The window is loaded (database opened, left list filled) by the first
// mShow and unloaded when it closes; a kept instance loads again at the next
// mShow.

#include "mMailAddress.h"

#include <QDialog>
#include <memory>

class ContactsRecordset;
class Database;
class ListBox;
class QLabel;
class ThreeDCommand;

class fContacts : public QDialog, public mMail::ContactsPicker {
    Q_OBJECT
public:
    explicit fContacts(QWidget* parent = nullptr);
    ~fContacts() override;

    // pOptionalItems: name;ID; pairs added to the left list (an empty ID piece
    // ends them); pSelectedItems: ID; pieces copied into the right list (an
    // ID 0 ends them). Shows the window modally and returns when it closes.
    void mShow(const QString& pOptionalItems, const QString& pSelectedItems) override;
    bool bConfirm() const override { return m_confirm; }
    QString sOutputNames() const override { return m_outputNames; }
    QString sOutputAddresses() const override { return m_outputAddresses; }
    QList<mMail::PickedContact> sOutputContacts() const override { return m_outputContacts; }
    QString sOutputID() const { return m_outputID; }

    // The recordset the window works on while it is loaded (null otherwise).
    ContactsRecordset* Records() const { return m_records.get(); }

    QLabel* Label1 = nullptr;
    ListBox* lstOptional = nullptr;
    QLabel* Label2 = nullptr;
    ListBox* lstSelected = nullptr;
    ThreeDCommand* btnOptAdd = nullptr;
    ThreeDCommand* btnOptAddAll = nullptr;
    ThreeDCommand* btnOptRemove = nullptr;
    ThreeDCommand* btnOptRemoveAll = nullptr;
    ThreeDCommand* btnAdd = nullptr;
    ThreeDCommand* btnProps = nullptr;
    ThreeDCommand* btnDel = nullptr;
    ThreeDCommand* btnCancel = nullptr;
    ThreeDCommand* btnOK = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Opens the database and fills the left list; False (after a box naming
    // the failure) when the address book cannot be read.
    bool Form_Load();
    void Form_Unload();
    void FillOptional();
    void ContactEdit(bool isNew);
    void ContactsDelete();
    void SelectedContactsCollect();
    // Whether a row of the left list is selected; otherwise the box that
    // asks for one.
    bool SelectionChecked();

    std::unique_ptr<Database> m_db;
    std::unique_ptr<ContactsRecordset> m_records;
    bool m_confirm = false;
    // Set when the window was closed, also while it was still loading (a
    // click while the loading let pending messages run).
    bool m_closed = false;
    QString m_outputNames;
    QString m_outputAddresses;
    QString m_outputID;
    QList<mMail::PickedContact> m_outputContacts;
};
