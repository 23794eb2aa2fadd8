/*
 * Lets the user move contacts between two sorted lists and hands back the right one. mShow runs
 * the whole cycle: it opens the database, fills the left list, adds and preselects what the caller
 * passed, runs the window modally and unloads it again. Each row carries a contact ID as item
 * data, and that ID is the link back to the recordset, which the contact editor shares.
 * SelectedContactsCollect is the one place that writes the results. They outlive the unload and
 * are not cleared by a cancel, so a caller must test bConfirm first.
 */
#include "fContacts.h"

#include "ControlProps.h"
#include "DialogLayout.h"
#include "Database.h"
#include "DialogPictures.h"
#include "ListBox.h"
#include "ListBoxModule.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "ThreeDCommand.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "fContactProps.h"
#include "mContacts.h"
#include "mMail.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace {

// Separates the pieces both in the strings mShow takes and in the names and IDs handed back.
const QString kPiece = QStringLiteral(";");
const QString kForward = QStringLiteral("");

ThreeDCommand* newButton(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                         int height) {
    auto* b = new ThreeDCommand(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    Twips::Move(b, left, top, width, height);
    return b;
}

ThreeDCommand* newMoveButton(QWidget* parent, const char* name, int count, bool right, int top) {
    ThreeDCommand* b = newButton(parent, name, QString(), 3120, top, 615, 255);
    // The picture is 6 pixels narrower and 4 lower than the button. At 15 twips to the pixel a
    // button of 615 by 255 is 41 by 17 pixels, and its picture 35 by 13.
    b->SetPicture(DialogPictures::Triangles(count, right, false, QSize(TwipsToPixels(615) - 6, TwipsToPixels(255) - 4)));
    return b;
}

// Because the list is sorted, a new row need not land at the end. Code that adds a row must ask
// NewIndex for its place before setting its ID.
ListBox* newList(QWidget* parent, const char* name, int left) {
    auto* l = new ListBox(parent);
    l->setObjectName(QLatin1String(name));
    l->SetSorted(true);
    l->SetMultiSelect(ListBox::MultiSelectExtended);
    // Every row is one line of text: the list need not measure each.
    l->setUniformItemSizes(true);
    Twips::Move(l, left, 750, 2535, 2400);
    return l;
}

}  // namespace

fContacts::fContacts(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fContacts"));
    setWindowTitle(QStringLiteral("Contacts"));
    setFixedSize(TwipsToPixels(6750), TwipsToPixels(4170));

    Label1 = new QLabel(QStringLiteral("Items to Choose"), this);
    Twips::Move(Label1, 240, 480, 1575, 255);
    lstOptional = newList(this, "lstOptional", 240);
    Label2 = new QLabel(QStringLiteral("Selected Items"), this);
    Twips::Move(Label2, 4080, 480, 1575, 255);
    lstSelected = newList(this, "lstSelected", 4050);

    btnOptAdd = newMoveButton(this, "btnOptAdd", 1, true, 1200);
    btnOptAddAll = newMoveButton(this, "btnOptAddAll", 2, true, 1485);
    btnOptRemove = newMoveButton(this, "btnOptRemove", 1, false, 1995);
    btnOptRemoveAll = newMoveButton(this, "btnOptRemoveAll", 2, false, 2280);
    btnAdd = newButton(this, "btnAdd", QStringLiteral("Add"), 240, 3240, 615, 255);
    btnProps = newButton(this, "btnProps", QStringLiteral("Props"), 960, 3240, 615, 255);
    btnDel = newButton(this, "btnDel", QStringLiteral("Delete"), 1680, 3240, 615, 255);
    btnCancel = newButton(this, "btnCancel", QStringLiteral("&Cancel"), 4800, 3660, 870, 360);
    btnOK = newButton(this, "btnOK", QStringLiteral("&OK"), 5760, 3660, 870, 360);

    setTabOrder(lstSelected, lstOptional);
    setTabOrder(lstOptional, btnOK);
    setTabOrder(btnOK, btnOptRemove);
    setTabOrder(btnOptRemove, btnOptAdd);
    setTabOrder(btnOptAdd, btnOptAddAll);
    setTabOrder(btnOptAddAll, btnOptRemoveAll);
    setTabOrder(btnOptRemoveAll, btnCancel);
    setTabOrder(btnCancel, btnAdd);
    setTabOrder(btnAdd, btnDel);
    setTabOrder(btnDel, btnProps);

    connect(btnOptAdd, &ThreeDCommand::Click, this, [this] {
        ListBoxModule::ListBoxMoveSelected(*lstOptional, *lstSelected, true);
        // The click took the focus to the button; giving it back to the source list lets the user
        // go on choosing there. A double click needs no such step.
        lstOptional->setFocus();
    });
    connect(lstOptional, &QListWidget::itemDoubleClicked, this,
            [this] { ListBoxModule::ListBoxMoveSelected(*lstOptional, *lstSelected, true); });
    connect(btnOptAddAll, &ThreeDCommand::Click, this,
            [this] { ListBoxModule::ListBoxMoveAll(*lstOptional, *lstSelected, true); });
    connect(btnOptRemove, &ThreeDCommand::Click, this, [this] {
        ListBoxModule::ListBoxMoveSelected(*lstSelected, *lstOptional, true);
        lstSelected->setFocus();
    });
    connect(lstSelected, &QListWidget::itemDoubleClicked, this,
            [this] { ListBoxModule::ListBoxMoveSelected(*lstSelected, *lstOptional, true); });
    connect(btnOptRemoveAll, &ThreeDCommand::Click, this,
            [this] { ListBoxModule::ListBoxMoveAll(*lstSelected, *lstOptional, true); });
    connect(btnAdd, &ThreeDCommand::Click, this, [this] { ContactEdit(true); });
    connect(btnProps, &ThreeDCommand::Click, this, [this] {
        // Props needs an existing row, so the selection is checked first. Add works with an empty
        // list too and skips the check.
        if (SelectionChecked()) ContactEdit(false);
    });
    connect(btnDel, &ThreeDCommand::Click, this, &fContacts::ContactsDelete);
    connect(btnOK, &ThreeDCommand::Click, this, &fContacts::SelectedContactsCollect);
    connect(btnCancel, &ThreeDCommand::Click, this, [this] {
        m_confirm = false;
        reject();
    });
    DialogLayout::WidenToFitCaptions(this);
}

fContacts::~fContacts() = default;

// These keys go through the buttons rather than QDialog's own handling, so Enter runs the address
// checks of OK and Escape clears m_confirm like a click on Cancel.
void fContacts::keyPressEvent(QKeyEvent* event) {
    // OK is the default button and Cancel the cancel button.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: btnOK->click(); return;
        case Qt::Key_Escape: btnCancel->click(); return;
        default: QDialog::keyPressEvent(event);
    }
}

bool fContacts::Form_Load() {
    // Already loaded: filling again would touch a list the user may be working on.
    if (m_records) return true;
    try {
        m_db = Database::Open(mMail::MailDatabasePath(), Database::Mode::ReadWrite);
        m_records = std::make_unique<ContactsRecordset>(*m_db);
    } catch (const RuntimeError& e) {
        // The recordset works on the database, so it is released first, here and in Form_Unload.
        // Emptying both also lets the next mShow try the load again.
        m_records.reset();
        m_db.reset();
        UtilsMdl::MsgBoxShow(e.Description(), MsgBoxStyle::Information);
        return false;
    }
    FillOptional();
    // Pending messages run here, so the window can be closed before it is ever run modally. done()
    // then sets m_closed, which mShow tests.
    pump();
    return true;
}

// Clears the lists and closes the database, but leaves the output members for the caller to read.
void fContacts::Form_Unload() {
    lstOptional->Clear();
    lstSelected->Clear();
    m_records.reset();
    m_db.reset();
}

void fContacts::FillOptional() {
    // Painting is held back while the rows go in, so a long address book is drawn once and not row
    // by row. Needs an open recordset.
    lstOptional->setUpdatesEnabled(false);
    UtilsMdl::ListFillFromRecordset(*lstOptional, QStringLiteral("Name"), QStringLiteral("ID"), *m_records);
    lstOptional->setUpdatesEnabled(true);
}

// QDialog sends both accept() and reject() through here, so one override notices either way of
// closing.
void fContacts::done(int result) {
    m_closed = true;
    QDialog::done(result);
}

void fContacts::mShow(const QString& pOptionalItems, const QString& pSelectedItems) {
    // Both flags are reset before the load, because the load can itself set m_closed. If the load
    // fails, m_confirm stays false and the caller sees a cancel.
    m_confirm = false;
    m_closed = false;
    if (!Form_Load()) return;

    // Pieces count from 1, a name at i and its ID at i + 1. "Ann;5;Bob;9;" gives Ann with 5 at i =
    // 1 and Bob with 9 at i = 3; at i = 5 the ID is empty and the loop ends. The string length is
    // only an upper bound on the pieces.
    for (int i = 1; i <= pOptionalItems.size(); i += 2) {
        const QString id = UtilsMdl::StringPieceGet(pOptionalItems, i + 1, kPiece, kForward);
        if (Vb::Trim(id).isEmpty()) break;
        lstOptional->AddItem(UtilsMdl::StringPieceGet(pOptionalItems, i, kPiece, kForward));
        // An ID that cannot be converted is passed over: the row stays in the list without it.
        PassOver([&] { lstOptional->SetItemData(lstOptional->NewIndex(), Vb::CLng(Vb::Val(id))); });
    }

    // Holds row numbers of the left list. They stay valid because no row is added there or removed
    // between the search and the copying.
    QList<int> found;
    for (int i = 1; i <= pSelectedItems.size(); ++i) {
        std::int32_t id = 0;
        // "5;9;" gives 5, then 9, then an empty piece that counts as 0 and ends the loop. A piece
        // that fails to convert ends it as well.
        if (!PassOver([&] { id = Vb::CLng(Vb::Val(UtilsMdl::StringPieceGet(pSelectedItems, i, kPiece, kForward))); }) ||
            id == 0)
            break;
        for (int row = 0; row < lstOptional->ListCount(); ++row) {
            // Only the first row with the ID is taken. An ID that matches no row is left out, and
            // one given twice is copied twice.
            if (lstOptional->ItemData(row) != id) continue;
            found << row;
            lstOptional->SetSelected(row, true);
            break;
        }
    }
    // Copied by text and ID; the rows stay chosen in the left list too.
    QList<QPair<QString, std::int32_t>> copies;
    for (int row : found) copies.append({lstOptional->List(row), lstOptional->ItemData(row)});
    for (const auto& c : copies) {
        lstSelected->AddItem(c.first);
        lstSelected->SetItemData(lstSelected->NewIndex(), c.second);
    }

    // A window closed during the load must not open after all. The unload below runs in either
    // case, so the database does not stay open.
    if (!m_closed) exec();
    Form_Unload();
}

bool fContacts::SelectionChecked() {
    if (lstOptional->ListCount() > 0 && lstOptional->SelCount() > 0) return true;
    UtilsMdl::MsgBoxShow(QStringLiteral("Focus first on a contact"), MsgBoxStyle::Information);
    return false;
}

void fContacts::ContactEdit(bool isNew) {
    if (!m_records) return;
    if (!isNew && lstOptional->ListCount() > 0) {
        // The focused row is edited, not the whole selection: with three rows selected, the editor
        // still opens on one.
        const int focused = lstOptional->ListIndex();
        if (focused < 0) return;
        bool found = false;
        PassOver([&] {
            // The editor shows the current row of the shared recordset, so the recordset must
            // stand on this contact before it opens.
            m_records->FindFirst(lstOptional->ItemData(focused));
            found = !m_records->NoMatch();
        });
        if (!found) return;
    }

    // The editor is a child of this window and exec() runs an event loop, so both can be destroyed
    // before it returns. The QPointer then turns null, and the test after exec() leaves before any
    // member is touched.
    QPointer<fContactProps> editor = new fContactProps(this);
    editor->oRS = m_records.get();
    editor->bAddNew = isNew;
    editor->exec();
    if (!editor) return;
    const bool confirmed = editor->bConfirm;
    delete editor.data();

    // From here every step is passed over: at worst the confirmed contact is
    // not moved into the right list.
    qint64 bookmark = 0;
    // The editor leaves the contact it last showed as the current row. Its place is kept here
    // because filling the list uses the same recordset.
    const bool haveBookmark = PassOver([&] { bookmark = m_records->Bookmark(); });
    // Done after Exit as well, since contacts may have been saved or deleted in the editor before
    // it was closed.
    FillOptional();
    if (!confirmed || !haveBookmark) return;
    PassOver([&] {
        m_records->SetBookmark(bookmark);
        const std::int32_t id = Vb::CLng(Vb::Val(Vb::CStrNullEmpty(m_records->Field(QStringLiteral("ID")))));
        const int row = UtilsMdl::ListItemFind(*lstOptional, QVariant(id), UtilsMdl::ListFind::MatchExact, true,
                                               UtilsMdl::ListFind::ResultIndex, UtilsMdl::ListFind::SearchItemData);
        // Leaves only the lambda; the contact then stays out of the right list.
        if (row < 0) return;
        lstOptional->SetSelected(lstOptional->ListIndex(), true);
        ListBoxModule::ListBoxMoveSelected(*lstOptional, *lstSelected, true);
    });
}

void fContacts::ContactsDelete() {
    if (!m_records || !SelectionChecked()) return;
    if (UtilsMdl::MsgBoxShow(QStringLiteral("Are you sure you want to delete this contact ?"), 36) != MsgBoxResult::Yes)
        return;
    try {
        // Runs from the bottom up because removing a row shifts those below it. With rows 2 and 5
        // selected, removing 5 leaves 2 in place; the other way round, row 5 would have become 4.
        for (int row = lstOptional->ListCount() - 1; row >= 0; --row) {
            if (!lstOptional->Selected(row)) continue;
            m_records->FindFirst(lstOptional->ItemData(row));
            // A contact already gone ends the deletion without a word.
            if (m_records->NoMatch()) return;
            m_records->Delete();
            // The row goes only after its contact was deleted, so an error midway leaves the list
            // in step with the table. Contacts deleted before the error stay deleted.
            lstOptional->RemoveItem(row);
        }
    } catch (const RuntimeError& e) {
        UtilsMdl::MsgBoxShow(e.Description(), MsgBoxStyle::Information);
        return;
    }
    UtilsMdl::MsgBoxShow(QStringLiteral("The contact deleted"), MsgBoxStyle::Information);
}

void fContacts::SelectedContactsCollect() {
    // Everything is gathered in locals first. A refusal halfway through then leaves the earlier
    // results untouched.
    QStringList names;
    QStringList addresses;
    QList<mMail::PickedContact> contacts;
    QString outputID;
    for (int row = 0; row < lstSelected->ListCount(); ++row) {
        const std::int32_t id = lstSelected->ItemData(row);
        names << lstSelected->List(row);
        // Each ID ends with a separator, so 5 and 9 give "5;9;", the form mShow accepts for its
        // selected items. The names are joined without a final one.
        outputID += QString::number(id) + kPiece;
        if (!m_records) continue;
        QString field;
        PassOver([&] {
            m_records->FindFirst(id);
            // Leaves only the lambda. A contact no longer in the table keeps an empty field and is
            // refused below like one without an address.
            if (m_records->NoMatch()) return;
            field = Vb::CStrNullEmpty(m_records->Field(QStringLiteral("EmailAddress1")));
        });
        // Every chosen name goes out with its own addresses: a contact whose
        // field holds no address (empty, blanks of any kind, no "@") is
        // refused here, and the picker stays open.
        const QStringList own = mMail::ContactAddresses(field);
        if (own.isEmpty()) {
            UtilsMdl::MsgBoxShow(QStringLiteral("The contact \"") + lstSelected->List(row) +
                                     QStringLiteral("\" has no e-mail address. Remove it from the selected contacts."),
                                 MsgBoxStyle::Information);
            return;
        }
        addresses << field;
        contacts.append({lstSelected->List(row), own});
    }
    m_outputID = outputID;
    m_outputNames = names.join(kPiece);
    m_outputAddresses = addresses.join(QStringLiteral("; "));
    m_outputContacts = contacts;
    // OK with an empty right list closes the window but counts as not confirmed, and the outputs
    // are then empty.
    m_confirm = lstSelected->ListCount() > 0;
    accept();
}
