/*
 * Builds the fixed-size frame, picture and labels of a transfer window and closes it in two
 * stages. Unload marks it closing and hides it, then m_busy deletes it once its last running entry
 * point has returned.
 */
#include "FtpPrepareWindow.h"

#include "ControlProps.h"
#include "DialogLayout.h"
#include "Runtime.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStyle>

FtpPrepareWindow::FtpPrepareWindow(const QString& name, const QString& caption, int clientWidth, int clientHeight)
    : QWidget(nullptr, Qt::Window) {
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(clientWidth), TwipsToPixels(clientHeight));
}

QLabel* FtpPrepareWindow::Picture(const char* name, int left, int top) {
    auto* picture = new QLabel(this);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    // 480 twips are 32 pixels at 96 dpi, the size of the pixmap asked for.
    Twips::Move(picture, left, top, 480, 480);
    return picture;
}

QLabel* FtpPrepareWindow::Caption(const char* name, const QString& text, int left, int top, int width, int height,
                                  bool wrapped) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrapped);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Twips::Move(label, left, top, width, height);
    return label;
}

void FtpPrepareWindow::Unload() {
    if (m_closing) return;
    // Set before hide() so that entries arriving from here on return at once, and a second Unload
    // does nothing.
    m_closing = true;
    hide();
    m_busy.ReleaseWhenIdle();
}

void FtpPrepareWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    Unload();
}

void FtpPrepareWindow::FitCaptions() { DialogLayout::WidenToFitCaptions(this); }
