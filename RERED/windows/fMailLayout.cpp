// Placement of the main window's controls, the side buttons and the status
// panels.

#include "fMail.h"

#include "ListView.h"
#include "OldComboBox.h"
#include "PictureBox.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"
#include "TreeView.h"
#include "TrovToolBar.h"
#include "cActiveBorder.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QHash>
#include <cmath>
#include <functional>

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
    // The window keeps its minimum size itself (setMinimumSize at creation);
    // a minimised window lays nothing out.
    if (isMinimized()) return;
    WindowLayout();
}

namespace {

// Twips of a widget's rectangle in its parent.
int leftOf(const QWidget* w) { return PixelsToTwips(w->x()); }
int topOf(const QWidget* w) { return PixelsToTwips(w->y()); }
int widthOf(const QWidget* w) { return PixelsToTwips(w->width()); }
int heightOf(const QWidget* w) { return PixelsToTwips(w->height()); }
void setLeft(QWidget* w, int twips) { w->move(TwipsToPixels(twips), w->y()); }
void setTop(QWidget* w, int twips) { w->move(w->x(), TwipsToPixels(twips)); }
void setWidth(QWidget* w, int twips) { w->resize(qMax(0, TwipsToPixels(twips)), w->height()); }
void setHeight(QWidget* w, int twips) { w->resize(w->width(), qMax(0, TwipsToPixels(twips))); }

// Tells the window when the pointer leaves a side button.
class SideButtonLeave : public QObject {
public:
    SideButtonLeave(QObject* parent, std::function<void()> left) : QObject(parent), m_left(std::move(left)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Leave) m_left();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_left;
};

}  // namespace

// Lays the whole window out, only while the layout switch is on.
void fMail::WindowLayout() {
    if (!bLayoutEnabled) return;
    if (layout()) layout()->activate();
    const QWidget* client = centralWidget();
    const int W = PixelsToTwips(frameGeometry().width());
    const int H = PixelsToTwips(frameGeometry().height());

    // The toolbar keeps to the top of the client area and the status bar to
    // its bottom, both as wide as the window.
    const int toolbarH = static_cast<QWidget*>(TrovToolBarMain)->sizeHint().height();
    TrovToolBarMain->setGeometry(0, 0, client->width(), toolbarH);
    const int statusH = TwipsToPixels(StatusBarState->Height());
    StatusBarState->setGeometry(0, client->height() - statusH, client->width(), statusH);

    setTop(picButtons, topOf(TrovToolBarMain) + heightOf(TrovToolBarMain) + 30);
    setLeft(picButtons, 80);
    setWidth(picButtons, 1335);
    setHeight(picButtons, H - StatusBarState->Height() - 1200);

    StatusBarPanelsWidthsSet(W);

    // The progress bar over the panel "PROGRESS", above the status bar.
    const StatusPanel progress = StatusBarState->Panels().Item("PROGRESS");
    ProgressBarState->setGeometry(TwipsToPixels(progress.Left()) + StatusBarState->x(),
                                  TwipsToPixels(topOf(StatusBarState) + 20), TwipsToPixels(progress.Width()),
                                  TwipsToPixels(StatusBarState->Height() - 40));
    ProgressBarState->raise();

    switch (ModuleStatus) {
    case 1:
        FTPViewer();
        break;
    case 8:
    case 9:
    case 10:
    case 12: {
        EMailControlsPosion();
        const bool recive = ModuleStatus == 8 || ModuleStatus == 12;
        lblBodySentCaption->setVisible(true);
        lblBodySent->setVisible(true);
        lblBodyReciveCaption->setVisible(recive);
        lblBodyRecive->setVisible(recive);
        const char* key = ModuleStatus == 8    ? "INBOX"
                          : ModuleStatus == 9  ? "SENT_ITEMS"
                          : ModuleStatus == 10 ? "OUTBOX"
                                               : "DELETED";
        EMailListMessagesSetColumns(QString::fromLatin1(key));
        AttachmentsListSetColumns();
        break;
    }
    case 11:
        BrowserViewShow();
        break;
    default:
        break;
    }
}

// The preview header box's own design: two lines of captions and values.
void fMail::HeaderBoxDesignPlace() {
    if (picBodyTextCaption->property("designPlaced").toBool()) return;
    picBodyTextCaption->setProperty("designPlaced", true);
    const int rowH = PixelsToTwips(lblBodyFrom->sizeHint().height());
    const int gap = 30;
    const int capW = PixelsToTwips(qMax(lblBodySubjectCaption->sizeHint().width(), lblBodyFromCaption->sizeHint().width()) + 4);
    const int dateCapW =
        PixelsToTwips(qMax(lblBodySentCaption->sizeHint().width(), lblBodyReciveCaption->sizeHint().width()) + 4);
    const auto place = [](QWidget* w, int l, int t, int width, int height) {
        w->setGeometry(TwipsToPixels(l), TwipsToPixels(t), TwipsToPixels(width), TwipsToPixels(height));
    };
    place(lblBodyFromCaption, gap, gap, capW, rowH);
    place(lblBodyFrom, gap + capW + 20, gap, 3000, rowH);
    place(lblBodySubjectCaption, gap, 2 * gap + rowH, capW, rowH);
    place(lblBodySubject, gap + capW + 40, 2 * gap + rowH, 3000, rowH);
    place(lblBodySentCaption, 0, gap, dateCapW, rowH);
    place(lblBodySent, 0, gap, 2600, rowH);
    place(lblBodyReciveCaption, 0, 2 * gap + rowH, dateCapW, rowH);
    place(lblBodyRecive, 0, 2 * gap + rowH, 2600, rowH);
    setHeight(picBodyTextCaption, 3 * gap + 2 * rowH);
    setHeight(lblListCaption, PixelsToTwips(lblListCaption->sizeHint().height()));
}

// Places the controls of the mail views from the button column as laid out.
void fMail::EMailControlsPosion() {
    HeaderBoxDesignPlace();
    const int W = PixelsToTwips(frameGeometry().width());
    const QWidget* P = picButtons;

    setTop(lblListCaption, topOf(P));
    setLeft(lblListCaption, leftOf(P) + widthOf(P) + 50);
    setWidth(lblListCaption, W - widthOf(P) - 330);

    setTop(ListViewMessages, topOf(P) + heightOf(lblListCaption) + 15);
    setLeft(ListViewMessages, leftOf(P) + widthOf(P) + 20);
    setHeight(ListViewMessages, 2 * (heightOf(P) - heightOf(lblListCaption)) / 6);
    setWidth(ListViewMessages, W - widthOf(P) - 280);

    setLeft(picBodyTextCaption, leftOf(ListViewMessages) + 10);
    setTop(picBodyTextCaption, topOf(ListViewMessages) + heightOf(ListViewMessages) + 30);
    setWidth(picBodyTextCaption, widthOf(ListViewMessages) - 30);

    const int headerW = widthOf(picBodyTextCaption);
    setTop(lblBodySentCaption, topOf(lblBodyFromCaption));
    setLeft(lblBodySentCaption, headerW - (widthOf(lblBodySentCaption) + widthOf(lblBodySent) + 200));
    setTop(lblBodySent, topOf(lblBodySentCaption));
    setLeft(lblBodySent, leftOf(lblBodySentCaption) + widthOf(lblBodySentCaption) + 50);
    setTop(lblBodyReciveCaption, topOf(lblBodySubjectCaption));
    setLeft(lblBodyReciveCaption, leftOf(lblBodySentCaption));
    setTop(lblBodyRecive, topOf(lblBodyReciveCaption));
    setLeft(lblBodyRecive, leftOf(lblBodySent));
    setWidth(lblBodySubject, leftOf(lblBodySentCaption) - leftOf(lblBodyFrom) - 100);
    setWidth(lblBodyFrom, widthOf(lblBodySubject) - 50);
    setLeft(lblBodyFrom, leftOf(lblBodySubject) - 20);

    setTop(txtBodyMessage, topOf(picBodyTextCaption) + heightOf(picBodyTextCaption) - 20);
    setLeft(txtBodyMessage, leftOf(ListViewMessages));
    setHeight(txtBodyMessage, static_cast<int>(std::lround(heightOf(P) * 2.1 / 6)));
    setWidth(txtBodyMessage, widthOf(ListViewMessages));

    setLeft(ListViewAttachments, leftOf(ListViewMessages));
    setTop(ListViewAttachments, topOf(txtBodyMessage) + heightOf(txtBodyMessage) + 10);
    setHeight(ListViewAttachments, (topOf(P) + heightOf(P)) - topOf(ListViewAttachments) + 15);
    setWidth(ListViewAttachments, widthOf(txtBodyMessage));
}

// ---- Side buttons -----------------------------------------------------------------------

void fMail::SideButtonsWire() {
    connect(picButtons, &PictureBox::MouseMove, this, [this](std::int16_t button, std::int16_t shift, float x, float y) {
        WindowEntry(m_busy, QStringLiteral("Mail"), QStringLiteral("picButtons_MouseMove"),
                    [&] { picButtons_MouseMove(button, shift, x, y); });
    });
    // Leaving a button straight onto another control removes its frame too.
    auto* leave = new SideButtonLeave(this, [this] {
        WindowEntry(m_busy, QStringLiteral("Mail"), QStringLiteral("btnSelect_MouseMove"), [this] {
            if (oActiveBorder) oActiveBorder->ParentActiveOFF();
        });
    });
    for (int i = 1; i <= 8; ++i) {
        ThreeDCommand* button = (btnSelect->Exists(i) ? (*btnSelect)(i) : nullptr);
        if (!button) continue;
        button->setMouseTracking(true);
        button->installEventFilter(leave);
        connect(button, &ThreeDCommand::MouseMove, this, [this, i](std::int16_t b, std::int16_t shift, float x, float y) {
            WindowEntry(m_busy, QStringLiteral("Mail"), QStringLiteral("btnSelect_MouseMove"),
                        [&] { btnSelect_MouseMove(i, b, shift, x, y); });
        });
    }
}

// The restore after a link opened the browser: the mail layout comes back
// with the list last shown, and the view code follows that list.
void fMail::MailLayoutRestore() {
    static const QHash<QString, int> kCodes{{QStringLiteral("INBOX"), 8},
                                            {QStringLiteral("SENT_ITEMS"), 9},
                                            {QStringLiteral("OUTBOX"), 10},
                                            {QStringLiteral("DELETED"), 12}};
    ModuleStatus = kCodes.value(sFolderKey, 8);
    EMailControlsView();
    EMailControlsPosion();
}

void fMail::btnSelect_Click(int Index) {
    ThreeDCommand* button = (btnSelect->Exists(Index) ? (*btnSelect)(Index) : nullptr);
    if (!button) return;
    const QString tag = button->property("Tag").toString();
    const bool folder =
        tag == QLatin1String("INBOX") || tag == QLatin1String("OUTBOX") || tag == QLatin1String("SENT_ITEM");
    CommandRun(folder && bLinkOpened ? QStringLiteral("button:MAIL_RESTORE") : QStringLiteral("button:") + tag);
}

// X, Y: twips in the button; the border test works in the column's twips.
void fMail::btnSelect_MouseMove(int Index, int Button, int Shift, float X, float Y) {
    ThreeDCommand* button = (btnSelect->Exists(Index) ? (*btnSelect)(Index) : nullptr);
    if (!button || !oActiveBorder) return;
    oActiveBorder->IsBordersCrossed(button, X + PixelsToTwips(button->x()), Y + PixelsToTwips(button->y()), Button,
                                    Shift);
}

void fMail::picButtons_MouseMove(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Button);
    Q_UNUSED(Shift);
    // A move over a button that the button passed on to the column is the
    // button's own.
    if (qobject_cast<ThreeDCommand*>(picButtons->childAt(TwipsToPixels(static_cast<int>(X)), TwipsToPixels(static_cast<int>(Y)))))
        return;
    if (oActiveBorder) oActiveBorder->ParentActiveOFF();
}

// The five panels, each with style 1, width 0 and an empty text.
void fMail::StatusBarPanelsSet() {
    StatusPanels& panels = StatusBarState->Panels();
    PassOver([&] { panels.Clear(); });
    for (const char* key : {"ITEMS", "TEXT", "PROGRESS", "ACCOUNT", "IMAGE"})
        panels.Add(1, QString::fromLatin1(key), 0, QString());
}

void fMail::ItemsPanelShow() {
    if (ModuleStatus != 8 && ModuleStatus != 9 && ModuleStatus != 10 && ModuleStatus != 12) return;
    SetPanelText(QStringLiteral("ITEMS"), QString::number(ListViewMessages->Count()) + QStringLiteral(" Items"));
}

// The panels' widths for a window W twips wide.
void fMail::StatusBarPanelsWidthsSet(int pWindowWidth) {
    StatusPanels& panels = StatusBarState->Panels();
    const int n = panels.Count();
    if (n == 0) return;
    // The count panel holds a five-digit count whole at the window's font;
    // what it needs beyond its share comes from the text panel, the widest.
    const int countFit = PixelsToTwips(StatusBarState->fontMetrics().horizontalAdvance(QStringLiteral("12345 Items")) + 16);
    const int items = PanelWidth(pWindowWidth, 35, n);
    const int extra = std::max(0, countFit - items);
    panels.Item("ITEMS").SetWidth(items + extra);
    panels.Item("TEXT").SetWidth(std::max(0, PanelWidth(pWindowWidth, 210, n) - extra));
    panels.Item("PROGRESS").SetWidth(PanelWidth(pWindowWidth, 95, n));
    panels.Item("ACCOUNT").SetWidth(PanelWidth(pWindowWidth, 90, n));
    const StatusPanel fourth = panels.Item(4);
    panels.Item("IMAGE").SetWidth(pWindowWidth - (fourth.Left() + fourth.Width()) - 310);
}

