/*
 * Runs a toolbar control in which toolbars are bands of one cool bar, and each band carries a
 * picture box holding buttons, combo boxes, check boxes and separator lines. The controls come
 * from arrays whose element 0 is a template, and running counters supply the numbers of new
 * elements until Clear sets them back to 0. Control events travel the other way: the control's tag
 * leads to its item object, and the event is emitted again as a signal of this class. The flag
 * m_bandAdding ties band creation, height changes and resizing together, so that the control does
 * not react to its own layout steps.
 */
#include "TrovToolBar.h"

#include "ControlProps.h"
#include "RuntimeError.h"
#include "Runtime.h"
#include "TrovUtilsMdl.h"
#include "Vb.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPixmapCache>
#include <QResizeEvent>
#include <limits>

namespace {

// Item positions are 16-bit: a sum out of range is an overflow.
std::int16_t checked16(int value) {
    // Checked before the cast, which would wrap silently: 32760 + 10 gives 32770, which raises
    // Overflow here instead of turning into -32766.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw RuntimeError(Err::Overflow, QStringLiteral("Overflow"));
    return static_cast<std::int16_t>(value);
}

// The right edge of a toolbar's last item, or nothing when it has none.
bool lastItemEdge(const cToolBar& toolbar, int& edge) {
    // Items count from 1, so Item(n) is the last one in item order, which need not be the one
    // furthest to the right. With no items the caller's edge is left untouched.
    const int n = toolbar.ButtonsCount();
    if (n == 0) return false;
    const cButton* last = toolbar.Item(n);
    edge = checked16(last->Left + last->Width);
    return true;
}

// Keeps a flag set for the length of a scope.
struct FlagGuard {
    // Taking the reference does not set the flag; the caller does that first. The destructor
    // writes false, not the earlier value, and does so also when an exception leaves the scope.
    explicit FlagGuard(bool& f) : flag(f) {}
    ~FlagGuard() { flag = false; }
    bool& flag;
};

}  // namespace

// The design values of the combo box templates.
void TrovToolBar::comboTemplateSetup(OldComboBox* combo, bool sorted) {
    Twips::SetHeight(combo, 315);
    Twips::SetWidth(combo, 1500);
    if (sorted) combo->SetSorted(true);
}

// No array element is loaded in here, so the templates have their design values and the wiring is
// in place before a caller can load the first one.
TrovToolBar::TrovToolBar(QWidget* parent)
    : QWidget(parent),
      m_coolBar(new CoolBar(this)),
      picMain(this),
      btnMain(this),
      // Few toolbars hold a combo box: their templates are made when needed.
      cmbMain(this, [](OldComboBox* t) { comboTemplateSetup(t, false); }),
      cmbMainSorted(this, [](OldComboBox* t) { comboTemplateSetup(t, true); }),
      chkMain(this),
      LineMain1(this),
      LineMain2(this),
      m_imageListMain(new ::ImageList(this)) {
    // Registered so that these pointers can travel in a QVariant or a queued signal.
    qRegisterMetaType<cButton*>();
    qRegisterMetaType<cToolBar*>();
    // The height is fixed because it follows the rows of the cool bar; a layout may only change
    // the width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_coolBar->move(0, 0);

    // Templates (element 0 of each array).
    Twips::SetHeight(picMain.Template(), 400);
    Twips::SetWidth(picMain.Template(), 3000);
    Twips::SetWidth(btnMain.Template(), 370);
    Twips::SetHeight(btnMain.Template(), 370);
    btnMain.Template()->SetButtonStyle(ThreeDCommand::ssActiveBorders);
    btnMain.Template()->SetBevelWidth(1);
    chkMain.Template()->SetCaption(QStringLiteral("Check1"));
    Twips::SetHeight(chkMain.Template(), 370);
    Twips::SetWidth(chkMain.Template(), 1500);
    LineMain1.Template()->SetBorderColor(0x808080);
    LineMain2.Template()->SetBorderColor(0xFFFFFF);
    m_imageListMain->SetImageSize(16, 16);
    m_imageListMain->SetMaskColor(0xC0C0C0);
    loadStockImages();

    m_menu.push_back(MenuItem{QStringLiteral("All"), true, false, true});

    wireArrays();

    // Creation.
    DataBaseFileName = TrovToolBars::UtilsMdl::LibraryFolder() + QLatin1Char('/') + QLatin1String(kToolbarsDatabaseName);
    // Stored without a closing slash. PictureGet strips slashes from the end before it adds its
    // own, so a folder given either way works.
    PictureFilesFolder = TrovToolBars::UtilsMdl::LibraryFolder();
    fitHeightToContainer();
}

TrovToolBar::~TrovToolBar() {
    // Objects go before the controls they refer to.
    m_toolBars.Clear();
    // Toolbars taken out by TakeToolBar live on in this list, so it has to be emptied here as
    // well.
    m_detached.clear();
}

// One key serves as file name, cache name and image list key: "COPY" is read from the resource
// COPY.png and cached as "orv-toolbar-stock:COPY".
void TrovToolBar::loadStockImages() {
    static const char* const keys[] = {
        "COPY", "CUT", "DELETE", "FIND", "PASTE", "SAVE", "BOLD", "INDENT_IN", "INDENT_OUT",
        "CHECK_ON", "LEFT_TO_RIGHT", "RIGHT_TO_LEFT", "ALIGN_CENTER", "COLORS", "UNDO", "FONTS",
        "HELP", "ITALIC", "ALIGN_LEFT", "NEW", "OPEN", "PRINT", "PROPS", "BULLETS", "REDO",
        "ALIGN_RIGHT", "SORT_AC", "SORT_DES", "STRIKETHRU", "UNDERLINE", "GROUP", "LEVEL_UP",
        "VIEW_DETAILS", "VIEW_LIST", "VIEW_ICONS", "VIEW_SMALL_ICONS"};
    // The pictures are built into the library: each is decoded once per run
    // and shared by every toolbar.
    for (const char* key : keys) {
        const QString k = QLatin1String(key);
        const QString cacheKey = QStringLiteral("orv-toolbar-stock:") + k;
        QPixmap picture;
        if (!QPixmapCache::find(cacheKey, &picture)) {
            picture = QPixmap(QStringLiteral(":/trovtoolbars/stock/") + k + QStringLiteral(".png"));
            // A null picture is not cached, so the next control tries to decode it again. The same
            // happens to a picture the cache has dropped for lack of room.
            if (!picture.isNull()) QPixmapCache::insert(cacheKey, picture);
        }
        m_imageListMain->Add(k, picture);
    }
}

// Gives each array the function that connects its elements. The lambdas keep the control and its
// index but not the item: that is looked up when the event arrives, so an item removed in the
// meantime gives null and no signal.
void TrovToolBar::wireArrays() {
    picMain.SetWiring([this](int index, PictureBox* box) {
        connect(box, &PictureBox::MouseDown, this, [this, index](std::int16_t b, std::int16_t s, float x, float y) {
            pictureMouseDown(index, b, s, x, y);
        });
        // Only MouseDown takes the detour through pictureMouseDown, which may open the popup menu
        // first; the other mouse events of the box are passed straight on.
        connect(box, &PictureBox::MouseUp, this, [this](std::int16_t b, std::int16_t s, float x, float y) { Q_EMIT MouseUp(b, s, x, y); });
        connect(box, &PictureBox::MouseMove, this, [this](std::int16_t b, std::int16_t s, float x, float y) { Q_EMIT MouseMove(b, s, x, y); });
        connect(box, &PictureBox::Click, this, [this] { Q_EMIT Click(); });
    });
    btnMain.SetWiring([this](int index, ThreeDCommand* button) {
        const short i = static_cast<short>(index);
        connect(button, &ThreeDCommand::Click, this, [this, button, i] {
            if (cButton* item = itemFromControl(button)) Q_EMIT ButtonClick(item, i);
        });
        connect(button, &ThreeDCommand::MouseDown, this, [this, button, i](std::int16_t b, std::int16_t s, float x, float y) {
            if (cButton* item = itemFromControl(button)) Q_EMIT ButtonMouseDown(item, i, b, s, x, y);
        });
        connect(button, &ThreeDCommand::MouseMove, this, [this, button, i](std::int16_t b, std::int16_t s, float x, float y) {
            if (cButton* item = itemFromControl(button)) Q_EMIT ButtonMouseMove(item, i, b, s, x, y);
        });
        connect(button, &ThreeDCommand::MouseUp, this, [this, button, i](std::int16_t b, std::int16_t s, float x, float y) {
            if (cButton* item = itemFromControl(button)) Q_EMIT ButtonMouseUp(item, i, b, s, x, y);
        });
    });
    // Both combo box arrays share this wiring. ComboControlLoad numbers them from the one counter
    // CombosCount, so an index in ComboClick stands for one combo box across the two arrays.
    auto wireCombo = [this](int index, OldComboBox* combo) {
        const short i = static_cast<short>(index);
        connect(combo, &OldComboBox::Click, this, [this, combo, i] {
            if (cButton* item = itemFromControl(combo)) Q_EMIT ComboClick(combo, item, i);
        });
    };
    cmbMain.SetWiring(wireCombo);
    cmbMainSorted.SetWiring(wireCombo);
    chkMain.SetWiring([this](int index, OldCheckBox* check) {
        const short i = static_cast<short>(index);
        connect(check, &OldCheckBox::Click, this, [this, check, i] {
            if (cButton* item = itemFromControl(check)) Q_EMIT CheckClick(check, item, i);
        });
    });

    connect(m_coolBar, &CoolBar::HeightChanged, this, &TrovToolBar::coolBarHeightChanged);
    // While a band is being put together the bar may resize several times; those steps are kept
    // from the host.
    connect(m_coolBar, &CoolBar::Resize, this, [this] {
        if (!m_bandAdding) Q_EMIT Resize();
    });
    connect(m_coolBar, &CoolBar::Click, this, [this] { Q_EMIT Click(); });
    connect(m_coolBar, &CoolBar::DblClick, this, [this] { Q_EMIT DblClick(); });
    connect(m_coolBar, &CoolBar::MouseDown, this, &TrovToolBar::coolBarMouseDown);
    connect(m_coolBar, &CoolBar::MouseUp, this, [this](std::int16_t b, std::int16_t s, float x, float y) { Q_EMIT MouseUp(b, s, x, y); });
    connect(m_coolBar, &CoolBar::MouseMove, this, [this](std::int16_t b, std::int16_t s, float x, float y) { Q_EMIT MouseMove(b, s, x, y); });
}

// ---- Fields

void TrovToolBar::SetSQLWhere(const QString& where) {
    // The text is kept for messages and for the test whether there is a filter at all;
    // ToolBarsLoad binds the keys parsed here and does not run the text. An empty text is valid
    // and means no filter.
    m_sqlWhere = where;
    m_filterKeys.clear();
    m_filterValid = true;
    if (where.isEmpty()) return;
    // The only form this control writes: WHERE (Key='a' OR Key='b').
    const QString head = QStringLiteral("WHERE (Key='");
    const QString tail = QStringLiteral("')");
    // The length test catches a head and tail that share the quote: "WHERE (Key=')" has 13
    // characters and passes both text tests, but head and tail need 12 + 2.
    if (!where.startsWith(head) || !where.endsWith(tail) || where.size() < head.size() + tail.size()) {
        // "WHERE ()" counts as valid but leaves no keys, and ToolBarsLoad raises an error for a
        // filter without keys.
        m_filterValid = where == QLatin1String("WHERE ()");
        return;
    }
    // For WHERE (Key='a' OR Key='b') the inner part is a' OR Key='b, which splits into the keys a
    // and b. An empty inner part gives one empty key, not an empty list.
    const QString inner = where.mid(head.size(), where.size() - head.size() - tail.size());
    m_filterKeys = inner.split(QStringLiteral("' OR Key='"));
}

// ---- Toolbars

cToolBar* TrovToolBar::AddToolbar(const QString& pKey, const QString& pCaption) {
    // A key already in the collection is refused before a band is made for it.
    if (!pKey.isEmpty() && m_toolBars.Find(pKey))
        throw RuntimeError(Err::KeyAlreadyAssociated, QStringLiteral("This key is already associated with an element of this collection"));
    // It must be owned by a shared_ptr from the start, because ToolBarCollectionAdd calls
    // shared_from_this. Until that call stores it, this local pointer is the owner, so a failure
    // on the way drops it.
    auto toolbar = std::make_shared<cToolBar>();
    toolbar->oUserControl = this;
    toolbar->Add(pKey, pCaption);
    ToolBarCollectionAdd(toolbar.get(), 0);
    ToolBarsMenuBuild();
    // The caller gets a plain pointer without ownership; the collection keeps the toolbar alive.
    return toolbar.get();
}

PictureBox* TrovToolBar::ToolBarBandAdd(cToolBar* toolbar) {
    // The new number is written to ToolBarsCount only after the box has loaded, so a failed load
    // does not use it up.
    const int n = ToolBarsCount + 1;
    PictureBox* box = picMain.Load(n, m_coolBar);
    ToolBarsCount = static_cast<std::int16_t>(n);
    // The flag is raised again before each step that can change the bar's height, because
    // coolBarHeightChanged lowers it every time it ignores a change. Raised only once, it would
    // let the second change through in the middle of the setup.
    m_bandAdding = true;
    CoolBand* band = m_coolBar->Bands().Add();
    band->SetKey(toolbar->Key());
    m_bandAdding = true;
    // Leaves 20 twips beyond the box: a box of 400 twips asks for a band of at least 420.
    band->SetMinHeight(Twips::Height(box) + 20);
    m_bandAdding = true;
    band->SetChild(box);
    // The first band has no row before it; later ones each begin a row of their own.
    if (n > 1) band->SetNewRow(true);
    Twips::SetWidth(box, PixelsToTwips(m_coolBar->width()) - CoolBar::kChildMargin);
    box->show();
    // Lowered by hand, since the last step may have raised no height change to do it. The height
    // changes ignored on the way are then made up for by one fit.
    m_bandAdding = false;
    fitHeightToContainer();
    return box;
}

// The toolbar must already belong to a shared_ptr, or shared_from_this throws. This serves new
// toolbars as well as ones that TakeToolBar removed earlier.
cToolBar* TrovToolBar::ToolBarCollectionAdd(cToolBar* toolbar, std::int16_t position) {
    std::shared_ptr<cToolBar> shared = toolbar->shared_from_this();
    m_toolBars.Add(shared, toolbar->Key(), position);
    // A toolbar that comes back leaves the detached list, or Clear would clear it twice. The loop
    // stops after the erase because the iterator is no longer valid.
    for (auto it = m_detached.begin(); it != m_detached.end(); ++it)
        if (*it == shared) {
            m_detached.erase(it);
            break;
        }
    // The band that carries the toolbar's picture box takes its key; without
    // one, the band at the toolbar's number.
    CoolBand* band = nullptr;
    for (int i = 1; i <= m_coolBar->Bands().Count() && toolbar->Control; ++i)
        if (m_coolBar->Bands().Item(i)->Child() == toolbar->Control) band = m_coolBar->Bands().Item(i);
    if (!band) band = m_coolBar->Bands().Find(static_cast<int>(toolbar->ID));
    // clearToolBar finds the band by this key, so the two have to agree.
    if (band) band->SetKey(toolbar->Key());
    return toolbar;
}

// The removed toolbar moves to m_detached instead of being destroyed, because its controls still
// exist. This is also what keeps the plain pointer returned by RemoveItem usable.
std::shared_ptr<cToolBar> TrovToolBar::TakeToolBar(const QVariant& index) {
    std::shared_ptr<cToolBar> removed = m_toolBars.Remove(index);
    m_detached.push_back(removed);
    return removed;
}

cToolBar* TrovToolBar::Item(const QVariant& Index) const { return m_toolBars.Item(Index).get(); }

cToolBar* TrovToolBar::RemoveItem(const QVariant& Index) { return TakeToolBar(Index).get(); }

// A fresh list in collection order; the pointers carry no ownership.
std::vector<cToolBar*> TrovToolBar::ToolBars() const {
    std::vector<cToolBar*> out;
    for (const auto& t : m_toolBars.Items()) out.push_back(t.get());
    return out;
}

// The index is turned into text and compared as a key, with letter case counting, so it is not a
// position. If two toolbars hold the same item key, the toolbar earlier in the collection wins; no
// match gives null.
cButton* TrovToolBar::ButtonObject(const QVariant& Index) const {
    const QString key = Vb::CStrNullEmpty(Index);
    for (const auto& toolbar : m_toolBars.Items())
        for (int i = 1; i <= toolbar->ButtonsCount(); ++i) {
            cButton* item = toolbar->Item(i);
            if (item->Key() == key) return item;
        }
    return nullptr;
}

QWidget* TrovToolBar::ButtonControl(const QVariant& Index) const {
    cButton* item = ButtonObject(Index);
    return item ? item->Control.data() : nullptr;
}

// The tag holds the toolbar key and the item key with a semicolon between them: "Main;COPY" leads
// to item COPY of toolbar Main.
cButton* TrovToolBar::itemFromControl(const QObject* control) const {
    try {
        const QString tag = ControlTag(control);
        const QString toolbarKey = TrovToolBars::UtilsMdl::StringPieceGet(tag, 1, QStringLiteral(";"), QStringLiteral("FORWARD"));
        const QString itemKey = TrovToolBars::UtilsMdl::StringPieceGet(tag, 2, QStringLiteral(";"), QStringLiteral("FORWARD"));
        return Item(toolbarKey)->Item(itemKey);
    } catch (...) {
        // A control whose toolbar or item is gone raises no event.
        return nullptr;
    }
}

// ---- Item controls

ThreeDCommand* TrovToolBar::ButtonControlLoad(const QVariant& toolbarKey, std::int16_t& index) {
    cToolBar* toolbar = Item(toolbarKey);
    if (!toolbar->Control) throw ObjectNotSetError();
    int edge = 0;
    // A button goes 10 twips after the last item: with that item at 390 and 370 wide, the edge is
    // 760 and the button starts at 770. The first button starts at 10.
    const int left = lastItemEdge(*toolbar, edge) ? checked16(edge + 10) : 10;
    // An index of 0 asks for the next number, which the caller gets back through the reference.
    if (index == 0) index = checked16(ButtonsCount + 1);
    ThreeDCommand* button = btnMain.Load(index, toolbar->Control);
    // The counter only rises: at 4, a given index of 9 lifts it to 9 and the next free number is
    // 10, while an index of 2 leaves it at 4.
    if (index > ButtonsCount) ButtonsCount = index;
    Twips::SetLeft(button, left);
    button->setVisible(true);
    button->raise();
    return button;
}

OldComboBox* TrovToolBar::ComboControlLoad(const QVariant& toolbarKey, std::int16_t sorted, std::int16_t left) {
    cToolBar* toolbar = Item(toolbarKey);
    if (!toolbar->Control) throw ObjectNotSetError();
    int edge = 0;
    // A left of 0 means "after the last item", here with a gap of 50 twips; other values are used
    // as given.
    const int place = left != 0 ? left : (lastItemEdge(*toolbar, edge) ? checked16(edge + 50) : 10);
    const std::int16_t index = checked16(CombosCount + 1);
    CombosCount = index;
    // Because the two arrays share the counter, each may have gaps: plain, sorted, plain become 1,
    // 2 and 3, so cmbMain holds 1 and 3 and cmbMainSorted holds 2.
    OldComboBox* combo = (sorted != 0 ? cmbMainSorted : cmbMain).Load(index, toolbar->Control);
    Twips::SetLeft(combo, place);
    combo->setVisible(true);
    return combo;
}

OldCheckBox* TrovToolBar::CheckControlLoad(const QVariant& toolbarKey, std::int16_t left) {
    cToolBar* toolbar = Item(toolbarKey);
    if (!toolbar->Control) throw ObjectNotSetError();
    int edge = 0;
    // Same placing rule as for combo boxes, but the numbers come from a counter of their own.
    const int place = left != 0 ? left : (lastItemEdge(*toolbar, edge) ? checked16(edge + 50) : 10);
    const std::int16_t index = checked16(ChecksCount + 1);
    ChecksCount = index;
    OldCheckBox* check = chkMain.Load(index, toolbar->Control);
    Twips::SetLeft(check, place);
    check->setVisible(true);
    return check;
}

void TrovToolBar::SeperatorLinesLoad(const QVariant& toolbarKey, std::int16_t& x) {
    cToolBar* toolbar = Item(toolbarKey);
    if (!toolbar->Control) throw ObjectNotSetError();
    // A position of 0 is replaced by one 100 twips after the last item, or 100 in an empty
    // toolbar, and the caller sees the value chosen.
    if (x == 0) {
        int edge = 0;
        x = checked16((lastItemEdge(*toolbar, edge) ? edge : 0) + 100);
    }
    // Worked out before a line is loaded, so a position such as 32760, whose second line would
    // fall at 32775, raises Overflow without leaving half a separator.
    const std::int16_t second = checked16(x + 15);
    const std::int16_t index = checked16(SeperatorCount + 1);
    SeperatorCount = index;
    // Both lines keep 10 twips from the top and the bottom: in a box of 400 they run from 10 to
    // 390.
    const int bottom = Twips::Height(toolbar->Control) - 10;
    // A separator is a pair, grey and then white 15 twips to the right, with the same number in
    // both line arrays. Both lines are handed to the toolbar.
    LineControl* first = LineMain1.Load(index, toolbar->Control);
    first->SetLine(x, 10, x, bottom);
    first->show();
    toolbar->AddSeperatorItem(first);
    LineControl* white = LineMain2.Load(index, toolbar->Control);
    white->SetLine(second, 10, second, bottom);
    white->show();
    toolbar->AddSeperatorItem(white);
}

// Finds the array by the control's type. Index 0 is the template and must stay, so only numbers
// above 0 are unloaded; null or another kind of widget does nothing. The counters are not lowered,
// so a freed number is not handed out again before Clear.
void TrovToolBar::UnloadItemControl(QWidget* control) {
    if (auto* b = qobject_cast<ThreeDCommand*>(control)) {
        const int i = btnMain.IndexOf(b);
        if (i > 0) btnMain.Unload(i);
    } else if (auto* c = qobject_cast<OldComboBox*>(control)) {
        int i = cmbMain.IndexOf(c);
        if (i > 0) {
            cmbMain.Unload(i);
        } else {
            // A combo box does not tell which of the two arrays it came from, so the sorted one is
            // tried when the plain one does not know it.
            i = cmbMainSorted.IndexOf(c);
            if (i > 0) cmbMainSorted.Unload(i);
        }
    } else if (auto* k = qobject_cast<OldCheckBox*>(control)) {
        const int i = chkMain.IndexOf(k);
        if (i > 0) chkMain.Unload(i);
    }
}

void TrovToolBar::UnloadSeparatorLine(LineControl* line) {
    // The caller need not know which half of a separator this is; each call unloads one line, not
    // the pair.
    int i = LineMain1.IndexOf(line);
    if (i > 0) {
        LineMain1.Unload(i);
        return;
    }
    i = LineMain2.IndexOf(line);
    if (i > 0) LineMain2.Unload(i);
}

void TrovToolBar::UnloadPictureBox(PictureBox* box) {
    const int i = picMain.IndexOf(box);
    if (i > 0) picMain.Unload(i);
}

// ---- Bands, pictures, measures

CoolBands* TrovToolBar::Bands() const { return &m_coolBar->Bands(); }

short TrovToolBar::BandHeight(const QVariant& Index) const {
    // This is the band's minimum height, not the height it has at the moment.
    return Vb::CInt(m_coolBar->Bands().Item(Index)->MinHeight());
}

// The control's own list comes first, so a stock key such as "COPY" hides the same key in the
// host's list. An empty text is turned away before either list is asked, and PictureGet then turns
// to the layout store.
ListImage* TrovToolBar::ListImageItemGet(const QVariant& Index) const {
    if (Index.typeId() == QMetaType::QString && Index.toString().isEmpty()) return nullptr;
    ListImage* found = nullptr;
    PassOver([&] { found = m_imageListMain->Find(Index); });
    if (!found && m_hostImageList) PassOver([&] { found = m_hostImageList->Find(Index); });
    return found;
}

QWidget* TrovToolBar::ActiveControl() const {
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf does not count the widget itself, so the result is null when this control has
    // the focus rather than one of its children.
    return (focus && isAncestorOf(focus)) ? focus : nullptr;
}

void TrovToolBar::SetBorderColor(int color) {
    m_borderColor = static_cast<std::uint32_t>(color);
    Q_EMIT PropertyChanged(QStringLiteral("BorderColor"));
}

void TrovToolBar::SetBorderWidth(short width) {
    m_borderWidth = width;
    Q_EMIT PropertyChanged(QStringLiteral("BorderWidth"));
}

float TrovToolBar::TextHeight(const QString& Str) const {
    const QFontMetrics fm(font());
    // An empty text counts as one line, and a line break at the end adds one more: "a\nb\n" is
    // measured as three.
    const int lines = static_cast<int>(Str.count(QLatin1Char('\n'))) + 1;
    return static_cast<float>(PixelsToTwips(fm.height() * lines));
}

float TrovToolBar::TextWidth(const QString& Str) const {
    const QFontMetrics fm(font());
    int widest = 0;
    // Lines are measured one by one and the widest decides; an empty text gives 0.
    for (const QString& line : Str.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    return static_cast<float>(PixelsToTwips(widest));
}

CoolBand* TrovToolBar::ReIndex(short pOldIndex, short pNewIndex) {
    CoolBands& bands = m_coolBar->Bands();
    CoolBand* old = bands.Item(static_cast<int>(pOldIndex));
    // The band is moved by removing it and adding a new one, so what it carries is read out first;
    // the old pointer must not be used after Remove.
    QWidget* child = old->Child();
    const QString key = old->Key();
    const int minHeight = old->MinHeight();
    const bool visible = old->Visible();
    bands.Remove(static_cast<int>(pOldIndex));
    CoolBand* band = nullptr;
    try {
        // The new position applies to the list without the old band: of three bands, moving 1 to 3
        // adds behind the two that remain.
        band = bands.Add(pNewIndex);
    } catch (...) {
        // A position the container refuses: the band goes back where it was.
        CoolBand* back = bands.Add(pOldIndex);
        back->SetKey(key);
        back->SetNewRow(pOldIndex > 1);
        back->SetMinHeight(minHeight);
        back->SetChild(child);
        back->SetVisible(visible);
        throw;
    }
    band->SetKey(key);
    band->SetNewRow(true);
    band->SetMinHeight(minHeight);
    band->SetChild(child);
    int i = 0;
    // IDs are dealt out again from 1 in the order of the collection, which this method does not
    // rearrange. toolBarsSave starts from these numbers.
    for (const auto& toolbar : m_toolBars.Items()) toolbar->ID = static_cast<std::int16_t>(++i);
    return band;
}

void TrovToolBar::clearToolBar(cToolBar* toolbar) {
    toolbar->Clear();
    PassOver([&] { m_coolBar->Bands().Remove(toolbar->Key()); });
}

// The order matters: toolbars release their contents while their controls still exist, then the
// objects go, then the arrays and bands, and the counters last.
QVariant TrovToolBar::Clear() {
    for (const auto& toolbar : m_toolBars.Items()) clearToolBar(toolbar.get());
    // Toolbars taken out of the collection keep their controls until now.
    for (const auto& toolbar : m_detached) clearToolBar(toolbar.get());
    m_toolBars.Clear();
    m_detached.clear();
    // Anything still loaded (a designer's stray element) goes too, so the
    // numbering can start again at 1.
    picMain.Clear();
    btnMain.Clear();
    cmbMain.Clear();
    cmbMainSorted.Clear();
    chkMain.Clear();
    LineMain1.Clear();
    LineMain2.Clear();
    while (m_coolBar->Bands().Count() > 0) m_coolBar->Bands().Remove(1);
    // Set back only once the arrays are empty; earlier, the next load would ask for a number still
    // in use.
    ToolBarsCount = ButtonsCount = CombosCount = ChecksCount = SeperatorCount = 0;
    return QVariant();
}

int TrovToolBar::ButtonsStyle() const { return btnMain.Template()->ButtonStyle(); }

void TrovToolBar::SetButtonsStyle(int style) {
    // Restyles the buttons loaded so far and passes over the template, which is where ButtonsStyle
    // reads its answer.
    for (int index : btnMain.Indexes())
        if (index != 0) btnMain(index)->SetButtonStyle(style);
}

// ---- Life cycle

void TrovToolBar::UserControl_InitProperties() {
    m_borderColor = 0;
    m_borderWidth = 0;
    // With the flag up, resizeEvent does nothing and the next height change of the bar is ignored,
    // which lowers the flag again.
    m_bandAdding = true;
    Q_EMIT InitProperties();
}

void TrovToolBar::ReadProperties(const QVariantMap& bag) {
    // A missing entry reads as 0, the value WriteProperties leaves out. The cast restores a colour
    // with the top bit set: 0x80000005 is written as -2147483643 and comes back with the same
    // bits. The fields are set directly, so no PropertyChanged is emitted.
    m_borderColor = static_cast<std::uint32_t>(Vb::CLng(bag.value(QStringLiteral("BorderColor"), 0)));
    m_borderWidth = Vb::CInt(bag.value(QStringLiteral("BorderWidth"), 0));
}

QVariantMap TrovToolBar::WriteProperties() const {
    QVariantMap bag;
    // Values equal to the default (0) are not written.
    if (m_borderColor != 0) bag.insert(QStringLiteral("BorderColor"), static_cast<qint32>(m_borderColor));
    if (m_borderWidth != 0) bag.insert(QStringLiteral("BorderWidth"), m_borderWidth);
    return bag;
}

void TrovToolBar::fitHeightToContainer() {
    const int h = m_coolBar->height();
    // The bar decides the height and the control follows; updateGeometry then tells a surrounding
    // layout that the size hints have changed.
    setFixedHeight(h);
    updateGeometry();
}

QSize TrovToolBar::sizeHint() const { return QSize(m_coolBar->sizeHint().width(), m_coolBar->height()); }
// A minimum width of 0 lets a window become narrower than its toolbars.
QSize TrovToolBar::minimumSizeHint() const { return QSize(0, m_coolBar->height()); }

void TrovToolBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (m_bandAdding) return;
    // Only the width is handed down. The bar keeps its own height, and if that changes, it reports
    // back through coolBarHeightChanged.
    m_coolBar->setGeometry(0, 0, width(), m_coolBar->height());
}

void TrovToolBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Q_EMIT Show();
    // Comes after the signal, so toolbars that a Show handler adds exist by the time the menu is
    // built.
    ToolBarsMenuBuild();
}

void TrovToolBar::coolBarHeightChanged(float newHeight) {
    if (!m_bandAdding) {
        // Fitting the height can bring on a resize or another height change. With the flag up,
        // resizeEvent returns at once and a nested call here takes the other branch, so the two do
        // not chase each other.
        m_bandAdding = true;
        FlagGuard guard(m_bandAdding);
        fitHeightToContainer();
        Q_EMIT HeightChanged(newHeight);
    } else {
        // One ignored change uses up the flag, which is why ToolBarBandAdd keeps raising it.
        m_bandAdding = false;
    }
}

void TrovToolBar::pictureMouseDown(int index, std::int16_t button, std::int16_t shift, float x, float y) {
    // A menu choice may lead to this control being destroyed. The guarded pointer then turns null
    // and no signal is sent from a dead object.
    const QPointer<TrovToolBar> self(this);
    if (button == 2 && Count() >= 1) {
        // The box's number in picMain tells the menu which toolbar was clicked.
        m_menuToolBar = static_cast<std::int16_t>(index);
        PopupMenu();
    }
    if (self) Q_EMIT MouseDown(button, shift, x, y);
}

void TrovToolBar::coolBarMouseDown(std::int16_t button, std::int16_t shift, float x, float y) {
    const QPointer<TrovToolBar> self(this);
    // With all toolbars hidden there is no picture box to click, so the bare bar offers the menu.
    // No box supplies a number then, and 1 is used.
    if (button == 2 && m_allHidden && Count() >= 1) {
        m_menuToolBar = 1;
        PopupMenu();
    }
    if (self) Q_EMIT MouseDown(button, shift, x, y);
}

// ---- Interface tables

const std::vector<TrovToolBar::DispatchEntry>& TrovToolBar::DispatchTable() {
    // Built on the first call and kept for the run, so the returned reference stays valid.
    static const std::vector<DispatchEntry> table = {
        {"ToolBarsCount", 0x40030000}, {"ButtonsCount", 0x40030001}, {"CombosCount", 0x40030002},
        {"ChecksCount", 0x40030003}, {"SeperatorCount", 0x40030004}, {"ImageList", 0x40030006},
        {"DataBaseFileName", 0x40030007}, {"PictureFilesFolder", 0x40030008}, {"SQLWhere", 0x4003000a},
        {"ItemData", 0x4003000e}, {"AddToolbar", 0x60030005}, {"ButtonObject", 0x60030010},
        {"ButtonControl", 0x60030011}, {"Item", 0x6003001c}, {"RemoveItem", 0x6003001d},
        {"ToolBarsLoad", 0x6003001e}, {"ImageListMainControl", 0x60030020}, {"ListImageItemGet", 0x60030021},
        {"PictureGet", 0x60030022}, {"Bands", 0x60030023}, {"CoolBarControl", 0x60030024},
        {"BandHeight", 0x68030004}, {"ActiveControl", 0x68030003}, {"BorderColor", 0x68030002},
        {"BorderWidth", 0x68030001}, {"PopupMenu", 0x60030030}, {"TextHeight", 0x60030033},
        {"TextWidth", 0x60030034}, {"Properties", 0x60030038}, {"ReIndex", 0x60030039},
        {"Count", 0x6003003a}, {"Clear", 0x6003003b}, {"ButtonsStyle", 0x68030000},
    };
    return table;
}

const std::vector<TrovToolBar::DispatchEntry>& TrovToolBar::EventTable() {
    // These numbers are a series of their own, from 1 to 15; DispatchIdOf does not search them.
    static const std::vector<DispatchEntry> table = {
        {"ButtonClick", 1}, {"ComboClick", 2}, {"CheckClick", 3}, {"ButtonMouseMove", 4},
        {"ButtonMouseDown", 5}, {"ButtonMouseUp", 6}, {"DblClick", 7}, {"HeightChanged", 8},
        {"InitProperties", 9}, {"MouseUp", 10}, {"MouseDown", 11}, {"MouseMove", 12},
        {"Resize", 13}, {"Show", 14}, {"Click", 15},
    };
    return table;
}

std::uint32_t TrovToolBar::DispatchIdOf(const QString& name) {
    // Names must match in letter case: "Count" gives 0x6003003a, while "count" gives 0. No entry
    // has the id 0, so 0 clearly means not found, as it does for a name that is only an event,
    // such as "Click".
    for (const auto& e : DispatchTable())
        if (name == QLatin1String(e.name)) return e.id;
    return 0;
}
