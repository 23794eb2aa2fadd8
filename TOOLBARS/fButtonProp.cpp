/*
 * A modal window that edits the rows of the TV_Buttons table, with a live preview button. Prepare
 * loads the rows into m_rows and picks the one for the item's key; m_row is the current position
 * and iEditMode says whether saving inserts (1) or updates (2). Edits reach the preview through
 * the change handlers and the table only through ButtonRecordSave, which then reloads the rows.
 * The toolbar item itself is read but not changed. oToolBar must be set before Prepare, because
 * the database path and picture folder come from it.
 */
#include "fButtonProp.h"

#include "ControlProps.h"
#include "Database.h"
#include "MsgBox.h"
#include "RuntimeError.h"
#include "Runtime.h"
#include "TrovToolBar.h"
#include "TrovUtilsMdl.h"
#include "Vb.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using TrovToolBars::UtilsMdl::ListItemFind;
using TrovToolBars::UtilsMdl::MsgBoxShow;

namespace {

// The one shared window. The pointer turns null by itself when the window is destroyed, for
// example together with its parent.
QPointer<fButtonProp> g_instance;

using Twips::NewButton;
using Twips::NewTextBox;

// Selects the entry whose item data is value (none when there is none).
void selectByData(OldComboBox* list, int value) { ListItemFind(*list, value, 0, true, 0, 2); }

}  // namespace

fButtonProp::fButtonProp(QWidget* parent) : QDialog(parent), dlgPicture(this) {
    setWindowTitle(QStringLiteral("Button properties"));
    // The window was laid out for a small 8-point dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setModal(true);
    // Sizes are in twips; at 15 twips per pixel this is 336 by 259 pixels.
    const QSize client(TwipsToPixels(5040), TwipsToPixels(3885));
    setFixedSize(client);

    lblbutton = new QLabel(QStringLiteral("Key"), this);
    Twips::Move(lblbutton, 180, 430, 1100, 255);
    txtKey = NewTextBox(this, QString(), 1440, 360, 1695, 320);
    const char* const labels[] = {"Caption", "Style", "Bevel Width", "Picture FileName", "AutoSize"};
    const int tops[] = {780, 1140, 1485, 1845, 2205};
    for (int i = 0; i < 5; ++i) {
        lblButtton[i] = new QLabel(QString::fromLatin1(labels[i]), this);
        Twips::Move(lblButtton[i], 180, tops[i], 1100, 255);
    }
    // The fields stand right of the widest label: at the system's font a
    // label can be wider than the place the 8-point layout gave it. The
    // picture file's field gives up that much of its width, so it still ends
    // before its Browse button.
    int widest = PixelsToTwips(lblbutton->sizeHint().width());
    for (QLabel* label : lblButtton) widest = std::max(widest, PixelsToTwips(label->sizeHint().width()));
    // Fields never start left of 1440. If the widest label needs 1500 twips, they start at 180 +
    // 1500 + 60 = 1740, and the labels become 1740 - 180 - 15 = 1545 wide.
    const int fieldLeft = std::max(1440, 180 + widest + 60);
    for (QLabel* label : lblButtton) Twips::SetWidth(label, fieldLeft - 180 - 15);
    Twips::SetWidth(lblbutton, fieldLeft - 180 - 15);
    Twips::Move(txtKey, fieldLeft, 360, 1695, 320);
    txtCaption = NewTextBox(this, QString(), fieldLeft, 720, 1695, 320);
    cmbStyle = new OldComboBox(this);
    Twips::Move(cmbStyle, fieldLeft, 1080, 1695, 315);
    txtBevelWidth = NewTextBox(this, QStringLiteral("1"), fieldLeft, 1440, 495, 320);
    // The right edge stays at 1440 + 2535 = 3975 whatever fieldLeft is, 105 twips before the
    // Browse button at 4080.
    txtPictureFile = NewTextBox(this, QString(), fieldLeft, 1800, 2535 - (fieldLeft - 1440), 320);
    btnPictureDir = NewButton(this, QStringLiteral("Browse"), 4080, 1800, 735, 300);
    cmbAutoSize = new OldComboBox(this);
    Twips::Move(cmbAutoSize, fieldLeft, 2160, 1695, 315);
    chkOutLine = new OldCheckBox(this);
    chkOutLine->SetCaption(QStringLiteral("Outline"));
    Twips::Move(chkOutLine, 180, 2505, 1450, 255);
    chkRoundCorners = new OldCheckBox(this);
    chkRoundCorners->SetCaption(QStringLiteral("Round Corner"));
    Twips::Move(chkRoundCorners, 180, 2805, 1450, 255);
    btnPicture = new ThreeDCommand(this);
    Twips::Move(btnPicture, 4440, 2595, 375, 375);
    btnRecordPrevious = NewButton(this, QStringLiteral(">>"), 4080, 360, 735, 300);
    btnRecordNext = NewButton(this, QStringLiteral("<<"), 4080, 720, 735, 300);
    btnDel = NewButton(this, QStringLiteral("Delete"), 120, 3390, 855, 350);
    btnAdd = NewButton(this, QStringLiteral("Add"), 1040, 3390, 855, 350);
    btnApply = NewButton(this, QStringLiteral("Apply"), 2160, 3390, 855, 350);
    btnCancel = NewButton(this, QStringLiteral("Cnacel"), 3060, 3390, 855, 350);
    btnOK = NewButton(this, QStringLiteral("OK"), 3960, 3390, 855, 350);
    btnApply->setEnabled(false);

    // The 3-D button's styles and auto-size modes, by item data.
    const std::pair<const char*, int> styles[] = {
        {"Follow system", ThreeDCommand::ssFollowOS}, {"Raised", ThreeDCommand::ssWin95}, {"Flat frame", ThreeDCommand::ssWin3X},
        {"Active borders", ThreeDCommand::ssActiveBorders}, {"Borderless", ThreeDCommand::ssBorderless}};
    for (const auto& [text, value] : styles) {
        cmbStyle->AddItem(QString::fromLatin1(text));
        // NewIndex is the entry just added, so text and value stay paired wherever the list puts
        // the entry.
        cmbStyle->SetItemData(cmbStyle->NewIndex(), value);
    }
    const std::pair<const char*, int> sizes[] = {
        {"None", ThreeDCommand::ssNone}, {"Fit picture", ThreeDCommand::ssPictureToButton},
        {"Fit button", ThreeDCommand::ssButtonToPicture}};
    for (const auto& [text, value] : sizes) {
        cmbAutoSize->AddItem(QString::fromLatin1(text));
        cmbAutoSize->SetItemData(cmbAutoSize->NewIndex(), value);
    }

    // Connected only after the lists and fields have their first contents, so building the window
    // runs no handler and Apply stays disabled.
    connect(btnOK, &QPushButton::clicked, this, &fButtonProp::btnOK_Click);
    connect(btnApply, &QPushButton::clicked, this, &fButtonProp::btnApply_Click);
    connect(btnCancel, &QPushButton::clicked, this, &fButtonProp::btnCancel_Click);
    connect(btnAdd, &QPushButton::clicked, this, &fButtonProp::btnAdd_Click);
    connect(btnDel, &QPushButton::clicked, this, &fButtonProp::btnDel_Click);
    connect(btnRecordNext, &QPushButton::clicked, this, &fButtonProp::btnRecordNext_Click);
    connect(btnRecordPrevious, &QPushButton::clicked, this, &fButtonProp::btnRecordPrevious_Click);
    connect(btnPictureDir, &QPushButton::clicked, this, &fButtonProp::btnPictureDir_Click);
    connect(txtCaption, &QLineEdit::textChanged, this, &fButtonProp::txtCaption_Change);
    connect(txtBevelWidth, &QLineEdit::textChanged, this, &fButtonProp::txtBevelWidth_Change);
    connect(txtPictureFile, &QLineEdit::textChanged, this, &fButtonProp::txtPictureFile_Change);
    connect(chkOutLine, &OldCheckBox::Click, this, &fButtonProp::chkOutLine_Click);
    connect(chkRoundCorners, &OldCheckBox::Click, this, &fButtonProp::chkRoundCorners_Click);
    connect(cmbAutoSize, &OldComboBox::Click, this, &fButtonProp::cmbAutoSize_Click);

    Form_Load();
}

fButtonProp::~fButtonProp() = default;

fButtonProp* fButtonProp::Instance(QWidget* parent) {
    // The parent counts only when the window is created; while one exists, later calls return it
    // and ignore the argument.
    if (!g_instance) g_instance = new fButtonProp(parent);
    return g_instance;
}

// Null when no window is open; unlike Instance it creates none.
fButtonProp* fButtonProp::Current() { return g_instance; }

template <class F>
void fButtonProp::guarded(const char* procedure, F&& body) {
    // Exceptions must not travel out of a slot into Qt's event loop, so they end here. A body that
    // fails stops half way, and what it had already changed stays changed.
    try {
        body();
    } catch (...) {
        (void)procedure;
    }
}

// A start value only; Prepare sets the mode again once it knows whether the item has a row.
void fButtonProp::Form_Load() { iEditMode = 2; }

// ---- Showing

void fButtonProp::Prepare(std::int16_t ID, const QString& key) {
    iButtonID = ID;
    m_itemKey = key;
    loadRows();
    // The row the window edits: the catalogue row of the item's key.
    m_row = -1;
    // Letter case is ignored and the first match wins, which is the lowest ID because the rows are
    // loaded in ID order.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (Vb::CStrNullEmpty(m_rows[i].value(QStringLiteral("Key"))).compare(key, Qt::CaseInsensitive) == 0) {
            m_row = static_cast<int>(i);
            break;
        }
    // Without a row for the item, saving adds one.
    iEditMode = m_row < 0 ? 1 : 2;
    // A failure while filling does not stop the window from opening.
    guarded("FieldsFill", [&] { FieldsFill(); });
}

void fButtonProp::mShow(std::int16_t& ID, const QString& key) {
    Prepare(ID, key);
    // exec runs its own event loop, in which the window may be destroyed; self is then null and no
    // member may be touched.
    const QPointer<fButtonProp> self(this);
    exec();
    // Closed: the shared instance is unloaded.
    if (self) {
        // The shared pointer is dropped at once, since deleteLater destroys the window only later.
        // A call to Instance in between thus gets a new window and not the closing one.
        if (g_instance == self) g_instance = nullptr;
        deleteLater();
    }
}

QString fButtonProp::databasePath() const {
    // Read from the toolbar control each time, so a changed path applies to the next load or save.
    if (oToolBar && oToolBar->oUserControl) return oToolBar->oUserControl->DataBaseFileName;
    return QString();
}

QString fButtonProp::pictureFolder() const {
    if (oToolBar && oToolBar->oUserControl) return oToolBar->oUserControl->PictureFilesFolder;
    return QString();
}

// A picture file name from the field: a bare name lies in the picture folder.
QString fButtonProp::picturePath(const QString& text) const {
    const QString name = Vb::Trim(text);
    if (name.isEmpty()) return QString();
    // An absolute name is used as it stands. Otherwise "new.bmp" with the folder "/data/pics/"
    // gives "/data/pics/new.bmp".
    if (QFileInfo(name).isAbsolute()) return name;
    QString folder = pictureFolder();
    // Without a picture folder the bare name is returned, and Qt then resolves it against the
    // current directory.
    if (folder.isEmpty()) return name;
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder + QLatin1Char('/') + name;
}

bool fButtonProp::loadRows() {
    // The old rows go first, so after a failure the list holds only what was read up to then.
    // m_row is not adjusted here: each caller has to set it again after loading.
    m_rows.clear();
    try {
        std::unique_ptr<Database> db = Database::Open(databasePath());
        Recordset rows = db->OpenRecordset(QStringLiteral("SELECT * FROM TV_Buttons ORDER BY ID"));
        while (!rows.Eof()) {
            QVariantMap row;
            // Values are kept under the table's own column names, and the map is case-sensitive,
            // so lookups must spell them the same way. An absent column reads as an invalid value.
            for (const QString& name : rows.FieldNames()) row.insert(name, rows.Field(name));
            m_rows.push_back(row);
            rows.MoveNext();
        }
        return true;
    } catch (...) {
        return false;
    }
}

QVariantMap fButtonProp::CurrentRow() const {
    // An empty map means there is no current row. Callers test for that instead of checking m_row
    // themselves.
    if (m_row < 0 || m_row >= static_cast<int>(m_rows.size())) return QVariantMap();
    return m_rows[static_cast<size_t>(m_row)];
}

void fButtonProp::FieldsFill() {
    const QVariantMap row = CurrentRow();
    // The live item is used only for its own row, or when there is no row at all. Stepping to
    // another row shows that row's stored values.
    const bool itemRow = row.isEmpty() || Vb::CStrNullEmpty(row.value(QStringLiteral("Key"))).compare(m_itemKey, Qt::CaseInsensitive) == 0;
    cButton* item = nullptr;
    // Item raises when the toolbar has no such key; item then stays null and the row is used.
    if (itemRow && oToolBar) PassOver([&] { item = oToolBar->Item(m_itemKey); });
    if (!item) {
        // A row of the catalogue other than the item's: the fields show the row.
        if (!row.isEmpty()) fillFromRow(row);
        return;
    }
    txtKey->setText(item->Key());
    // What the item does not hold itself comes from its catalogue row.
    QString caption = item->Caption;
    if (caption.isEmpty()) caption = Vb::CStrNullEmpty(row.value(QStringLiteral("Caption")));
    QString pictureFile = item->PictureFileName();
    if (pictureFile.isEmpty()) pictureFile = Vb::CStrNullEmpty(row.value(QStringLiteral("PictureFileName")));
    txtCaption->setText(caption);
    txtBevelWidth->setText(QStringLiteral("1"));
    txtPictureFile->setText(pictureFile);
    selectByData(cmbAutoSize, 1);
    chkOutLine->SetValue(item->OutLine ? 1 : 0);
    chkRoundCorners->SetValue(1);
    SetControlTag(btnPicture, QString::number(item->ID) + QLatin1Char(';'));
    // Style raises for a combo or check box, which leaves the style list as it was.
    PassOver([&] { selectByData(cmbStyle, item->Style()); });
    const QPixmap picture = item->Picture();
    if (!picture.isNull()) {
        btnPicture->SetPicture(picture);
    } else {
        const QString path = picturePath(pictureFile);
        // With neither a picture in the item nor a file on disk the preview keeps its old picture;
        // the stepping handlers empty it beforehand through FieldsClear.
        if (!path.isEmpty() && QFileInfo(path).isFile()) btnPicture->SetPicture(QPixmap(path));
    }
    // The preview follows the fields as their handlers set it.
    txtBevelWidth_Change();
    // The handlers are called directly because a signal may not come: QLineEdit, for one, emits
    // textChanged only when the text really changes.
    chkOutLine_Click();
    chkRoundCorners_Click();
    btnApply->setEnabled(true);
}

void fButtonProp::fillFromRow(const QVariantMap& row) {
    const QString key = Vb::CStrNullEmpty(row.value(QStringLiteral("Key")));
    txtKey->setText(key);
    txtCaption->setText(Vb::CStrNullEmpty(row.value(QStringLiteral("Caption"))));
    QString bevel = Vb::CStrNullEmpty(row.value(QStringLiteral("BevelWidth")));
    txtBevelWidth->setText(bevel.isEmpty() ? QStringLiteral("1") : bevel);
    txtPictureFile->setText(Vb::CStrNullEmpty(row.value(QStringLiteral("PictureFileName"))));
    // Each value is converted on its own, so one that cannot be converted leaves its field alone
    // and does not stop the rest. AutoSize and Style can be unset, since a save writes them only
    // when an entry is selected.
    PassOver([&] { selectByData(cmbAutoSize, Vb::CLng(row.value(QStringLiteral("AutoSize")))); });
    PassOver([&] { selectByData(cmbStyle, Vb::CLng(row.value(QStringLiteral("Style")))); });
    PassOver([&] { chkOutLine->SetValue(Vb::CBool(row.value(QStringLiteral("OutLine"))) ? 1 : 0); });
    PassOver([&] { chkRoundCorners->SetValue(Vb::CBool(row.value(QStringLiteral("RoundCorners"))) ? 1 : 0); });
    SetControlTag(btnPicture, Vb::CStrNullEmpty(row.value(QStringLiteral("ID"))) + QLatin1Char(';'));
    QPixmap picture;
    if (oToolBar && oToolBar->oUserControl) picture = oToolBar->oUserControl->PictureGet(key);
    // Set even when the lookup found nothing, so that the previous row's picture does not stay in
    // view.
    btnPicture->SetPicture(picture);
    txtBevelWidth_Change();
    chkOutLine_Click();
    chkRoundCorners_Click();
}

void fButtonProp::FieldsClear() {
    // The key field is left alone. After Add it still shows the former key, and saving is refused
    // for as long as another row holds that key.
    txtCaption->clear();
    txtPictureFile->clear();
    txtBevelWidth->setText(QStringLiteral("1"));
    PassOver([&] { cmbAutoSize->SetListIndex(0); });
    // A list position, not item data: 3 is the entry added fourth, "Active borders".
    PassOver([&] { cmbStyle->SetListIndex(3); });
    chkOutLine->SetValue(0);
    chkRoundCorners->SetValue(1);
    PassOver([&] { btnPicture->SetAutoSize(ThreeDCommand::ssNone); });
    btnPicture->SetPicture(QPixmap());
    // Auto-size may have changed the preview's size, so it is switched off first and the fixed
    // size set afterwards.
    Twips::SetWidth(btnPicture, 380);
    Twips::SetHeight(btnPicture, 370);
}

// ---- Live preview

void fButtonProp::txtBevelWidth_Change() {
    // A width the preview cannot take leaves it as it was.
    PassOver([&] { btnPicture->SetBevelWidth(Vb::CInt(Vb::Val(txtBevelWidth->text()))); });
    btnApply->setEnabled(true);
}

void fButtonProp::chkOutLine_Click() {
    // Only the value 1 counts as ticked; the save reads both check boxes the same way.
    btnPicture->SetOutline(chkOutLine->Value() == 1);
    btnApply->setEnabled(true);
}

void fButtonProp::chkRoundCorners_Click() {
    btnPicture->SetRoundedCorners(chkRoundCorners->Value() == 1);
    btnApply->setEnabled(true);
}

void fButtonProp::cmbAutoSize_Click() {
    // With nothing selected the index is negative and there is no item data to read.
    if (cmbAutoSize->ListIndex() >= 0)
        PassOver([&] { btnPicture->SetAutoSize(cmbAutoSize->ItemData(cmbAutoSize->ListIndex())); });
    btnApply->setEnabled(true);
}

void fButtonProp::txtCaption_Change() { btnApply->setEnabled(true); }

void fButtonProp::txtPictureFile_Change() { btnApply->setEnabled(true); }

void fButtonProp::showPictureFile() {
    const QString path = picturePath(txtPictureFile->text());
    // A name that does not lead to an existing file leaves the preview unchanged.
    if (!path.isEmpty() && QFileInfo(path).isFile()) btnPicture->SetPicture(QPixmap(path));
}

void fButtonProp::btnPictureDir_Click() {
    guarded("btnPictureDir_Click", [&] {
        // The filter already contains "|", so FileOpenDialogShow does not double it and only
        // appends its own entry for all files.
        QString filter = QStringLiteral("BitMaps|*.Bmp;*.Dib|MetaFiles|*.Wmf|Icons|*.ico;*.Cur|All Files|*.*");
        const QString chosen = TrovToolBars::UtilsMdl::FileOpenDialogShow(
            dlgPicture, &filter, QStringLiteral("*.Bmp;*.Wmf;*.Ico;*.Dib;*.Cur"), 0, QStringLiteral("Picture Select"));
        // Closed without a choice, the box hands back its starting pattern:
        // the field keeps what it held.
        if (dlgPicture.FileTitle().isEmpty()) return;
        txtPictureFile->setText(chosen);
        // A file in the picture folder is kept by its bare name, as the
        // catalogue keeps its picture files.
        const QFileInfo file(dlgPicture.FileName);
        QString folder = pictureFolder();
        while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        // Canonical paths are compared so that links and different spellings of one folder still
        // match. With the folder "/data/pics", the file "/data/pics/new.bmp" is kept as "new.bmp",
        // and picturePath puts the folder back when the file is needed.
        if (!folder.isEmpty() && QDir(folder).canonicalPath() == file.absoluteDir().canonicalPath())
            txtPictureFile->setText(dlgPicture.FileTitle());
        else
            txtPictureFile->setText(dlgPicture.FileName);
        showPictureFile();
    });
}

// ---- Saving and the catalogue rows

void fButtonProp::btnApply_Click() { ButtonApply(); }

void fButtonProp::btnOK_Click() {
    ButtonApply();
    done(QDialog::Accepted);
}

void fButtonProp::btnCancel_Click() { done(QDialog::Rejected); }

void fButtonProp::ButtonApply() { ButtonRecordSave(); }

void fButtonProp::ButtonRecordSave() {
    // Caption and key are checked before the database is opened, so a refused entry touches
    // nothing. Blanks alone count as empty.
    if (Vb::Trim(txtCaption->text()).isEmpty()) {
        MsgBoxShow(QStringLiteral("Must Enter Caption"));
        return;
    }
    if (Vb::Trim(txtKey->text()).isEmpty()) {
        MsgBoxShow(QStringLiteral("Must Enter Key"));
        return;
    }
    try {
        std::unique_ptr<Database> db = Database::Open(databasePath());
        // An invalid value stands for no selection; the updates below then leave the column as it
        // is.
        const QVariant autoSize = cmbAutoSize->ListIndex() >= 0 ? QVariant(cmbAutoSize->ItemData(cmbAutoSize->ListIndex())) : QVariant();
        const QVariant style = cmbStyle->ListIndex() >= 0 ? QVariant(cmbStyle->ItemData(cmbStyle->ListIndex())) : QVariant();
        const int outline = chkOutLine->Value() == 1 ? 1 : 0;
        const int round = chkRoundCorners->Value() == 1 ? 1 : 0;
        const QVariantMap row = CurrentRow();
        // An insert also happens in mode 2 when there is no current row, because there would be no
        // ID to update.
        const bool adding = iEditMode == 1 || row.isEmpty();
        int id = 0;
        // The key check, the choice of a new ID and the writes share one transaction, so the row
        // is stored with all its values or not at all.
        db->BeginTrans();
        try {
            // A key belongs to one button: the layouts find a button's row by
            // its key, letter case ignored, so a second row with the same key
            // would leave one of the two buttons without its picture. Keys
            // compare trimmed of blanks, as the check above trims them
            // (SQLite's trim() takes blanks only).
            Recordset holder = db->OpenRecordset(
                QStringLiteral("SELECT ID, Caption FROM TV_Buttons WHERE trim(\"Key\")=? COLLATE NOCASE AND ID<>? ORDER BY ID"),
                {Vb::Trim(txtKey->text()), adding ? QVariant(0) : row.value(QStringLiteral("ID"))});
            if (!holder.Eof()) {
                // Rolled back before the message appears, so the transaction does not stay open
                // while the box waits for an answer.
                db->Rollback();
                MsgBoxShow(QStringLiteral("The key \"") + txtKey->text() + QStringLiteral("\" already belongs to the button \"") +
                           Vb::CStrNullEmpty(holder.Field(QStringLiteral("Caption"))) +
                           QStringLiteral("\". Enter a key no other button has."));
                return;
            }
            if (adding) {
                // IDs 1, 2 and 7 give 8, and an empty table gives 1. New IDs thus start above 0,
                // which is why the check above can pass 0 to exclude no row when adding.
                Recordset next = db->OpenRecordset(QStringLiteral("SELECT IFNULL(MAX(ID), 0) + 1 AS NextID FROM TV_Buttons"));
                id = Vb::CLng(next.Field(QStringLiteral("NextID")));
                db->Execute(QStringLiteral("INSERT INTO TV_Buttons (ID, \"Key\", Caption, BevelWidth, PictureFileName, OutLine, "
                                           "RoundCorners) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {id, txtKey->text(), txtCaption->text(), txtBevelWidth->text(), txtPictureFile->text(), outline, round});
            } else {
                id = Vb::CLng(row.value(QStringLiteral("ID")));
                // Values are bound as parameters, so quotes in a caption need no escaping. Key is
                // quoted because it is an SQL keyword.
                db->Execute(QStringLiteral("UPDATE TV_Buttons SET \"Key\"=?, Caption=?, BevelWidth=?, PictureFileName=?, OutLine=?, "
                                           "RoundCorners=? WHERE ID=?"),
                            {txtKey->text(), txtCaption->text(), txtBevelWidth->text(), txtPictureFile->text(), outline, round, id});
            }
            // Written separately from the main statement so that a list without a selection does
            // not overwrite the stored value.
            if (autoSize.isValid()) db->Execute(QStringLiteral("UPDATE TV_Buttons SET AutoSize=? WHERE ID=?"), {autoSize, id});
            if (style.isValid()) db->Execute(QStringLiteral("UPDATE TV_Buttons SET Style=? WHERE ID=?"), {style, id});
            db->CommitTrans();
        } catch (...) {
            // Undoes the partial save and passes the error on to the outer handler, which shows
            // it.
            db->Rollback();
            throw;
        }
        // Closes this connection before loadRows opens its own.
        db.reset();
        loadRows();
        m_row = -1;
        // Row positions can change with a reload, so the saved row is found again by its ID.
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (Vb::CLng(m_rows[i].value(QStringLiteral("ID"))) == id) m_row = static_cast<int>(i);
        // From here on the row exists, so another Apply updates it. After a failed save this line
        // is not reached and the mode stays as it was for a new try.
        iEditMode = 2;
    } catch (...) {
        // Must be called inside the catch block, as it takes no argument and reads the exception
        // being handled.
        const RuntimeError e = CurrentError();
        MsgBoxShow(QStringLiteral("The button could not be saved.\n") + e.Description(), MsgBoxStyle::Exclamation);
    }
}

void fButtonProp::btnAdd_Click() {
    guarded("btnAdd_Click", [&] {
        // The position moves to the last row, so stepping continues from there. Mode 1 alone makes
        // the next save an insert, since CurrentRow still returns that last row.
        if (!m_rows.empty()) m_row = static_cast<int>(m_rows.size()) - 1;
        iEditMode = 1;
        FieldsClear();
    });
}

void fButtonProp::btnDel_Click() {
    guarded("btnDel_Click", [&] {
        const QVariantMap row = CurrentRow();
        if (row.isEmpty()) return;
        // Any answer but Yes keeps the row.
        if (MsgBoxShow(QStringLiteral("Are you sure you want to delete the button?"), 36) != MsgBoxResult::Yes) return;
        {
            // The inner block closes the connection before the rows are loaded again.
            std::unique_ptr<Database> db = Database::Open(databasePath());
            db->Execute(QStringLiteral("DELETE FROM TV_Buttons WHERE ID=?"), {Vb::CLng(row.value(QStringLiteral("ID")))});
        }
        loadRows();
        // The last remaining row becomes current. With none left m_row is -1 and the fields keep
        // their contents.
        m_row = m_rows.empty() ? -1 : static_cast<int>(m_rows.size()) - 1;
        if (m_row >= 0) FieldsFill();
    });
}

void fButtonProp::btnRecordNext_Click() {
    guarded("btnRecordNext_Click", [&] {
        // Stops at the last row. From -1, with no current row, the step leads to row 0 if there is
        // one.
        if (m_row + 1 >= static_cast<int>(m_rows.size())) return;
        ++m_row;
        // Stepping away drops an addition that was begun but not saved.
        iEditMode = 2;
        // Cleared first because FieldsFill can skip values, which would otherwise show through
        // from the row before.
        FieldsClear();
        FieldsFill();
        // Must come last: filling the fields runs the change handlers, and they enable Apply
        // although the user has changed nothing.
        btnApply->setEnabled(false);
    });
}

void fButtonProp::btnRecordPrevious_Click() {
    guarded("btnRecordPrevious_Click", [&] {
        // Covers both the first row and the case of no current row.
        if (m_row <= 0) return;
        --m_row;
        iEditMode = 2;
        FieldsClear();
        FieldsFill();
        // Again after filling, for the same reason as in the other direction.
        btnApply->setEnabled(false);
    });
}
