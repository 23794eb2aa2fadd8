/*
 * Shows a frameless start window with three right-aligned labels over a painted gradient. Instance
 * builds it on the first call and hands out the same window until Release closes and deletes it; a
 * later Instance call would build a new one. The constructor sizes and places the labels, and
 * paintEvent draws the panel behind them from the same twip measures.
 */
#include "fSplash.h"

#include "Runtime.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

QPointer<fSplash> fSplash::s_instance;

fSplash* fSplash::Instance() {
    if (!s_instance) s_instance = new fSplash();
    return s_instance;
}

bool fSplash::Exists() { return !s_instance.isNull(); }

void fSplash::Release() {
    if (!s_instance) return;
    fSplash* w = s_instance;
    // Cleared before closing, so code that runs during close or delete finds no instance, and a
    // nested Release returns at once.
    s_instance = nullptr;
    w->close();
    delete w;
}

fSplash::fSplash() : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    // Release deletes the window itself after close, so closing must not delete it as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(TwipsToPixels(7245), TwipsToPixels(4905));

    // Each label keeps its right edge; a font wider than the designed one
    // grows the label to the left instead of cutting its text.
    const auto place = [this](QLabel* l, int left, int top, int width, int height) {
        // The size hint depends on text and font, so both must be set before place is called. If
        // the product name needs 2400 twips instead of 2115, left moves from 4095 to 3810 and the
        // right edge stays at 6210.
        const int needed = PixelsToTwips(l->sizeHint().width());
        if (needed > width) {
            left -= needed - width;
            width = needed;
        }
        l->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setAttribute(Qt::WA_TranslucentBackground);
    };
    lblProductName = new QLabel(QStringLiteral("Orvane"), this);
    QFont nameFont(QStringLiteral("DejaVu Serif"));
    nameFont.setPointSizeF(21.75);
    nameFont.setBold(true);
    lblProductName->setFont(nameFont);
    lblProductName->setStyleSheet(QStringLiteral("color: #000080;"));
    place(lblProductName, 4095, 2760, 2115, 480);

    lblProductDesc = new QLabel(QStringLiteral("Internet Communication Services"), this);
    QFont descFont(QStringLiteral("DejaVu Serif"));
    descFont.setPointSizeF(15);
    lblProductDesc->setFont(descFont);
    lblProductDesc->setStyleSheet(QStringLiteral("color: #c00000;"));
    place(lblProductDesc, 2930, 3450, 3915, 330);

    lblVersion = new QLabel(this);
    QFont versionFont(QStringLiteral("DejaVu Sans"));
    versionFont.setPointSizeF(8.25);
    lblVersion->setFont(versionFont);
    lblVersion->setText(QStringLiteral("Version ") + QCoreApplication::applicationVersion());
    const int widthTwips = PixelsToTwips(QFontMetrics(versionFont).horizontalAdvance(lblVersion->text())) + 50;
    // The width cancels out, so the right edge is at 7025 for a version text of any length, 100
    // twips inside the picture's edge at 7125.
    place(lblVersion, 120 + 7005 - widthTwips - 100, 4485, widthTwips, 210);

    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void fSplash::paintEvent(QPaintEvent*) {
    // The product picture: a quiet gradient behind the product's name.
    QPainter p(this);
    const QRect logo(TwipsToPixels(120), TwipsToPixels(105), TwipsToPixels(7005), TwipsToPixels(4695));
    p.fillRect(rect(), palette().window());
    QLinearGradient g(logo.topLeft(), logo.bottomRight());
    g.setColorAt(0.0, QColor(0xdc, 0xe6, 0xf5));
    g.setColorAt(1.0, QColor(0xfa, 0xf7, 0xee));
    p.fillRect(logo, g);
    p.setPen(QColor(0x80, 0x80, 0x90));
    // A one-pixel pen draws the right and bottom lines just outside the rectangle, hence the
    // shrink by 1.
    p.drawRect(logo.adjusted(0, 0, -1, -1));
}

void fSplash::keyPressEvent(QKeyEvent*) { Release(); }
