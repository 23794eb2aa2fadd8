#pragma once

// The status bar: a row of keyed panels, each with a text, a width and a left
// edge in twips and an optional picture. Panels stand in the order they were
// added and are reached by key (exact) or by position from 1.
//
// Texts are shown as plain text on one line: control characters (CR, LF, TAB,
// ...) show as blanks and a text longer than its panel is cut at the panel's
// edge. A new text reads back at once; the bar repaints at most every 100 ms,
// so a loop that writes a text per item costs no paint per item.
// The bar is opaque: every panel keeps what it last showed until the bar is
// painted again, whatever is painted around it.
//
// A StatusPanel is a handle (bar and panel identity): it stays safe after the
// panels are cleared or the bar is gone, and then reports IsValid() false while
// every setter does nothing and getters return empty.

#include "Export.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QTimer;
class TrovStatusBar;

class ORV_PLATFORM_API StatusPanel {
public:
    StatusPanel() = default;

    bool IsValid() const;
    // Position from 1; 0 for a panel that is gone.
    int Index() const;
    QString Key() const;
    int Style() const;

    QString Text() const;
    void SetText(const QString& text);
    // Width and left edge in twips; the left edge is the sum of the widths of
    // the panels before this one.
    int Width() const;
    void SetWidth(int twips);
    int Left() const;
    QPixmap Picture() const;
    void SetPicture(const QPixmap& picture);

    bool operator==(const StatusPanel& other) const { return m_bar == other.m_bar && m_id == other.m_id; }

private:
    friend class StatusPanels;
    friend class TrovStatusBar;
    StatusPanel(TrovStatusBar* bar, quint64 id) : m_bar(bar), m_id(id) {}

    QPointer<TrovStatusBar> m_bar;
    quint64 m_id = 0;
};

// The bar's panel collection.
class ORV_PLATFORM_API StatusPanels {
public:
    // Removes every panel.
    void Clear();
    // Appends a panel. A non-empty key must be unique (RuntimeError 35602).
    StatusPanel Add(int style, const QString& key, int widthTwips, const QString& text);
    // The panel with that key; RuntimeError 35601 when none has it.
    StatusPanel Item(const QString& key) const;
    StatusPanel Item(const char* key) const { return Item(QString::fromLatin1(key)); }
    // The n-th panel from 1; RuntimeError 35600 out of range.
    StatusPanel Item(int index) const;
    int Count() const;

private:
    friend class TrovStatusBar;
    explicit StatusPanels(TrovStatusBar* bar) : m_bar(bar) {}
    TrovStatusBar* m_bar;
};

class ORV_PLATFORM_API TrovStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TrovStatusBar(QWidget* parent = nullptr);
    ~TrovStatusBar() override;

    StatusPanels& Panels() { return m_panels; }
    const StatusPanels& Panels() const { return m_panels; }

    // The bar's height in twips.
    int Height() const;

    // The panel's rectangle in pixels of this widget (for laying other widgets
    // over a panel); empty for a panel that is gone.
    QRect PanelRect(const StatusPanel& panel) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class StatusPanel;
    friend class StatusPanels;

    struct Panel {
        quint64 id = 0;
        int style = 0;
        QString key;
        int width = 0;  // twips
        QString text;
        QPixmap picture;
    };

    Panel* panelById(quint64 id);
    const Panel* panelById(quint64 id) const;
    int positionOf(quint64 id) const;  // 0-based, -1 when gone
    // Asks for a repaint no sooner than 100 ms after the last one.
    void scheduleRepaint();

    StatusPanels m_panels{this};
    std::vector<Panel> m_list;
    quint64 m_nextId = 1;
    QTimer* m_repaint = nullptr;
    QElapsedTimer m_lastPaint;
};
