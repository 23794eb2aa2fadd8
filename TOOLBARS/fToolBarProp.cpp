/*
 * Runs a modal designer for the toolbars of one control: a list picks a toolbar, a panel previews
 * its buttons, and a frame offers the catalogue's buttons for dragging. ShowDesigner sets the
 * control and start position, then Form_Load fills the catalogue and the list, and choosing an
 * entry makes its toolbar current through ToolBarShow. Each preview button is an element of
 * btnBarButton, and m_bar ties its number to a toolbar item, so the selection, key and removal
 * handlers go through ItemOfBarButton. Fields and arrow keys write straight to the toolbar and its
 * items, while bOK records how the window was closed.
 */
#include "fToolBarProp.h"

#include "ControlProps.h"
#include "Database.h"
#include "DragManager.h"
#include "MsgBox.h"
#include "RuntimeError.h"
#include "Runtime.h"
#include "TrovToolBar.h"
#include "TrovUtilsMdl.h"
#include "Vb.h"
#include "cButton.h"
#include "cToolBar.h"
#include "fButtonProp.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

using TrovToolBars::UtilsMdl::MsgBoxShow;
using TrovToolBars::UtilsMdl::StringPieceGet;

namespace {

// A guarded pointer, because the window is a child of the control's window and can be destroyed
// with it; the pointer then reads null and the next opening makes a new window.
QPointer<fToolBarProp> g_instance;

// The old window's frame around its client area, in twips.
constexpr int kFrameWidth = 120;

using Twips::NewButton;
using Twips::NewTextBox;

// Takes field n of a control tag, whose fields are separated by semicolons.
QString piece(const QString& text, int n) {
    return StringPieceGet(text, static_cast<std::int16_t>(n), QStringLiteral(";"), QStringLiteral("FORWARD"));
}

// Takes a wide integer so that the sum is tested before it is narrowed: 32760 + 10 = 32770 is
// refused here, where a cast made first would have wrapped it to a negative number.
bool fits16(long long v) {
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

// The panel and the frame must be declared in the class before the two button arrays: members are
// initialised in declaration order, and the arrays are built from those two pointers.
fToolBarProp::fToolBarProp(QWidget* parent)
    : QDialog(parent),
      pnlToolBar(new PictureBox(this)),
      frmButtons(new QGroupBox(QStringLiteral("Buttons"), this)),
      btnBarButton(pnlToolBar),
      btnButton(frmButtons) {
    setWindowTitle(QStringLiteral("Toolbars Properties"));
    // The window was laid out for a small 8-point dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setModal(true);

    lstToolBars = new ListBox(this);
    Twips::Move(lstToolBars, 5520, 960, 2295, 2595);
    btnAdd = NewButton(this, QStringLiteral("Add"), 6840, 3600, 735, 280);
    btnDel = NewButton(this, QStringLiteral("Delete"), 5880, 3600, 735, 280);
    Twips::Move(pnlToolBar, 240, 240, 7575, 495);
    pnlToolBar->SetBorderStyle(true);
    Twips::Move(frmButtons, 240, 900, 5055, 2650);
    btnButonProp = NewButton(this, QStringLiteral("Properties"), 4350, 3600, 930, 280);
    const char* const labels[] = {"Caption", "Key", "Top", "Height"};
    const int labelTops[] = {3760, 4140, 4500, 4840};
    for (int i = 0; i < 4; ++i) {
        lblProp[i] = new QLabel(QString::fromLatin1(labels[i]), this);
        Twips::Move(lblProp[i], 200, labelTops[i], 800, 255);
    }
    txtCaption = NewTextBox(this, QString(), 1300, 3720, 1935, 330);
    txtKey = NewTextBox(this, QString(), 1300, 4080, 1935, 330);
    txtTop = NewTextBox(this, QStringLiteral("0"), 1300, 4440, 615, 330);
    txtHeight = NewTextBox(this, QStringLiteral("400"), 1300, 4800, 615, 330);
    chkOutLine = new OldCheckBox(this);
    chkOutLine->SetCaption(QStringLiteral("Out Line"));
    Twips::Move(chkOutLine, 200, 5160, 1305, 255);
    btnOK = NewButton(this, QStringLiteral("OK"), 6840, 5050, 1050, 380);
    btnCancel = NewButton(this, QStringLiteral("Cancel"), 5520, 5050, 1050, 380);

    // The button templates (element 0 of each array), hidden.
    Twips::Move(btnBarButton.Template(), 1920, 0, 380, 370);
    // FillButtuns reads this template's width and height to space the catalogue, so changing the
    // size here changes the grid as well.
    Twips::Move(btnButton.Template(), 120, 360, 375, 375);
    for (ThreeDCommand* t : {btnBarButton.Template(), btnButton.Template()}) {
        t->SetButtonStyle(ThreeDCommand::ssWin95);
        t->SetBevelWidth(1);
        t->setFocusPolicy(Qt::StrongFocus);
    }

    // Each handler captures its element number, so one method serves the whole array and can find
    // the item in m_bar by that number.
    btnBarButton.SetWiring([this](int index, ThreeDCommand* b) {
        connect(b, &ThreeDCommand::Click, this, [this, index] { btnBarButton_Click(index); });
        connect(b, &ThreeDCommand::GotFocus, this, [this, index] { btnBarButton_GotFocus(index); });
        connect(b, &ThreeDCommand::MouseDown, this, [this, index](std::int16_t bt, std::int16_t s, float x, float y) {
            btnBarButton_MouseDown(index, bt, s, x, y);
        });
        connect(b, &ThreeDCommand::MouseUp, this, [this, index](std::int16_t bt, std::int16_t s, float x, float y) {
            btnBarButton_MouseUp(index, bt, s, x, y);
        });
        connect(b, &ThreeDCommand::KeyDown, this, [this, index](std::int16_t k, std::int16_t s) { btnBarButton_KeyDown(index, k, s); });
    });
    // Catalogue buttons are only sources for a drag, so they need the mouse events but no click,
    // focus or key handling.
    btnButton.SetWiring([this](int index, ThreeDCommand* b) {
        connect(b, &ThreeDCommand::MouseDown, this, [this, index](std::int16_t bt, std::int16_t s, float x, float y) {
            btnButton_MouseDown(index, bt, s, x, y);
        });
        connect(b, &ThreeDCommand::MouseUp, this, [this, index](std::int16_t bt, std::int16_t s, float x, float y) {
            btnButton_MouseUp(index, bt, s, x, y);
        });
    });

    connect(lstToolBars, &ListBox::Click, this, &fToolBarProp::lstToolBars_Click);
    connect(btnAdd, &QPushButton::clicked, this, &fToolBarProp::btnAdd_Click);
    connect(btnDel, &QPushButton::clicked, this, &fToolBarProp::btnDel_Click);
    connect(btnOK, &QPushButton::clicked, this, &fToolBarProp::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &fToolBarProp::btnCancel_Click);
    connect(btnButonProp, &QPushButton::clicked, this, &fToolBarProp::btnButonProp_Click);
    connect(chkOutLine, &OldCheckBox::Click, this, &fToolBarProp::chkOutLine_Click);
    connect(txtTop, &QLineEdit::textChanged, this, &fToolBarProp::txtTop_Change);
    connect(txtHeight, &QLineEdit::textChanged, this, &fToolBarProp::txtHeight_Change);
    connect(pnlToolBar, &PictureBox::DblClick, this, &fToolBarProp::pnlToolBar_DblClick);
    // QGroupBox has no double-click signal, so the frame's double-clicks are caught in
    // eventFilter.
    frmButtons->installEventFilter(this);

    // The drag manager is shared and outlives this window. Naming this window as the receiver
    // makes Qt drop both connections when ShowDesigner deletes it.
    DragManager& drags = DragManager::Instance();
    connect(&drags, &DragManager::DragOver, this, &fToolBarProp::onDragOver);
    connect(&drags, &DragManager::DragDrop, this, &fToolBarProp::onDragDrop);

    // Minimum and maximum height are the same, so the user can change only the width; Form_Resize
    // relies on this and lays out horizontally.
    const int clientHeight = TwipsToPixels(kClientHeight);
    setMinimumSize(TwipsToPixels(kMinClientWidth), clientHeight);
    setMaximumHeight(clientHeight);
    resize(TwipsToPixels(8040), clientHeight);
}

fToolBarProp::~fToolBarProp() = default;

fToolBarProp* fToolBarProp::Instance() { return g_instance; }

// Runs the body and swallows whatever it throws, since an exception must not travel through Qt's
// event loop. The body stops at the throw, but what it did before that stays done, so the order of
// steps in a handler decides what state a failure leaves.
template <class F>
void fToolBarProp::guarded(const char* procedure, F&& body) {
    // No failure leaves an event handler: a step that cannot be done is not done.
    try {
        body();
    } catch (...) {
        (void)procedure;
    }
}

// Opens the designer on one toolbar, counted from 1, and blocks until it closes. Returns true only
// when it was closed with OK. Edits reach the control's toolbars as they are made, so the result
// tells the caller how the window ended and does not apply or undo anything.
bool fToolBarProp::ShowDesigner(TrovToolBar& control, int toolbarIndex) {
    if (!g_instance) g_instance = new fToolBarProp(control.window());
    // The nested event loop in exec can outlast the parent window. This guarded copy shows whether
    // the dialog still exists before bOK is read or the window deleted.
    const QPointer<fToolBarProp> window = g_instance;
    window->bOK = false;
    window->oToolBarControl = &control;
    window->iToolBarIndex = static_cast<std::int16_t>(toolbarIndex);
    window->Form_Load();
    window->exec();
    if (!window) return false;
    const bool ok = window->bOK;
    // The instance is released: the next opening starts with a new one.
    if (g_instance == window) g_instance = nullptr;
    delete window.data();
    return ok;
}

// ---- Loading and layout

void fToolBarProp::Form_Load() {
    // The pointer is set back after the guarded block, not inside it, so a failure while loading
    // cannot leave the hourglass on.
    SetHourglass();
    guarded("Form_Load", [&] {
        // The catalogue buttons are made once per window; a second pass would load element numbers
        // that are already in use.
        if (!m_loaded) FillButtuns();
        m_loaded = true;
        lstToolBars->Clear();
        if (oToolBarControl) {
            for (int i = 1; i <= oToolBarControl->Count(); ++i) {
                cToolBar* toolbar = oToolBarControl->Item(i);
                lstToolBars->AddItem(toolbar->Caption);
                lstToolBars->SetItemData(lstToolBars->NewIndex(), toolbar->ID);
            }
        }
        if (lstToolBars->ListCount() > 0) {
            // Toolbars count from 1 and list entries from 0. With five toolbars, index 3 selects
            // entry 2, index 0 gives -1 and clears the selection, and index 9 gives 8, which is
            // passed over.
            const int entry = iToolBarIndex - 1;
            // A position outside the list selects nothing.
            if (entry >= -1 && entry < lstToolBars->ListCount()) lstToolBars->SetListIndex(entry);
        }
    });
    SetDefaultPointer();
    pump();
}

// Reads the catalogue's keys, then lays out one picture button per key in rows inside the frame.
// If reading fails part way, the keys already collected still get their buttons.
void fToolBarProp::FillButtuns() {
    if (!oToolBarControl) return;
    std::vector<QString> keys;
    guarded("FillButtuns", [&] {
        // The database object lives only inside this block, so it is released before any button is
        // made or PictureGet is called.
        std::unique_ptr<Database> db = Database::Open(oToolBarControl->DataBaseFileName, Database::Mode::ReadOnly);
        Recordset rows = db->OpenRecordset(QStringLiteral("SELECT \"Key\" FROM TV_Buttons ORDER BY rowid"));
        while (!rows.Eof()) {
            keys.push_back(Vb::CStrNullEmpty(rows.Field(QStringLiteral("Key"))));
            rows.MoveNext();
        }
    });
    // The start lies one step left of the first column: with buttons 375 wide, -160 + 375 + 10 =
    // 225. A new row starts at w - 150, which is also 225, so the rows line up.
    int x = -160;
    int y = 310;
    int n = 0;
    const int w = Twips::Width(btnButton.Template());
    const int h = Twips::Height(btnButton.Template());
    const int frameWidth = Twips::Width(frmButtons);
    for (const QString& key : keys) {
        ++n;
        ThreeDCommand* b = btnButton.Load(n, frmButtons);
        // Tests the right edge the next button would have, since its left would be x + w + 10. In
        // a frame 5055 wide, the twelfth button starts at 4460 and ends at 4835; a thirteenth
        // would end at 5220, so it opens a new row.
        if (x + 2 * w + 10 > frameWidth) {
            x = w - 150;
            y = y + h + 10;
        } else {
            x = x + w + 10;
        }
        b->setVisible(true);
        Twips::SetLeft(b, x);
        Twips::SetTop(b, y);
        // The key travels in the tag, and pnlToolBar_DragDrop reads it back when the button is
        // dropped on the panel.
        SetControlTag(b, key + QLatin1Char(';'));
        b->SetPicture(oToolBarControl->PictureGet(key));
        b->setToolTip(key);
    }
}

void fToolBarProp::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Form_Resize();
}

// The list is placed first, because the frame and both buttons take their position or width from
// it. At a client width of 8040 the window counts as 8160, so the list goes to 8160 - 2295 - 250 =
// 5615 and the frame becomes 5615 - 240 - 250 = 5125 wide, apart from pixel rounding.
void fToolBarProp::Form_Resize() {
    const int windowWidth = PixelsToTwips(width()) + kFrameWidth;
    Twips::SetLeft(lstToolBars, windowWidth - Twips::Width(lstToolBars) - 250);
    Twips::SetWidth(frmButtons, Twips::Left(lstToolBars) - Twips::Left(frmButtons) - 250);
    Twips::SetWidth(pnlToolBar, windowWidth - Twips::Left(pnlToolBar) - 250);
    Twips::SetLeft(btnAdd, Twips::Left(lstToolBars) + Twips::Width(lstToolBars) - Twips::Width(btnAdd));
    Twips::SetLeft(btnDel, Twips::Left(lstToolBars));
    // The window keeps its height: its client height is fixed.
}

// ---- The toolbar list and fields

void fToolBarProp::lstToolBars_Click() {
    guarded("lstToolBars_Click", [&] {
        if (lstToolBars->ListIndex() >= 0) ToolBarShow();
    });
}

void fToolBarProp::ToolBarShow() {
    // The current toolbar must change before any field is filled: setText fires the change
    // handlers, which write to the current toolbar, and would otherwise put the new toolbar's
    // height and top into the previous one.
    oCurrentToolBar = oToolBarControl->Item(lstToolBars->ListIndex() + 1);
    cToolBar* toolbar = oCurrentToolBar;
    txtCaption->setText(Vb::Trim(toolbar->Caption));
    txtKey->setText(toolbar->Key());
    txtHeight->setText(QString::number(toolbar->Height()));
    txtTop->setText(QString::number(toolbar->Top));
    chkOutLine->SetValue(toolbar->OutLine ? 1 : 0);
    std::int16_t id = toolbar->ID;
    FillToolBarsButtons(id);
}

// Drops all preview buttons and their links to items. Element 0 is kept, because it is the
// template of the array.
void fToolBarProp::unloadBarButtons() {
    for (int index : btnBarButton.Indexes()) {
        if (index == 0) continue;
        PassOver([&] {
            btnBarButton(index)->hide();
            btnBarButton.Unload(index);
        });
    }
    m_bar.clear();
}

// Rebuilds the preview from the current toolbar, numbering the buttons from 1 in item order.
// Selection and count are reset first, so nothing refers to an unloaded button even when there is
// no toolbar to show.
void fToolBarProp::FillToolBarsButtons(std::int16_t& /*toolbarID*/) {
    unloadBarButtons();
    iBarButtonsCount = 0;
    m_selectedBarButton = 0;
    iSelectedButtonID = 0;
    if (!oCurrentToolBar) return;
    cToolBar* toolbar = oCurrentToolBar;
    const std::vector<cButton*> items = toolbar->Items();
    for (cButton* item : items) {
        ++iBarButtonsCount;
        const int index = iBarButtonsCount;
        ThreeDCommand* b = nullptr;
        PassOver([&] { b = btnBarButton.Load(index, pnlToolBar); });
        // Each step is tried on its own, so one bad item does not stop the rest. A button that
        // cannot be loaded still uses up its number but gets no entry in m_bar.
        if (!b) continue;
        m_bar[index] = BarEntry{item->Key(), item};
        PassOver([&] { Twips::Move(b, item->Left, item->Top, item->Width, item->Height); });
        // The tag holds toolbar key, item ID and control type: key Main, ID 7 and type 2 give
        // "Main;7;2;".
        PassOver([&] {
            SetControlTag(b, toolbar->Key() + QLatin1Char(';') + QString::number(item->ID) + QLatin1Char(';') +
                                 QString::number(static_cast<int>(item->ControlType)) + QLatin1Char(';'));
        });
        PassOver([&] {
            if (item->ControlType == ControlButton)
                if (auto* control = qobject_cast<ThreeDCommand*>(item->Control)) b->SetPicture(control->Picture());
        });
        // Showing the button comes last, so it appears with its place and picture already set.
        PassOver([&] {
            b->setToolTip(item->ToolTip);
            b->setVisible(true);
        });
    }
}

// Runs on every keystroke, not when editing ends. Typing 40000 sets Top to 4, 40, 400 and 4000 in
// turn; the last digit passes 32767, the conversion throws, and Top keeps 4000.
void fToolBarProp::txtTop_Change() {
    guarded("txtTop_Change", [&] {
        if (!oCurrentToolBar) return;
        // A number outside the 16-bit range is refused.
        oCurrentToolBar->Top = Vb::CInt(Vb::Val(txtTop->text()));
    });
}

void fToolBarProp::txtHeight_Change() {
    guarded("txtHeight_Change", [&] {
        if (!oCurrentToolBar) return;
        oCurrentToolBar->SetHeight(Vb::Val(txtHeight->text()));
    });
}

void fToolBarProp::chkOutLine_Click() {
    if (oCurrentToolBar) oCurrentToolBar->OutLine = chkOutLine->Value() == 1;
}

void fToolBarProp::btnAdd_Click() {
    guarded("btnAdd_Click", [&] { ToolBarAdd(); });
}

// The new entry goes to the end of the list. List entry n must stand for toolbar n + 1, because
// ToolBarShow and btnDel_Click turn one number into the other.
void fToolBarProp::ToolBarAdd() {
    if (!oToolBarControl) return;
    oCurrentToolBar = oToolBarControl->AddToolbar(QStringLiteral("NoName"), QStringLiteral("NoName"));
    lstToolBars->AddItem(oCurrentToolBar->Caption);
    lstToolBars->SetItemData(lstToolBars->NewIndex(), oCurrentToolBar->ID);
    lstToolBars->SetListIndex(lstToolBars->ListCount() - 1);
}

void fToolBarProp::btnDel_Click() {
    guarded("btnDel_Click", [&] {
        const int entry = lstToolBars->ListIndex();
        if (entry < 0 || !oToolBarControl) return;
        if (MsgBoxShow(QStringLiteral("Are you sure?"), 36) != MsgBoxResult::Yes) return;
        // Both removals use the entry read before the question was asked, and together they keep
        // the list in step with the control's toolbars.
        oToolBarControl->RemoveItem(entry + 1);
        lstToolBars->RemoveItem(entry);
        if (lstToolBars->ListCount() > 0) {
            lstToolBars->SetListIndex(lstToolBars->ListCount() - 1);
        } else {
            // Nothing left to show.
            lstToolBars->SetListIndex(-1);
            // With no toolbar left, the selection is cleared too, so the Properties button and the
            // arrow keys find nothing to act on.
            oCurrentToolBar = nullptr;
            oCurrentButton = nullptr;
            unloadBarButtons();
            iBarButtonsCount = 0;
            iSelectedButtonID = 0;
            m_selectedBarButton = 0;
        }
    });
}

void fToolBarProp::btnOK_Click() {
    bOK = true;
    done(QDialog::Accepted);
}

void fToolBarProp::btnCancel_Click() {
    bOK = false;
    done(QDialog::Rejected);
}

// Escape ends a QDialog through reject without passing btnCancel_Click, so the flag is cleared
// here as well.
void fToolBarProp::reject() {
    bOK = false;
    QDialog::reject();
}

void fToolBarProp::closeEvent(QCloseEvent* e) {
    bOK = false;
    QDialog::closeEvent(e);
}

void fToolBarProp::btnButonProp_Click() {
    guarded("btnButonProp_Click", [&] {
        // The ID is 0 when nothing is selected or when the selected button came from the catalogue
        // and has no item, so there are no properties to show.
        if (iSelectedButtonID <= 0) return;
        cButton* item = ItemOfBarButton(m_selectedBarButton);
        if (!item || !oCurrentToolBar) return;
        fButtonProp* window = fButtonProp::Instance(this);
        window->oToolBar = oCurrentToolBar;
        // mShow takes the ID by reference; a local copy keeps the item's own ID out of its reach.
        std::int16_t id = item->ID;
        window->mShow(id, item->Key());
    });
}

// ---- The preview buttons

cButton* fToolBarProp::ItemOfBarButton(int index) const {
    const auto it = m_bar.find(index);
    if (it == m_bar.end() || it->second.itemKey.isEmpty() || !oCurrentToolBar) return nullptr;
    // The item is looked up by its key: positions change as items go.
    cButton* item = nullptr;
    PassOver([&] { item = oCurrentToolBar->Item(it->second.itemKey); });
    return item == it->second.item ? item : nullptr;
}

void fToolBarProp::selectBarButton(int index) {
    m_selectedBarButton = index;
    cButton* item = ItemOfBarButton(index);
    iSelectedButtonID = item ? item->ID : 0;
}

void fToolBarProp::btnBarButton_Click(int Index) { selectBarButton(Index); }

void fToolBarProp::btnBarButton_GotFocus(int Index) { selectBarButton(Index); }

// Records where inside the button it was grabbed, selects it and starts the drag. The grab point
// must be set before the drag begins, because the drop subtracts it to place the button's corner.
void fToolBarProp::btnBarButton_MouseDown(int Index, std::int16_t Button, std::int16_t, float X, float Y) {
    if (Button != 1) return;
    iGrabX = static_cast<int>(X);
    iGrabY = static_cast<int>(Y);
    selectBarButton(Index);
    oCurrentButton = ItemOfBarButton(Index);
    guarded("btnBarButton_MouseDown", [&] { DragManager::Instance().Drag(btnBarButton(Index), DragManager::vbBeginDrag); });
}

void fToolBarProp::btnBarButton_MouseUp(int Index, std::int16_t, std::int16_t, float X, float Y) {
    iGrabX = static_cast<int>(X);
    iGrabY = static_cast<int>(Y);
    guarded("btnBarButton_MouseUp", [&] { DragManager::Instance().Drag(btnBarButton(Index), DragManager::vbEndDrag); });
}

void fToolBarProp::btnBarButton_DragOver(int, QWidget*, float X, float Y, int State) {
    if (State != DragManager::vbLeave) return;
    iGrabX = static_cast<int>(X);
    iGrabY = static_cast<int>(Y);
}

void fToolBarProp::btnButton_MouseDown(int Index, std::int16_t Button, std::int16_t, float X, float Y) {
    if (Button != 1) return;
    iGrabX = static_cast<int>(X);
    iGrabY = static_cast<int>(Y);
    guarded("btnButton_MouseDown", [&] { DragManager::Instance().Drag(btnButton(Index), DragManager::vbBeginDrag); });
}

void fToolBarProp::btnButton_MouseUp(int, std::int16_t, std::int16_t, float X, float Y) {
    iGrabX = static_cast<int>(X);
    iGrabY = static_cast<int>(Y);
}

void fToolBarProp::btnButton_DragOver(int, QWidget*, float X, float Y, int State) {
    if (State != DragManager::vbLeave) return;
    iGrabX = static_cast<int>(X);
    iGrabY = static_cast<int>(Y);
}

// Key 46 removes the button and the arrow keys move or size it. Shift value 1 changes width or
// height by 10, 2 moves by 10 and 4 moves by 100; no modifier or a combination such as 3 does
// nothing. Buttons dropped from the catalogue have ID 0 and do not react.
void fToolBarProp::btnBarButton_KeyDown(int Index, std::int16_t KeyCode, std::int16_t Shift) {
    guarded("btnBarButton_KeyDown", [&] {
        if (iSelectedButtonID == 0) return;
        // The item and preview button the user acted on.
        const int element = m_selectedBarButton;
        cButton* item = ItemOfBarButton(element);
        if (!item || !btnBarButton.Exists(element)) return;
        oCurrentButton = item;
        if (KeyCode == 46) {
            BarButtonRemove(Index);
            return;
        }
        if (KeyCode < 37 || KeyCode > 40) return;
        if (Shift != 1 && Shift != 2 && Shift != 4) return;
        ThreeDCommand* b = btnBarButton(element);
        enum Field { Left, Top, Width, Height } field;
        int step = 0;
        switch (KeyCode) {
            case 38: field = Shift == 1 ? Height : Top; step = Shift == 4 ? -100 : -10; break;
            case 40: field = Shift == 1 ? Height : Top; step = Shift == 4 ? 100 : 10; break;
            case 39: field = Shift == 1 ? Width : Left; step = Shift == 4 ? 100 : 10; break;
            default: field = Shift == 1 ? Width : Left; step = Shift == 4 ? -100 : -10; break;
        }
        int current = 0;
        switch (field) {
            case Left: current = Twips::Left(b); break;
            case Top: current = Twips::Top(b); break;
            case Width: current = Twips::Width(b); break;
            case Height: current = Twips::Height(b); break;
        }
        const long long value = static_cast<long long>(current) + step;
        // Sizes stop at 0; positions stay within the item's 16-bit range.
        if (!fits16(value)) return;
        if ((field == Width || field == Height) && value < 0) return;
        const auto v = static_cast<std::int16_t>(value);
        // The preview button and the item get the same value, so refilling the preview shows the
        // button where it was left.
        switch (field) {
            case Left: Twips::SetLeft(b, v); item->Left = v; break;
            case Top: Twips::SetTop(b, v); item->Top = v; break;
            case Width: Twips::SetWidth(b, v); item->Width = v; break;
            case Height: Twips::SetHeight(b, v); item->Height = v; break;
        }
    });
}

// Removes a preview button together with its toolbar item, if it has one. The item must be looked
// up before the m_bar entry is erased, since that entry holds its key.
void fToolBarProp::BarButtonRemove(int index) {
    if (cButton* item = ItemOfBarButton(index)) {
        if (oCurrentToolBar) oCurrentToolBar->RemoveItem(item->Key());
        // The item may no longer exist after RemoveItem, so its pointer is only compared here, not
        // followed.
        if (oCurrentButton == item) oCurrentButton = nullptr;
    }
    if (m_selectedBarButton == index) {
        m_selectedBarButton = 0;
        iSelectedButtonID = 0;
    }
    m_bar.erase(index);
    if (btnBarButton.Exists(index)) {
        btnBarButton(index)->hide();
        btnBarButton.Unload(index);
    }
}

// ---- Drops and drag modes

void fToolBarProp::onDragOver(QWidget* target, QWidget* source, float X, float Y, int State) {
    // The shared drag manager reports drags from other windows too; only those that began in this
    // one are handled.
    if (!source || source->window() != this) return;
    int index = btnBarButton.IndexOf(target);
    if (index > 0) {
        btnBarButton_DragOver(index, source, X, Y, State);
        return;
    }
    index = btnButton.IndexOf(target);
    if (index > 0) btnButton_DragOver(index, source, X, Y, State);
}

void fToolBarProp::onDragDrop(QWidget* target, QWidget* source, float X, float Y) {
    if (!source || source->window() != this) return;
    if (target == pnlToolBar)
        pnlToolBar_DragDrop(source, X, Y);
    else if (target == frmButtons)
        frmButtons_DragDrop(source, X, Y);
}

// Handles two kinds of drop: a catalogue button adds a new preview button, and a button already on
// the panel is moved.
void fToolBarProp::pnlToolBar_DragDrop(QWidget* source, float X, float Y) {
    guarded("pnlToolBar_DragDrop", [&] {
        if (lstToolBars->ListIndex() < 0 || !oCurrentToolBar) {
            // The drag is cancelled before the message box opens, so it is not still running while
            // the box waits. The message asks the user to select a toolbar in the list first.
            DragManager::Instance().Drag(source, DragManager::vbCancel);
            MsgBoxShow(QStringLiteral("התמקד תחילה על סרגל כלים ברשימה"), 64);
            return;
        }
        if (btnButton.IndexOf(source) > 0) {
            const int n = static_cast<int>(Vb::Val(piece(ControlTag(source), 1)));
            // Element numbers are never reused while the preview lasts.
            const int index = std::max<int>(iBarButtonsCount, btnBarButton.UBound()) + 1;
            ThreeDCommand* b = btnBarButton.Load(index, pnlToolBar);
            iBarButtonsCount = static_cast<std::int16_t>(index);
            // A button from the catalogue stands for no item of the toolbar.
            m_bar[index] = BarEntry{};
            // Subtracting the grab point keeps the button under the pointer: grabbed 100 from its
            // left edge and dropped at 900, it lands at 800. The drop height is ignored, as new
            // buttons all start at top 45.
            Twips::SetLeft(b, static_cast<int>(X) - iGrabX);
            Twips::SetTop(b, 45);
            b->SetPicture(static_cast<ThreeDCommand*>(source)->Picture());
            SetControlTag(b, oCurrentToolBar->Key() + QLatin1Char(';') + QString::number(n) + QLatin1Char(';'));
            b->setVisible(true);
            iGrabX = 0;
            iGrabY = 0;
            return;
        }
        const int index = btnBarButton.IndexOf(source);
        if (index <= 0) return;
        ThreeDCommand* b = btnBarButton(index);
        Twips::SetLeft(b, static_cast<int>(X) - iGrabX);
        Twips::SetTop(b, static_cast<int>(Y) - iGrabY);
        b->setVisible(true);
    });
}

// Dragging a preview button back onto the catalogue frame removes it. A catalogue button dropped
// here has no number in the preview array, so nothing happens.
void fToolBarProp::frmButtons_DragDrop(QWidget* source, float, float) {
    guarded("frmButtons_DragDrop", [&] {
        const int index = btnBarButton.IndexOf(source);
        if (index > 0) BarButtonRemove(index);
    });
}

// Switches the drag mode of the preview buttons loaded at this moment between 0 and 1, leaving the
// template alone. The catalogue keeps its own mode, switched in frmButtons_DblClick.
void fToolBarProp::pnlToolBar_DblClick() {
    iBarDragMode = iBarDragMode == 0 ? 1 : 0;
    for (int index : btnBarButton.Indexes())
        if (index > 0) PassOver([&] { btnBarButton(index)->SetDragMode(iBarDragMode); });
}

void fToolBarProp::frmButtons_DblClick() {
    iCatalogueDragMode = iCatalogueDragMode == 0 ? 1 : 0;
    for (int index : btnButton.Indexes())
        if (index > 0) PassOver([&] { btnButton(index)->SetDragMode(iCatalogueDragMode); });
}

bool fToolBarProp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frmButtons && event->type() == QEvent::MouseButtonDblClick) {
        frmButtons_DblClick();
        // Returning true ends the event here, so the group box does not handle the double-click as
        // well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
