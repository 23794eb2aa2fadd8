/*
 * Keeps a row of panels and paints them, with repaints held to a limited rate. The panels are
 * values in the bar's m_list, and a StatusPanel holds only the bar and an id, which it looks up
 * anew on each call; that is why handles survive growth of the list, Clear and the end of the bar.
 * Changes are stored at once and then call scheduleRepaint, whose timer leads through update() to
 * paintEvent. paintEvent reads the list as it is at that moment and notes the time from which the
 * next wait is counted.
 */
#include "StatusBar.h"

#include "Runtime.h"
#include "RuntimeError.h"
#include "TextUtils.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>

namespace {

// The bar repaints at most this often.
constexpr int kRepaintIntervalMs = 100;

// One line of plain text: every control character shows as a blank.
QString displayText(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return out;
}

}  // namespace

// ---------------------------------------------------------------- StatusPanel

bool StatusPanel::IsValid() const { return m_bar && m_bar->panelById(m_id); }

// positionOf gives -1 for a panel that is gone, which becomes 0 here.
int StatusPanel::Index() const { return m_bar ? m_bar->positionOf(m_id) + 1 : 0; }

QString StatusPanel::Key() const {
    const auto* p = m_bar ? m_bar->panelById(m_id) : nullptr;
    return p ? p->key : QString();
}

int StatusPanel::Style() const {
    const auto* p = m_bar ? m_bar->panelById(m_id) : nullptr;
    return p ? p->style : 0;
}

QString StatusPanel::Text() const {
    const auto* p = m_bar ? m_bar->panelById(m_id) : nullptr;
    return p ? p->text : QString();
}

// A panel's text is one line of plain text: control characters (from a
// server's reply, say) are kept as blanks.
void StatusPanel::SetText(const QString& text) {
    auto* p = m_bar ? m_bar->panelById(m_id) : nullptr;
    if (!p) return;
    const QString shown = TextUtils::ControlsBlanked(text);
    // The stored text is the blanked one, so the blanked form is compared; writing the same text
    // again asks for no repaint.
    if (p->text == shown) return;
    p->text = shown;
    m_bar->scheduleRepaint();
}

int StatusPanel::Width() const {
    const auto* p = m_bar ? m_bar->panelById(m_id) : nullptr;
    return p ? p->width : 0;
}

void StatusPanel::SetWidth(int twips) {
    auto* p = m_bar ? m_bar->panelById(m_id) : nullptr;
    if (!p || p->width == twips) return;
    p->width = twips;
    m_bar->scheduleRepaint();
}

int StatusPanel::Left() const {
    if (!m_bar) return 0;
    // For a panel that is gone this is -1, so the loop does not run and the result is 0. With
    // widths 1500 and 3000 before it, the third panel starts at 4500.
    const int position = m_bar->positionOf(m_id);
    int left = 0;
    for (int i = 0; i < position; ++i) left += m_bar->m_list[static_cast<size_t>(i)].width;
    return left;
}

QPixmap StatusPanel::Picture() const {
    const auto* p = m_bar ? m_bar->panelById(m_id) : nullptr;
    return p ? p->picture : QPixmap();
}

void StatusPanel::SetPicture(const QPixmap& picture) {
    auto* p = m_bar ? m_bar->panelById(m_id) : nullptr;
    if (!p) return;
    p->picture = picture;
    m_bar->scheduleRepaint();
}

// ---------------------------------------------------------------- StatusPanels

void StatusPanels::Clear() {
    // m_nextId is not reset, so a handle from before the clearing cannot match a panel added
    // later.
    m_bar->m_list.clear();
    m_bar->scheduleRepaint();
}

StatusPanel StatusPanels::Add(int style, const QString& key, int widthTwips, const QString& text) {
    // Any number of panels may have an empty key. The test comes before the list is touched, so a
    // duplicate key leaves the bar as it was.
    if (!key.isEmpty())
        for (const auto& p : m_bar->m_list)
            if (p.key == key) throw RuntimeError(Err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    TrovStatusBar::Panel panel;
    panel.id = m_bar->m_nextId++;
    panel.style = style;
    panel.key = key;
    panel.width = widthTwips;
    panel.text = text;
    m_bar->m_list.push_back(panel);
    m_bar->scheduleRepaint();
    return StatusPanel(m_bar, panel.id);
}

StatusPanel StatusPanels::Item(const QString& key) const {
    // An empty key finds nothing, even when panels without a key exist.
    for (const auto& p : m_bar->m_list)
        if (!p.key.isEmpty() && p.key == key) return StatusPanel(m_bar, p.id);
    throw RuntimeError(Err::ElementNotFound, QStringLiteral("Element not found"));
}

StatusPanel StatusPanels::Item(int index) const {
    if (index < 1 || index > Count()) throw RuntimeError(Err::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    return StatusPanel(m_bar, m_bar->m_list[static_cast<size_t>(index - 1)].id);
}

int StatusPanels::Count() const { return static_cast<int>(m_bar->m_list.size()); }

// ---------------------------------------------------------------- TrovStatusBar

TrovStatusBar::TrovStatusBar(QWidget* parent) : QWidget(parent), m_repaint(new QTimer(this)) {
    m_repaint->setSingleShot(true);
    // update() is overloaded; qOverload<> picks the form without arguments.
    connect(m_repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TrovStatusBar::~TrovStatusBar() = default;

int TrovStatusBar::Height() const { return PixelsToTwips(height()); }

QSize TrovStatusBar::sizeHint() const { return {200, fontMetrics().height() + 8}; }

// The pointer holds only until m_list changes, because adding a panel may move the whole vector;
// keep the id instead.
TrovStatusBar::Panel* TrovStatusBar::panelById(quint64 id) {
    for (auto& p : m_list)
        if (p.id == id) return &p;
    return nullptr;
}

const TrovStatusBar::Panel* TrovStatusBar::panelById(quint64 id) const {
    for (const auto& p : m_list)
        if (p.id == id) return &p;
    return nullptr;
}

int TrovStatusBar::positionOf(quint64 id) const {
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].id == id) return static_cast<int>(i);
    return -1;
}

QRect TrovStatusBar::PanelRect(const StatusPanel& panel) const {
    // Each bar numbers its panels from 1, so a handle of another bar could carry an id that exists
    // here too.
    if (panel.m_bar != this) return {};
    const int position = positionOf(panel.m_id);
    if (position < 0) return {};
    // Both edges are converted from sums in twips, as paintEvent does, so a panel ends on the
    // pixel where the next begins and rounding does not add up. Widths of 1500 and 750 put the
    // second panel at 100 to 150. The rectangle includes the small gap that paintEvent leaves at a
    // cell's right.
    const int left = TwipsToPixels(panel.Left());
    const int right = TwipsToPixels(panel.Left() + m_list[static_cast<size_t>(position)].width);
    return QRect(left, 0, std::max(0, right - left), height());
}

void TrovStatusBar::scheduleRepaint() {
    // A repaint that is already waiting will show this change too. Restarting the timer instead
    // would let a steady stream of changes put the paint off for ever.
    if (m_repaint->isActive()) return;
    // Before the first paint the full interval counts as passed, so the wait is 0. A paint 30 ms
    // ago gives a wait of 70 ms, and one 250 ms ago gives 0.
    const qint64 since = m_lastPaint.isValid() ? m_lastPaint.elapsed() : kRepaintIntervalMs;
    m_repaint->start(static_cast<int>(std::max<qint64>(0, kRepaintIntervalMs - since)));
}

void TrovStatusBar::paintEvent(QPaintEvent*) {
    // Paints the window system asks for count as well, so the next change waits for the interval
    // after them too.
    m_lastPaint.restart();
    QPainter painter(this);
    const int gap = 2;
    int leftTwips = 0;
    for (const auto& p : m_list) {
        const int left = TwipsToPixels(leftTwips);
        // Added before the tests below skip a panel, so one too narrow to draw still shifts those
        // after it.
        leftTwips += p.width;
        const int right = TwipsToPixels(leftTwips);
        if (right - left <= 0) continue;
        const QRect cell(left, 0, right - left - gap, height());
        if (cell.width() <= 0) continue;

        QStyleOptionFrame frame;
        frame.initFrom(this);
        // initFrom has set the rectangle to the whole widget, so the cell must be assigned after
        // it.
        frame.rect = cell;
        frame.lineWidth = 1;
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);

        QRect inner = cell.adjusted(3, 1, -3, -1);
        // Pairs with the restore below: the clip cuts a long text at its own panel and must not
        // reach the next one.
        painter.save();
        painter.setClipRect(inner);
        if (!p.picture.isNull()) {
            // In a bar 24 pixels high, inner is 22 high and side is 20. A 32 x 16 picture becomes
            // 20 x 10, is drawn 6 pixels below inner's top, and the text starts 23 pixels further
            // right.
            const int side = std::max(0, inner.height() - 2);
            const QPixmap scaled = p.picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawPixmap(inner.left(), inner.top() + (inner.height() - scaled.height()) / 2, scaled);
            inner.setLeft(inner.left() + scaled.width() + 3);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        // StatusPanels::Add stores its text as given, unlike SetText, so control characters still
        // have to be blanked here.
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayText(p.text));
        painter.restore();
    }
}
