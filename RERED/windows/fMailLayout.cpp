// Placement of the main window's controls, the side buttons and the status
// panels.

#include "fMail.h"

#include "ListView.h"
#include "OldComboBox.h"
#include "PictureBox.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "StatusBar.h"
#include "TrovToolBar.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <cmath>

namespace {

// A width of n parts of W in hundredths, shared among the panels, rounded to
// a whole twip, halves to the even neighbour. Integer arithmetic keeps
// 10,050 x 0.35 / 5 at exactly 703.5.
int PanelWidth(int windowWidth, int hundredths, int panels) {
    const double exact = static_cast<double>(static_cast<qint64>(windowWidth) * hundredths) / (100.0 * panels);
    return static_cast<int>(std::nearbyint(exact));
}

}  // namespace

void fMail::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    WindowEntry(m_busy, QStringLiteral("fMail"), QStringLiteral("Form_Resize"), [this] { Form_Resize(); });
}

void fMail::Form_Resize() {
    if (isMinimized()) return;
    WindowLayout();
}

// Lays the whole window out, only while the layout switch is on.
void fMail::WindowLayout() {
    if (!bLayoutEnabled) return;
    ProvisionalLayout();
}

// Toolbar on top, the side buttons on the left, the message list above the
// preview, the status bar at the bottom, each pane visible and clickable.
void fMail::ProvisionalLayout() {
    // The central area follows the window's size at once, also before the
    // window is first shown.
    if (layout()) layout()->activate();
    QWidget* client = centralWidget();
    const int W = PixelsToTwips(width());
    const int clientW = client->width();
    const int clientH = client->height();

    const int toolbarH = static_cast<QWidget*>(TrovToolBarMain)->sizeHint().height();
    TrovToolBarMain->setGeometry(0, 0, clientW, toolbarH);

    const int statusH = TwipsToPixels(StatusBarState->Height());
    StatusBarState->setGeometry(0, clientH - statusH, clientW, statusH);
    StatusBarPanelsWidthsSet(W);
    const QRect progress = StatusBarState->PanelRect(StatusBarState->Panels().Item("PROGRESS"));
    ProgressBarState->setGeometry(progress.translated(StatusBarState->pos()).adjusted(1, 2, -1, -2));
    ProgressBarState->raise();

    const int top = toolbarH + 1;
    const int bottom = clientH - statusH - 1;
    const int buttonsW = TwipsToPixels(1335);
    picButtons->setGeometry(TwipsToPixels(80), top, buttonsW, qMax(0, bottom - top));

    const int left = TwipsToPixels(80) + buttonsW + TwipsToPixels(20);
    const int paneW = qMax(0, clientW - left - TwipsToPixels(80));
    const int paneH = qMax(0, bottom - top);
    const int captionH = lblListCaption->sizeHint().height();
    const int rowH = lblBodyFrom->sizeHint().height();
    const int gap = TwipsToPixels(30);

    // Mail view: list, header box, body, attachments.
    lblListCaption->setGeometry(left, top, paneW, captionH);
    const int listTop = top + captionH;
    const int listH = (paneH - captionH) / 3;
    ListViewMessages->setGeometry(left, listTop, paneW, listH);
    const int headerTop = listTop + listH + gap;
    const int headerH = 2 * rowH + 3 * gap;
    picBodyTextCaption->setGeometry(left, headerTop, paneW, headerH);
    const int capW = qMax(lblBodySubjectCaption->sizeHint().width(), lblBodyFromCaption->sizeHint().width()) + 4;
    const int dateW = TwipsToPixels(2600);
    const int dateCapW = qMax(lblBodySentCaption->sizeHint().width(), lblBodyReciveCaption->sizeHint().width()) + 4;
    const int rightCap = paneW - dateW - dateCapW - 2 * gap;
    const int fieldW = qMax(0, rightCap - capW - 2 * gap);
    lblBodyFromCaption->setGeometry(gap, gap, capW, rowH);
    lblBodyFrom->setGeometry(gap + capW, gap, fieldW, rowH);
    lblBodySubjectCaption->setGeometry(gap, 2 * gap + rowH, capW, rowH);
    lblBodySubject->setGeometry(gap + capW, 2 * gap + rowH, fieldW, rowH);
    lblBodySentCaption->setGeometry(rightCap, gap, dateCapW, rowH);
    lblBodySent->setGeometry(rightCap + dateCapW, gap, dateW, rowH);
    lblBodyReciveCaption->setGeometry(rightCap, 2 * gap + rowH, dateCapW, rowH);
    lblBodyRecive->setGeometry(rightCap + dateCapW, 2 * gap + rowH, dateW, rowH);
    const int bodyTop = headerTop + headerH;
    const int remaining = qMax(0, top + paneH - bodyTop);
    const int bodyH = remaining * 2 / 3;
    txtBodyMessage->setGeometry(left, bodyTop, paneW, bodyH);
    ListViewAttachments->setGeometry(left, bodyTop + bodyH + gap, paneW, qMax(0, remaining - bodyH - gap));

    // The FTP and browser panes share the same place; hidden in the mail views.
    for (QWidget* w : std::initializer_list<QWidget*>{lblFolderCaption, TreeViewDirectories, lblFilesCaption, ListViewFiles,
                                                      lblBrowserAddress, cmbURL, WebBrowserPlace}) {
        w->setGeometry(left, top, paneW, paneH);
        w->hide();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lblListCaption, ListViewMessages, picBodyTextCaption, txtBodyMessage,
                                                      ListViewAttachments})
        w->show();
}

// The five panels, each with style 1, width 0 and an empty text.
void fMail::StatusBarPanelsSet() {
    StatusPanels& panels = StatusBarState->Panels();
    PassOver([&] { panels.Clear(); });
    for (const char* key : {"ITEMS", "TEXT", "PROGRESS", "ACCOUNT", "IMAGE"})
        panels.Add(1, QString::fromLatin1(key), 0, QString());
}

// The panels' widths for a window W twips wide.
void fMail::StatusBarPanelsWidthsSet(int pWindowWidth) {
    StatusPanels& panels = StatusBarState->Panels();
    const int n = panels.Count();
    if (n == 0) return;
    panels.Item("ITEMS").SetWidth(PanelWidth(pWindowWidth, 35, n));
    panels.Item("TEXT").SetWidth(PanelWidth(pWindowWidth, 210, n));
    panels.Item("PROGRESS").SetWidth(PanelWidth(pWindowWidth, 95, n));
    panels.Item("ACCOUNT").SetWidth(PanelWidth(pWindowWidth, 90, n));
    const StatusPanel fourth = panels.Item(4);
    panels.Item("IMAGE").SetWidth(pWindowWidth - (fourth.Left() + fourth.Width()) - 310);
}

void fMail::EMailControlsPosion() {}

void fMail::btnSelect_Click(int Index) {}

void fMail::btnSelect_MouseMove(int Index, int Button, int Shift, float X, float Y) {}

void fMail::picButtons_MouseMove(int Button, int Shift, float X, float Y) {}
