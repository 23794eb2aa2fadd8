/*
 * Edits one row at a time of the recordset in oRS through a label and eight text boxes. The
 * current row of that recordset is the shared state: ContactToForm copies it into the boxes,
 * ContactSave writes the boxes back to it, and RecordMove and ContactDelete shift it before the
 * boxes are filled again. bAddNew decides whether a save appends a row or edits the current one.
 * The first show runs Form_Load, so oRS and bAddNew must be set before then. Closing the window
 * writes nothing to the table.
 */
#include "fContactProps.h"

#include "ControlProps.h"
#include "DialogLayout.h"
#include "DialogPictures.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "mContacts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace {

// The parent owns the label, so no caller keeps or deletes it. Positions are in twips, as in the
// rest of the layout.
QLabel* newLabel(QWidget* parent, const QString& caption, int left, int top) {
    auto* l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);
    Twips::Move(l, left, top, 1000, 240);
    return l;
}

// The four move buttons share one row and one size, so only left differs between them. The button
// has no caption; the picture alone tells them apart.
QPushButton* newPictureButton(QWidget* parent, const char* name, int count, bool right, bool bar, int left) {
    QPushButton* b = Twips::NewButton(parent, QString(), left, 4080, 470, 375);
    b->setObjectName(QLatin1String(name));
    b->setIcon(DialogPictures::Triangles(count, right, bar, QSize(16, 12)));
    b->setIconSize(QSize(16, 12));
    return b;
}

// The editor writes a contact's ID as a number.
double shownId(const QLabel* lblID) { return Vb::Val(lblID->text()); }

}  // namespace

fContactProps::fContactProps(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fContactProps"));
    setWindowTitle(QStringLiteral("Contact Properties"));
    setFixedSize(TwipsToPixels(5340), TwipsToPixels(4590));

    newLabel(this, QStringLiteral("ID"), 240, 340);
    lblID = new QLabel(this);
    lblID->setObjectName(QStringLiteral("lblID"));
    lblID->setTextFormat(Qt::PlainText);
    Twips::Move(lblID, 1320, 360, 1095, 240);

    // Each entry holds the address of a member pointer, so the loop below can store the new box in
    // the member itself. A label sits 50 to 90 twips lower than its box: Name has its label at 700
    // and its box at 650.
    const struct {
        QLineEdit** box;
        const char* name;
        const char* caption;
        int labelTop;
        int boxTop;
    } rows[] = {
        {&txtName, "txtName", "Name", 700, 650},
        {&txtAddress, "txtAddress", "Address", 1085, 1020},
        {&txtCity, "txtCity", "City", 1480, 1400},
        {&txtPhone1, "txtPhone1", "Phone 1", 1860, 1770},
        {&txtPhone2, "txtPhone2", "Phone 2", 2230, 2150},
        {&txtEmail1, "txtEmail1", "Email 1", 2580, 2520},
        {&txtEmail2, "txtEmail2", "Email 2", 2940, 2890},
        {&txtComments, "txtComments", "Comments", 3330, 3270},
    };
    // Until this loop has run the box members are null, so the tab order further down must come
    // after it.
    for (const auto& r : rows) {
        newLabel(this, QLatin1String(r.caption), 240, r.labelTop);
        *r.box = Twips::NewTextBox(this, QString(), 1250, r.boxTop, 2650, 360);
        (*r.box)->setObjectName(QLatin1String(r.name));
    }

    btnOK = Twips::NewButton(this, QStringLiteral("&OK"), 4320, 240, 855, 375);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnExit = Twips::NewButton(this, QStringLiteral("&Exit"), 4320, 720, 855, 375);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnRecFirst = newPictureButton(this, "btnRecFirst", 1, false, true, 240);
    btnRecPrev = newPictureButton(this, "btnRecPrev", 1, false, false, 720);
    btnRecNext = newPictureButton(this, "btnRecNext", 1, true, false, 1200);
    btnRecLast = newPictureButton(this, "btnRecLast", 1, true, true, 1680);
    btnNew = Twips::NewButton(this, QStringLiteral("&New"), 2680, 4080, 800, 375);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnSave = Twips::NewButton(this, QStringLiteral("&Save"), 3540, 4080, 800, 375);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnDelete = Twips::NewButton(this, QStringLiteral("&Delete"), 4395, 4080, 800, 375);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));

    // The tab order is not the order on screen: Next comes before Previous, and Save comes last,
    // after Exit.
    setTabOrder(txtName, txtAddress);
    setTabOrder(txtAddress, txtCity);
    setTabOrder(txtCity, txtPhone1);
    setTabOrder(txtPhone1, txtPhone2);
    setTabOrder(txtPhone2, txtEmail1);
    setTabOrder(txtEmail1, txtEmail2);
    setTabOrder(txtEmail2, txtComments);
    setTabOrder(txtComments, btnNew);
    setTabOrder(btnNew, btnDelete);
    setTabOrder(btnDelete, btnRecFirst);
    setTabOrder(btnRecFirst, btnRecNext);
    setTabOrder(btnRecNext, btnRecPrev);
    setTabOrder(btnRecPrev, btnRecLast);
    setTabOrder(btnRecLast, btnOK);
    setTabOrder(btnOK, btnExit);
    setTabOrder(btnExit, btnSave);

    // OK does not save. It only records the answer and closes; text typed since the last Save is
    // dropped.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        bConfirm = true;
        accept();
    });
    // Exit is also the Escape key (QDialog's own Escape runs reject()).
    connect(btnExit, &QPushButton::clicked, this, [this] {
        bConfirm = false;
        reject();
    });
    connect(btnNew, &QPushButton::clicked, this, [this] {
        // ContactNew only prepares the form and leaves this flag alone, so it is set here. Without
        // it ContactSave would edit the current row instead of adding one.
        bAddNew = true;
        ContactNew();
    });
    connect(btnSave, &QPushButton::clicked, this, &fContactProps::ContactSave);
    connect(btnDelete, &QPushButton::clicked, this, &fContactProps::ContactDelete);
    connect(btnRecFirst, &QPushButton::clicked, this, [this] { RecordMove(Move::First); });
    connect(btnRecPrev, &QPushButton::clicked, this, [this] { RecordMove(Move::Previous); });
    connect(btnRecNext, &QPushButton::clicked, this, [this] { RecordMove(Move::Next); });
    connect(btnRecLast, &QPushButton::clicked, this, [this] { RecordMove(Move::Last); });
    DialogLayout::WidenToFitCaptions(this);
}

// Qt sends a show event each time the window is shown. The flag lets only the first one load the
// form, so a later show does not overwrite what was typed, and it is set before the load so that a
// nested show cannot start a second one.
void fContactProps::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

void fContactProps::Form_Load() {
    if (bAddNew) {
        ContactNew();
    } else {
        ContactToForm();
        // With no recordset or no readable row the form goes to its empty state, so Save and
        // Delete are off. Otherwise the buttons keep the enabled state they were created with.
        if (!HasCurrentRow()) ShowNoContact();
    }
}

// Reading the ID is the test: the read fails when the recordset stands on no row, and PassOver
// then returns false instead of letting the error out.
bool fContactProps::HasCurrentRow() const {
    return oRS && PassOver([&] { oRS->Field(QStringLiteral("ID")); });
}

void fContactProps::ContactToForm() {
    if (!oRS) return;
    // Each column is read under its own PassOver, so a column that cannot be read leaves its own
    // box empty while the others still fill.
    const auto text = [&](const char* column) {
        QString value;
        PassOver([&] { value = Vb::CStrNullEmpty(oRS->Field(QLatin1String(column))); });
        return value;
    };
    lblID->setText(text("ID"));
    txtName->setText(text("Name"));
    txtAddress->setText(text("Address"));
    txtCity->setText(text("City"));
    txtPhone1->setText(text("Phone1"));
    txtPhone2->setText(text("Phone2"));
    txtComments->setText(text("Comments"));
    txtEmail1->setText(text("EmailAddress1"));
    txtEmail2->setText(text("EmailAddress2"));
}

void fContactProps::ShowNoContact() {
    for (QLineEdit* box : {txtName, txtAddress, txtCity, txtPhone1, txtPhone2, txtEmail1, txtEmail2, txtComments})
        box->clear();
    lblID->clear();
    btnSave->setEnabled(false);
    btnDelete->setEnabled(false);
    btnNew->setEnabled(true);
}

// Only the form changes here; no row is added until ContactSave runs. Leaving through a move
// button before that discards the new contact.
void fContactProps::ContactNew() {
    btnSave->setEnabled(true);
    btnNew->setEnabled(false);
    btnDelete->setEnabled(false);
    // The new contact comes after the last one; its ID follows the highest
    // in the table, since IDs need not rise with the rows.
    std::int32_t id = 1;
    if (oRS) {
        // The move and the ID lookup are passed over separately, so a failed move does not prevent
        // the lookup. If the lookup fails, or there is no recordset, the ID stays 1.
        PassOver([&] {
            if (oRS->RecordCount() > 0) oRS->MoveLast();
        });
        PassOver([&] { id = oRS->NextID(); });
    }
    lblID->setText(QString::number(id));
    for (QLineEdit* box : {txtName, txtAddress, txtCity, txtPhone1, txtPhone2, txtComments, txtEmail1, txtEmail2})
        box->clear();
    if (txtName->isVisible() && txtName->isEnabled()) txtName->setFocus();
}

// Turns Save off after a save or a move. Within this class only ContactNew turns it on again.
void fContactProps::ButtonsBrowsing() {
    btnSave->setEnabled(false);
    btnNew->setEnabled(true);
    btnDelete->setEnabled(true);
}

void fContactProps::ContactSave() {
    if (!oRS) return;
    // Only a new contact or the row shown can be written.
    if (!bAddNew && !HasCurrentRow()) return;
    // AddNew or Edit opens the row, the fields are set, and Update writes them, so this order must
    // be kept. An error at any step ends in the one handler below.
    try {
        if (bAddNew)
            oRS->AddNew();
        else
            oRS->Edit();
        oRS->SetField(QStringLiteral("ID"), shownId(lblID));
        oRS->SetField(QStringLiteral("Name"), txtName->text());
        oRS->SetField(QStringLiteral("Address"), txtAddress->text());
        oRS->SetField(QStringLiteral("City"), txtCity->text());
        oRS->SetField(QStringLiteral("Phone1"), txtPhone1->text());
        oRS->SetField(QStringLiteral("Phone2"), txtPhone2->text());
        oRS->SetField(QStringLiteral("Comments"), txtComments->text());
        oRS->SetField(QStringLiteral("EmailAddress1"), txtEmail1->text());
        oRS->SetField(QStringLiteral("EmailAddress2"), txtEmail2->text());
        oRS->Update();
        // The saved contact becomes the current row: a new one is the last
        // row; an existing one is the row shown, whatever other rows share
        // its ID.
        if (bAddNew) oRS->MoveLast();
    } catch (const RuntimeError& e) {
        UtilsMdl::MsgBoxShow(e.Description(), MsgBoxStyle::Information);
        // Leaving here keeps bAddNew, the buttons and the typed text as they were, so the user can
        // correct a field and press Save again.
        return;
    }
    ButtonsBrowsing();
    // Cleared only after a successful write, and after the MoveLast above has tested it. A further
    // save then edits the row instead of adding a second one.
    bAddNew = false;
}

void fContactProps::RecordMove(Move move) {
    // Moving away gives up an unsaved new contact, even when the table turns out to be empty.
    bAddNew = false;
    ButtonsBrowsing();
    if (!oRS || oRS->RecordCount() == 0) {
        if (oRS) ShowNoContact();
        return;
    }
    PassOver([&] {
        switch (move) {
            case Move::First: oRS->MoveFirst(); break;
            case Move::Last: oRS->MoveLast(); break;
            case Move::Next:
                // A step past the last row lands on the end marker, which has no fields to show.
                // Going back to the last row keeps that contact on screen; Previous does the same
                // at the first row.
                oRS->MoveNext();
                if (oRS->Eof()) oRS->MoveLast();
                break;
            case Move::Previous:
                oRS->MovePrevious();
                if (oRS->Bof()) oRS->MoveFirst();
                break;
        }
    });
    ContactToForm();
}

void fContactProps::ContactDelete() {
    if (!oRS || oRS->RecordCount() == 0) return;
    if (UtilsMdl::MsgBoxShow(QStringLiteral("Are you sure you want to delete this contact ?"), 36) != MsgBoxResult::Yes)
        return;
    // Taken from the label before the deletion, because the deleted row can no longer supply it
    // and the search for a neighbour needs it.
    const double id = shownId(lblID);
    try {
        // The row shown is the current one unless something moved it; only
        // then is it looked up by its ID.
        bool onShown = false;
        // IDs may repeat, so a plain search could find another row with the same ID. Comparing the
        // current row first makes sure that the row on screen is the one deleted. A failed read
        // leaves onShown false and leads to the search.
        PassOver([&] { onShown = Vb::Val(Vb::CStrNullEmpty(oRS->Field(QStringLiteral("ID")))) == id; });
        if (!onShown) {
            oRS->FindFirst(static_cast<std::int32_t>(id));
            if (oRS->NoMatch()) return;
        }
        oRS->Delete();
    } catch (const RuntimeError&) {
        // Gone already: nothing deleted, the window stays as it was.
        return;
    }
    if (!oRS->Bof() && !oRS->Eof()) {
        PassOver([&] {
            // The next contact shown is the one whose ID is one lower: after deleting 7 it looks
            // for 6, and if there is no 6 it goes to the first row. If the table is now empty, the
            // test below clears the form.
            oRS->FindFirst(static_cast<std::int32_t>(id) - 1);
            if (oRS->NoMatch()) oRS->MoveFirst();
        });
    }
    if (HasCurrentRow())
        ContactToForm();
    else
        ShowNoContact();
}
