/*
 * Keeps an ordered list of bands and derives the container's height from them. Layout changes made
 * through a band or the band collection end in CoolBar::relayout, which walks the visible bands
 * from the top, places their children and updates m_height; paintEvent walks the same rows with
 * the same RowHeight, so frames and children line up. The container owns the bands, while bands
 * and collection only point back to it. Child widgets are reparented to the container and are
 * hidden, not deleted, when their band lets go of them.
 */
#include "CoolBar.h"

#include "ControlProps.h"
#include "RuntimeError.h"
#include "Runtime.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

// ---- CoolBand

int CoolBand::Index() const { return m_owner->positionOf(this); }

void CoolBand::SetCaption(const QString& caption) {
    m_caption = caption;
    m_owner->update();
}

void CoolBand::SetChild(QWidget* child) {
    // The replaced widget stays a child of the container; only its display ends here.
    if (m_child && m_child != child) m_child->hide();
    m_child = child;
    if (child) {
        // Reparenting hides a widget in Qt; the relayout below shows it again if the band is
        // visible.
        if (child->parentWidget() != m_owner) child->setParent(m_owner);
    }
    m_owner->relayout();
}

void CoolBand::SetMinHeight(int twips) {
    m_minHeight = std::max(0, twips);
    m_owner->relayout();
}

void CoolBand::SetVisible(bool visible) {
    m_visible = visible;
    m_owner->relayout();
}

void CoolBand::SetNewRow(bool newRow) {
    m_newRow = newRow;
    m_owner->relayout();
}

// The taller of minimum height and child, plus padding on both sides: a minimum of 300 with a
// child of 420 gives 420 + 2 * 30 = 480. A child deleted elsewhere turns the QPointer null, and
// the minimum alone counts. Visibility is not looked at here, so callers skip hidden bands
// themselves.
int CoolBand::RowHeight() const {
    int h = m_minHeight;
    if (m_child) h = std::max(h, Twips::Height(m_child));
    return h + 2 * CoolBar::kRowPadding;
}

// ---- CoolBands

CoolBand* CoolBands::Add(int index, const QString& key, const QString& caption, int image, bool newRow,
                         QWidget* child, bool visible) {
    auto& bands = m_owner->m_bands;
    // With three bands the accepted range is 0 to 4; both 0 and 4 append.
    if (index < 0 || index > static_cast<int>(bands.size()) + 1)
        throw RuntimeError(Err::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    std::unique_ptr<CoolBand> band(new CoolBand(m_owner));
    band->m_key = key;
    band->m_caption = caption;
    band->m_image = image;
    band->m_newRow = newRow;
    band->m_visible = visible;
    band->m_child = child;
    if (child && child->parentWidget() != m_owner) child->setParent(m_owner);
    // Taken before ownership moves into the vector. The pointer survives later insertions, because
    // the vector moves only the unique_ptr, and ends when the band is removed or the container
    // destroyed.
    CoolBand* raw = band.get();
    const auto at = index == 0 ? bands.end() : bands.begin() + (index - 1);
    bands.insert(at, std::move(band));
    m_owner->relayout(false);
    return raw;
}

CoolBand* CoolBands::Find(const QVariant& index) const {
    const auto& bands = m_owner->m_bands;
    if (!index.isValid() || index.isNull()) return nullptr;
    // Text is always taken as a key, so "2" looks for a band with that key and not for the second
    // band. An empty key matches nothing, and among equal keys the lowest position wins.
    if (index.typeId() == QMetaType::QString) {
        const QString key = index.toString();
        for (const auto& b : bands)
            if (!key.isEmpty() && b->m_key.compare(key, Qt::CaseInsensitive) == 0) return b.get();
        return nullptr;
    }
    bool ok = false;
    const int position = index.toInt(&ok);
    if (!ok || position < 1 || position > static_cast<int>(bands.size())) return nullptr;
    return bands[position - 1].get();
}

CoolBand* CoolBands::Item(const QVariant& index) const {
    if (CoolBand* b = Find(index)) return b;
    if (index.typeId() == QMetaType::QString) throw RuntimeError(Err::ElementNotFound, QStringLiteral("Element not found"));
    throw RuntimeError(Err::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
}

void CoolBands::Remove(const QVariant& index) {
    // Item throws for an unknown index before anything has changed.
    CoolBand* band = Item(index);
    auto& bands = m_owner->m_bands;
    if (band->m_child) band->m_child->hide();
    // Destroys the band, so pointers to it held by callers end here; later bands move down one
    // position.
    bands.erase(bands.begin() + (band->Index() - 1));
    m_owner->relayout();
}

int CoolBands::Count() const { return static_cast<int>(m_owner->m_bands.size()); }

// ---- CoolBar

CoolBar::CoolBar(QWidget* parent) : MouseControl(parent) {
    // Delivers mouse moves even while no button is pressed.
    setMouseTracking(true);
    setAutoFillBackground(true);
    resize(width(), TwipsToPixels(m_height));
}

CoolBar::~CoolBar() = default;

// Positions are searched for and not stored, so they stay right after insertions and removals; 0
// means the band is not in this container.
int CoolBar::positionOf(const CoolBand* band) const {
    for (size_t i = 0; i < m_bands.size(); ++i)
        if (m_bands[i].get() == band) return static_cast<int>(i) + 1;
    return 0;
}

QSize CoolBar::sizeHint() const { return QSize(QWidget::sizeHint().width(), TwipsToPixels(m_height)); }

// Two visible rows of 480 and 360 twips put their children at 30 and 510 and make the container
// 840 high.
void CoolBar::relayout(bool report) {
    int top = 0;
    const int widthTwips = PixelsToTwips(width());
    for (const auto& band : m_bands) {
        if (!band->m_visible) {
            if (band->m_child) band->m_child->hide();
            continue;
        }
        if (band->m_child) {
            Twips::SetLeft(band->m_child, kGripWidth);
            Twips::SetTop(band->m_child, top + kRowPadding);
            // A container of 5000 twips gives the child 4750. At 250 or less the child keeps its
            // former width, as nothing positive would be left.
            if (widthTwips > kChildMargin) Twips::SetWidth(band->m_child, widthTwips - kChildMargin);
            band->m_child->show();
        }
        top += band->RowHeight();
    }
    const int height = top == 0 ? kEmptyHeight : top;
    update();
    if (height == m_height) return;
    // Must be set before resize(): resizeEvent compares the new size with m_height and would
    // otherwise force the old height back.
    m_height = height;
    resize(width(), TwipsToPixels(height));
    // sizeHint depends on m_height, so an enclosing layout has to ask for it again.
    updateGeometry();
    if (report) Q_EMIT HeightChanged(static_cast<float>(height));
}

void CoolBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The rows fix the height; only the width follows the owner.
    if (e->size().height() != TwipsToPixels(m_height)) resize(e->size().width(), TwipsToPixels(m_height));
    // Child widths depend only on the container's width. The resize done by relayout keeps the
    // width, so this does not loop.
    if (e->oldSize().width() != e->size().width()) relayout();
    Q_EMIT Resize();
}

void CoolBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Mid);
    int top = 0;
    for (const auto& band : m_bands) {
        if (!band->m_visible) continue;
        const int h = TwipsToPixels(band->RowHeight());
        // The running top stays in twips and is converted afresh for each row, so rounding errors
        // do not add up down the stack.
        const int y = TwipsToPixels(top);
        // Etched frame of the row and a two-line grip at its left.
        p.setPen(dark);
        p.drawLine(0, y + h - 2, width() - 1, y + h - 2);
        p.setPen(light);
        p.drawLine(0, y + h - 1, width() - 1, y + h - 1);
        const int gx = 3;
        p.setPen(light);
        // The grip lines stop short of the frame: for a row 32 pixels high at y 0 they run from 3
        // to 27, with the frame on 30 and 31.
        p.drawLine(gx, y + 3, gx, y + h - 5);
        p.setPen(dark);
        p.drawLine(gx + 1, y + 3, gx + 1, y + h - 5);
        p.setPen(light);
        p.drawLine(gx + 3, y + 3, gx + 3, y + h - 5);
        p.setPen(dark);
        p.drawLine(gx + 4, y + 3, gx + 4, y + h - 5);
        top += band->RowHeight();
    }
}

