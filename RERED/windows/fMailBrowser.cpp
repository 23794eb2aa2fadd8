// The browser pane: the view switch, the address box, the browser's events,
// the browser commands, and links clicked in message bodies.

#include "fMail.h"

#include "ControlProps.h"
#include "ControlArray.h"
#include "ListView.h"
#include "OldComboBox.h"
#include "PictureBox.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "WebBrowser.h"
#include "cToolBar.h"
#include "mBrowserText.h"
#include "mMail.h"
#include "mSiteHistory.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kSource = QStringLiteral("fMail");
}  // namespace

// The address box and the preview body are wired once; the browser control
// itself is made when the browser view is first shown or a command needs it.
void fMail::BrowserControlsConnect() {
    oSiteHistory = new mMail::SiteHistory(*cmbURL, this);
    auto* layout = new QVBoxLayout(WebBrowserPlace);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(cmbURL, &OldComboBox::Click, this,
            [this] { WindowEntry(m_busy, kSource, QStringLiteral("cmbURL_Click"), [this] { cmbURL_Click(); }); });
    connect(cmbURL, &OldComboBox::GotFocus, this,
            [this] { WindowEntry(m_busy, kSource, QStringLiteral("cmbURL_GotFocus"), [this] { cmbURL_GotFocus(); }); });
    connect(cmbURL, &OldComboBox::KeyPress, this, [this](std::int16_t& key) {
        WindowEntry(m_busy, kSource, QStringLiteral("cmbURL_KeyPress"), [&] {
            int ascii = key;
            cmbURL_KeyPress(ascii);
            key = static_cast<std::int16_t>(ascii);
        });
    });
    connect(txtBodyMessage, &RichTextBox::Click, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("txtBodyMessage_Click"), [this] { txtBodyMessage_Click(); });
    });
}

void fMail::BrowserCreate() {
    if (WebBrowser) return;
    WebBrowser = new ::WebBrowser(WebBrowserPlace);
    WebBrowser->setObjectName(QStringLiteral("WebBrowserControl"));
    WebBrowserPlace->layout()->addWidget(WebBrowser);
    connect(WebBrowser, &::WebBrowser::BeforeNavigate2, this, [this](const QString& url, const QString& frame, bool& cancel) {
        WindowEntry(m_busy, kSource, QStringLiteral("WebBrowser_BeforeNavigate2"),
                    [&] { WebBrowser_BeforeNavigate2(url, frame, cancel); });
    });
    connect(WebBrowser, &::WebBrowser::CommandStateChange, this, [this](int command, bool enable) {
        WindowEntry(m_busy, kSource, QStringLiteral("WebBrowser_CommandStateChange"),
                    [&] { WebBrowser_CommandStateChange(command, enable); });
    });
    connect(WebBrowser, &::WebBrowser::ProgressChange, this, [this](int progress, int progressMax) {
        WindowEntry(m_busy, kSource, QStringLiteral("WebBrowser_ProgressChange"),
                    [&] { WebBrowser_ProgressChange(progress, progressMax); });
    });
    connect(WebBrowser, &::WebBrowser::StatusTextChange, this, [this](const QString& text) {
        WindowEntry(m_busy, kSource, QStringLiteral("WebBrowser_StatusTextChange"), [&] { WebBrowser_StatusTextChange(text); });
    });
    connect(WebBrowser, &::WebBrowser::TitleChange, this, [this](const QString& text) {
        WindowEntry(m_busy, kSource, QStringLiteral("WebBrowser_TitleChange"), [&] { WebBrowser_TitleChange(text); });
    });
}

// Switches the window to the browser view. Every step runs even when one
// before it failed. Qt lays the window out at once, so no messages run in the
// middle of the switch; a switch asked for while one runs is ignored.
void fMail::BrowserViewShow() {
    if (bBrowserViewSwitching) {
        // A layout asked for meanwhile (the toolbar's height changed) is
        // done once the switch has ended.
        bBrowserViewAgain = true;
        return;
    }
    {
        const QScopedValueRollback<bool> switching(bBrowserViewSwitching, true);
        bBrowserViewAgain = false;
        BrowserViewSwitch();
    }
    if (bBrowserViewAgain && ModuleStatus == 11) {
        const QScopedValueRollback<bool> switching(bBrowserViewSwitching, true);
        bBrowserViewAgain = false;
        BrowserViewSwitch();
    }
}

void fMail::BrowserViewSwitch() {
    PassOver([this] { BrowserCreate(); });
    PassOver([this] {
        ModuleStatus = 11;
        TimerAutoDisconnect->stop();
        lblListCaption->hide();
    });
    PassOver([this] { FileMenuStatesSet(11); });
    // Sizes are read from a window laid out now.
    if (QLayout* windowLayout = layout()) windowLayout->activate();
    const int w = PixelsToTwips(width());
    // The address box has the height of one line of text.
    PassOver([this] { Twips::SetHeight(cmbURL, PixelsToTwips(cmbURL->sizeHint().height())); });
    PassOver([&] {
        // The side-button panel spans the pane's height, down to the status
        // bar; while the window's layout leaves it shorter, the pane still
        // reaches the status bar.
        const int statusTop = StatusBarState->y() > picButtons->y()
                                  ? PixelsToTwips(StatusBarState->y())
                                  : PixelsToTwips(centralWidget()->height()) - StatusBarState->Height();
        const int buttonsHeight = std::max(Twips::Height(picButtons), statusTop - Twips::Top(picButtons) - 60);
        Twips::Move(WebBrowserPlace, Twips::Left(picButtons) + Twips::Width(picButtons) + 40,
                    Twips::Top(picButtons) + Twips::Height(cmbURL) + 50, w - Twips::Width(picButtons) - 370,
                    buttonsHeight - Twips::Height(cmbURL) - 50);
        WebBrowserPlace->show();
    });
    PassOver([this] {
        // The label keeps the size of its caption.
        lblBrowserAddress->resize(lblBrowserAddress->sizeHint());
        Twips::SetTop(cmbURL, Twips::Top(picButtons));
        Twips::SetLeft(cmbURL, Twips::Left(WebBrowserPlace) + Twips::Width(lblBrowserAddress));
        Twips::SetWidth(cmbURL, Twips::Width(WebBrowserPlace) - Twips::Width(lblBrowserAddress));
        cmbURL->show();
    });
    PassOver([this] {
        Twips::SetTop(lblBrowserAddress, Twips::Top(cmbURL) + 50);
        Twips::SetLeft(lblBrowserAddress, Twips::Left(WebBrowserPlace));
        lblBrowserAddress->show();
    });
    for (QWidget* hidden : std::initializer_list<QWidget*>{ListViewAttachments, ListViewFiles, ListViewMessages,
                                                           TreeViewDirectories, txtBodyMessage, picBodyTextCaption,
                                                           lblFolderCaption, lblFilesCaption})
        PassOver([&] { hidden->hide(); });
    PassOver([this] {
        bLayoutEnabled = false;
        TrovToolBarMain->Item(QStringLiteral("MESSAGES"))->SetVisible(false);
    });
    bLayoutEnabled = true;
    PassOver([this] { TrovToolBarMain->Item(QStringLiteral("BROWSE"))->SetVisible(true); });
    PassOver([this] {
        StatusPanel image = StatusBarState->Panels().Item("IMAGE");
        image.SetText(QStringLiteral("Internet"));
        image.SetPicture((*btnSelect)(8)->Picture());
    });
    for (const char* key : {"ACCOUNT", "ITEMS", "TEXT"}) PassOver([&] { SetPanelText(QString::fromLatin1(key), QString()); });
    PassOver([this] {
        if (cmbURL->isVisible() && cmbURL->isEnabled()) cmbURL->setFocus();
    });
    SetDefaultPointer();
}

// Completes a typed address and starts the navigation; the caller's text
// receives the completed address.
void fMail::BrowserAddressNevigate(QString& pAddress) {
    try {
        pAddress = mMail::BrowserAddressComplete(pAddress);
        if (pAddress.isEmpty()) return;
        SetPanelText(QStringLiteral("TEXT"), QStringLiteral("Openning page ") + pAddress);
        BrowserCreate();
        WebBrowser->Navigate(pAddress);
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("Mail"), QStringLiteral("BrowserAddressNevigate"), true);
    }
}

// Follows the web link or opens a message to the e-mail address under the
// caret of a body text. A link opened once is not followed again until a mail
// view, a receive or a preview clears bLinkOpened.
void fMail::BrowserClickLink(const QString& pAddressText, std::int32_t pSelStart) {
    WindowEntry(m_busy, kSource, QStringLiteral("BrowserClickLink"), [&] {
        if (bLinkOpened) return;
        try {
            const mMail::BodyLink link = mMail::BrowserLinkAt(pAddressText, pSelStart);
            if (link.kind == mMail::BodyLink::Link) {
                bLinkOpened = true;
                BrowserViewShow();
                QString address = link.text;
                BrowserAddressNevigate(address);
            } else if (link.kind == mMail::BodyLink::Address) {
                EMailMessageEdit(true, true, QString(), link.text);
            }
        } catch (...) {
            UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("fEMailCheck"), QStringLiteral("BrowserClickLink"), true);
        }
    });
}

void fMail::BrowserStop() {
    if (WebBrowser) WebBrowser->Stop();
}

void fMail::BrowserGoBack() {
    if (WebBrowser) WebBrowser->GoBack();
}

void fMail::BrowserGoForward() {
    if (WebBrowser) WebBrowser->GoForward();
}

// Home works from any view: the browser is made for it when needed.
void fMail::BrowserGoHome() {
    BrowserCreate();
    WebBrowser->GoHome();
}

void fMail::BrowserGoSearch() {
    BrowserCreate();
    WebBrowser->GoSearch();
}

void fMail::BrowserPrint() {
    if (WebBrowser) WebBrowser->Print();
}

// An entry picked from the list; the history's own selection is ignored.
void fMail::cmbURL_Click() {
    if (bBusy) {
        bBusy = false;
        return;
    }
    QString address = cmbURL->Text();
    BrowserAddressNevigate(address);
    if (WebBrowser) WebBrowser->setFocus();
}

// The whole text is selected, also after a click placed the caret.
void fMail::cmbURL_GotFocus() {
    QTimer::singleShot(0, cmbURL, [box = cmbURL] { box->lineEdit()->selectAll(); });
}

// Enter navigates to the typed text; the key goes on to the box.
void fMail::cmbURL_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    QString address = cmbURL->Text();
    BrowserAddressNevigate(address);
}

void fMail::WebBrowser_BeforeNavigate2(const QString& URL, const QString& TargetFrameName, bool& Cancel) {
    if (bFirstActivate) return;
    if (URL != QLatin1String("about:blank") && mMail::gDialUp) {
        bool wanted = true;
        mMail::gDialUp->SetConnected(wanted);
        if (!mMail::gDialUp->IsConnected()) {
            Cancel = true;
            return;
        }
    }
    if (TargetFrameName.isEmpty()) BrowserHistoryAdd(URL);
    if (WebBrowser && WebBrowser->isVisible()) WebBrowser->setFocus();
}

void fMail::WebBrowser_CommandStateChange(int Command, bool Enable) {
    if (bFirstActivate) return;
    const char* key = Command == ::WebBrowser::CommandForward ? "NEXT" : Command == ::WebBrowser::CommandBack ? "BACK" : nullptr;
    if (!key) return;
    PassOver([&] {
        if (QWidget* item = TrovToolBarMain->ButtonControl(QString::fromLatin1(key))) item->setEnabled(Enable);
    });
}

void fMail::WebBrowser_ProgressChange(int Progress, int ProgressMax) {
    int percent = 0;
    if (ProgressMax != 0)
        percent = static_cast<int>(std::nearbyint(static_cast<double>(Progress) / ProgressMax * 100.0));
    if (Progress == -1 || percent > 100) percent = 100;
    ProgressBarState->setValue(percent);
}

void fMail::WebBrowser_StatusTextChange(const QString& Text) { SetPanelText(QStringLiteral("TEXT"), Text); }

void fMail::txtBodyMessage_Click() { BrowserClickLink(txtBodyMessage->Text(), txtBodyMessage->SelStart()); }
