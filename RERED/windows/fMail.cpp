// The main window's life: creation, load, first activation, close and
// release; File > New Window and File > Exit.

#include "fMail.h"

#include "fMessageFind.h"

#include "ImageList.h"
#include "ListView.h"
#include "MimeMessage.h"
#include "Menus.h"
#include "MsgBoxWindow.h"
#include "OldComboBox.h"
#include "PictureBox.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "Smtp.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"
#include "TreeView.h"
#include "cFile.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "Vantor.h"
#include "ViewPictures.h"
#include "WindowServices.h"
#include "XTFtp.h"
#include "cButton.h"
#include "cActiveBorder.h"
#include "cMail.h"
#include "cMessage.h"
#include "mMail.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>

namespace {

const QString kSource = QStringLiteral("fMail");

// The attachments copies extracted during this run are removed once, when the
// program ends: message windows and other main windows still list them while
// any window is open.
void AttachmentsCleanUpAtQuit() {
    static bool connected = false;
    if (connected || !QCoreApplication::instance()) return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        PassOver([] {
            if (mMail::gFileSystem) mMail::gFileSystem->GetFolder(mMail::AttachmentsFolder).FolderAction(QString(), true, true);
        });
    });
}

template <class T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

QPointer<fMail> fMail::s_instance;

fMail* fMail::Instance() {
    if (!s_instance) {
        fMail* window = new fMail();
        window->m_isProcessWide = true;
        s_instance = window;
        MainWindowServices::SetCurrent(window);
        MessageWindowHost::SetMainWindow(window);
    }
    return s_instance;
}

fMail* fMail::Existing() { return s_instance; }

void fMail::MainWindowShow() {
    fMail* window = Instance();
    if (!window->m_loaded) window->Form_Load();
    if (window->bClosing) return;
    window->show();
}

fMail* fMail::CreateWindow() {
    fMail* window = new fMail();
    window->Form_Load();
    return window;
}

fMail::fMail() {
    setObjectName(QStringLiteral("fMail"));
    setWindowTitle(QStringLiteral("Orvane"));
    AttachmentsCleanUpAtQuit();
    createControls();
    HandlerTrap(kSource, QStringLiteral("Form_Initialize"), [this] { Form_Initialize(); });
}

fMail::~fMail() {
    Form_Terminate();
    if (MainWindowServices::Current() == this) MainWindowServices::SetCurrent(nullptr);
    delete oMsgBox;
    oMsgBox = nullptr;
}

// Every control under its name, with the design values; the timers are off.
void fMail::createControls() {
    resize(TwipsToPixels(12000), TwipsToPixels(8400));
    setMinimumSize(TwipsToPixels(8000), TwipsToPixels(6500));

    QWidget* client = named(new QWidget(this), "fMailClient");
    setCentralWidget(client);

    MenusCreate();

    ImageListToolBars = named(new ImageList(this), "ImageListToolBars");
    ImageListView = named(NewViewImageList(this), "ImageListView");

    TrovToolBarMain = named(new TrovToolBar(client), "TrovToolBarMain");
    connect(TrovToolBarMain, &TrovToolBar::ButtonClick, this, [this](cButton* button, short index) {
        WindowEntry(m_busy, kSource, QStringLiteral("TrovToolBarMain_ButtonClick"),
                    [&] { TrovToolBarMain_ButtonClick(button, index); });
    });
    connect(TrovToolBarMain, &TrovToolBar::HeightChanged, this, [this](float height) {
        WindowEntry(m_busy, kSource, QStringLiteral("TrovToolBarMain_HeightChanged"),
                    [&] { TrovToolBarMain_HeightChanged(height); });
    });

    picButtons = named(new PictureBox(client), "picButtons");
    picButtons->setAutoFillBackground(true);
    QPalette grey = picButtons->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picButtons->setPalette(grey);
    btnSelect = std::make_unique<ControlArray<ThreeDCommand>>(picButtons);
    btnSelect->Template()->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->SetWiring([this](int index, ThreeDCommand* button) {
        button->setObjectName(QStringLiteral("btnSelect"));
        button->setProperty("Index", index);
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            WindowEntry(m_busy, kSource, QStringLiteral("btnSelect_Click"), [&] { btnSelect_Click(index); });
        });
    });
    static const struct {
        const char* tag;
        const char* tip;
        int left;
        int top;
    } kSideButtons[] = {
        {"MESSAGE_NEW", "Open a new message", 345, 240}, {"INBOX", "Inbox List", 345, 1080},
        {"SENT_ITEM", "Sent Item list", 345, 1920},      {"OUTBOX", "Outbox list", 345, 2760},
        {"FTP_SEND", "FTP - Send Files", 360, 3600},     {"FTP_RECIVE", "FTP - Recive Files", 345, 4440},
        {"FTP_VIEWER", "FTP Explorer", 360, 5280},       {"BROWSER", "Internet Explorer", 345, 6120},
    };
    for (int i = 1; i <= 8; ++i) {
        ThreeDCommand* button = btnSelect->Load(i, picButtons);
        const auto& d = kSideButtons[i - 1];
        button->setProperty("Tag", QString::fromLatin1(d.tag));
        button->setToolTip(QString::fromLatin1(d.tip));
        button->SetPicture(SideButtonPicture(QString::fromLatin1(d.tag)));
        button->setGeometry(TwipsToPixels(d.left), TwipsToPixels(d.top), TwipsToPixels(600), TwipsToPixels(540));
        button->show();
    }
    SideButtonsWire();

    lblListCaption = named(new QLabel(client), "lblListCaption");
    ListViewMessages = named(new ListView(client), "ListViewMessages");

    picBodyTextCaption = named(new PictureBox(client), "picBodyTextCaption");
    const auto caption = [this](const char* name, const char* text) {
        QLabel* label = named(new QLabel(QString::fromLatin1(text), picBodyTextCaption), name);
        return label;
    };
    lblBodyFromCaption = caption("lblBodyFromCaption", "From    :");
    lblBodyFrom = named(new QLineEdit(picBodyTextCaption), "lblBodyFrom");
    lblBodyFrom->setReadOnly(true);
    lblBodySentCaption = caption("lblBodySentCaption", "Sent   :");
    lblBodySent = caption("lblBodySent", "");
    lblBodyReciveCaption = caption("lblBodyReciveCaption", "Recive:");
    lblBodyRecive = caption("lblBodyRecive", "");
    lblBodySubjectCaption = caption("lblBodySubjectCaption", "Subject:");
    lblBodySubject = caption("lblBodySubject", "");
    for (QLabel* label : {lblListCaption, lblBodySent, lblBodyRecive, lblBodySubject})
        label->setTextFormat(Qt::PlainText);

    txtBodyMessage = named(new RichTextBox(client), "txtBodyMessage");
    ListViewAttachments = named(new ListView(client), "ListViewAttachments");

    lblFolderCaption = named(new QLabel(client), "lblFolderCaption");
    TreeViewDirectories = named(new TreeView(client), "TreeViewDirectories");
    lblFilesCaption = named(new QLabel(client), "lblFilesCaption");
    ListViewFiles = named(new ListView(client), "ListViewFiles");
    for (QLabel* label : {lblListCaption, lblFolderCaption, lblFilesCaption}) label->setTextFormat(Qt::PlainText);

    lblBrowserAddress = named(new QLabel(QStringLiteral("Address:"), client), "lblBrowserAddress");
    cmbURL = named(new OldComboBox(client), "cmbURL");
    WebBrowserPlace = named(new QWidget(client), "WebBrowser");
    // The FTP and browser panes show only in their views.
    for (QWidget* w : std::initializer_list<QWidget*>{lblFolderCaption, TreeViewDirectories, lblFilesCaption, ListViewFiles,
                                                      lblBrowserAddress, cmbURL, WebBrowserPlace})
        w->hide();
    BrowserControlsConnect();

    StatusBarState = named(new TrovStatusBar(client), "StatusBarState");
    ProgressBarState = named(new QProgressBar(client), "ProgressBarState");
    ProgressBarState->setRange(0, 100);
    ProgressBarState->setValue(0);
    ProgressBarState->setTextVisible(false);

    oMimeMessage = named(new MimeMessage(this), "oMimeMessage");
    oSmtpMessage = named(new Smtp(this), "oSmtpMessage");
    XTFtpControl = named(new XTFtp(this), "XTFtpControl");
    Vantor = named(new ::Vantor(client), "Vantor");
    Vantor->hide();

    const auto timer = [this](const char* name, int interval) {
        QTimer* t = named(new QTimer(this), name);
        t->setInterval(interval);
        t->stop();
        return t;
    };
    TimerCheckMailInterval = timer("TimerCheckMailInterval", kCheckMailTick);
    TimerAutoDisconnect = timer("TimerAutoDisconnect", 60000);
    TimerFetchProgressBar = timer("TimerFetchProgressBar", 1500);
    TimerSpeedShow = timer("TimerSpeedShow", 800);
    connect(TimerCheckMailInterval, &QTimer::timeout, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("TimerCheckMailInterval_Timer"), [this] { TimerCheckMailInterval_Timer(); });
    });
    connect(TimerAutoDisconnect, &QTimer::timeout, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("TimerAutoDisconnect_Timer"), [this] { TimerAutoDisconnect_Timer(); });
    });
    connect(TimerSpeedShow, &QTimer::timeout, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("TimerSpeedShow_Timer"), [this] { TimerSpeedShow_Timer(); });
    });
    PreviewWire();
    OpenWire();
    AttachmentsWire();
}

// The window object is created: its sessions are bound to its controls.
void fMail::Form_Initialize() {
    oMail = new cMail(this);
    oMail->oMailBuilderSMTP = oSmtpMessage;
    oMail->oMailBuilderMIME = oMimeMessage;
    oMail->oFTPControl = XTFtpControl;
    connect(oMail, &cMail::ShowState, this,
            [this](const QString& text, qint64 size, qint64 transferred, int percent, bool complete) {
                WindowEntry(m_busy, kSource, QStringLiteral("oMail_ShowState"),
                            [&] { oMail_ShowState(text, size, transferred, percent, complete); });
            });

    oMessage = new cMessage(this);
    oMessage->oControl = Vantor;
    oMessage->SetTimer(TimerFetchProgressBar);
    connect(oMessage, &cMessage::Progress, this, [this](int percent, qint64 bytes, qint64 total) {
        WindowEntry(m_busy, kSource, QStringLiteral("oMessage_Progress"), [&] { oMessage_Progress(percent, bytes, total); });
    });
    connect(oMessage, &cMessage::Response, this, [this](const QString& text) {
        WindowEntry(m_busy, kSource, QStringLiteral("oMessage_Response"), [&] { oMessage_Response(text); });
    });
    // A large message's load reports its progress as it goes.
    connect(oMimeMessage, &MimeMessage::OnProgress, this, [this](int percent, int status, int) {
        WindowEntry(m_busy, kSource, QStringLiteral("oMimeMessage_OnProgress"),
                    [&] { oMimeMessage_OnProgress(percent, status, nullptr); });
    });
}

// Runs once, before the window is positioned by its opener and shown.
void fMail::Form_Load() {
    if (m_loaded || bClosing) return;
    m_loaded = true;
    WindowBusy::Scope scope(m_busy);
    HandlerTrap(kSource, QStringLiteral("Form_Load"), [this] {
        SetHourglass();
        bLayoutEnabled = false;

        // Fit the window to the screen, then centre it.
        const QSize screen = ScreenSizeTwips();
        int width = PixelsToTwips(this->width());
        int height = PixelsToTwips(this->height());
        if (width > screen.width()) width = screen.width() - 100;
        if (height > screen.height()) height = screen.height() - 200;
        resize(TwipsToPixels(width), TwipsToPixels(height));
        move(TwipsToPixels((screen.width() - width) / 2), TwipsToPixels((screen.height() - height) / 2));

        bFirstActivate = true;

        sInboxMessagePre = mMail::InboxFolder + QStringLiteral("INBX");
        sOutboxMessagePre = mMail::OutboxFolder + QStringLiteral("SENT");
        mMail::gProgressCaption = QStringLiteral("Fetching Content of Message No. ");

        oMimeMessage->SetAttachmentDir(mMail::AttachmentsFolder);
        oMimeMessage->SetOverwrite(true);

        oActiveBorder = std::make_unique<cActiveBorder>();
        oActiveBorder->PaintMode = 0;
        oActiveBorder->ForeColor1 = 0xFFFFFF;
        oActiveBorder->ForeColor2 = 0;
        oActiveBorder->BorderWidth = 1;
        oActiveBorder->oParentControl = picButtons;
        oActiveBorder->Init();

        oMsgBox = new MsgBoxWindow(this);
        connect(oMsgBox, &MsgBoxWindow::Terminate, this, [this](int answer) {
            WindowEntry(m_busy, kSource, QStringLiteral("oMsgBox_Terminate"), [&] { oMsgBox_Terminate(answer); });
        });

        ToolBarsMainLoad();
        StatusBarPanelsSet();

        EMailListMessagesAddColumns();
        AttachmentsListAddColumns();
        FTPListFilesAddColumns();
        FTPViewerConnect();
        FTPCommandsConnect();

        // The browser view is created when it is first shown; until then the
        // pane stands on "about:blank".
        cmbURL->SetText(QString());

        BrowserFavoritesLoad();

        ModuleStatus = 8;
        EMailFolderView(QStringLiteral("INBOX"));

        StatusBarState->Panels().Item("ACCOUNT").SetText(mMail::EmailAddress);

        bLayoutEnabled = false;
        pump();
        if (bClosing) return;

        TimerCheckMailInterval->setInterval(kCheckMailTick);
        if (mMail::CheckMailInterval > 0) {
            TimerCheckMailInterval->start();
            iCheckTicks = 0;
        }
        TimerFetchProgressBar->setInterval(1500);
        TimerSpeedShow->setInterval(450);

        if (WindowServices* windows = WindowServicesGet()) windows->SplashRelease();
        SetDefaultPointer();
    });
}

// The toolbar's two bands from the layout database in the program folder; a
// missing database or band leaves the toolbar empty without a message.
void fMail::ToolBarsMainLoad() {
    bLayoutEnabled = false;
    TrovToolBarMain->SetImageList(ImageListToolBars);
    TrovToolBarMain->DataBaseFileName = AppPath() + QLatin1Char('/') + QLatin1String(kToolbarsDatabaseName);
    PassOver([this] { TrovToolBarMain->ToolBarsLoad(QString(), QStringLiteral("MESSAGES;BROWSE;")); });
    bLayoutEnabled = true;
}

void fMail::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        WindowEntry(m_busy, kSource, QStringLiteral("Form_Activate"), [this] { Form_Activate(); });
}

// Only the first activation lays out and focuses the message list.
void fMail::Form_Activate() {
    if (!bFirstActivate) return;
    bLayoutEnabled = true;
    if (ListViewMessages->isEnabled() && ListViewMessages->isVisible()) ListViewMessages->setFocus();
    bFirstActivate = false;
}

void fMail::closeEvent(QCloseEvent* event) {
    event->accept();
    if (bClosing) return;  // a close during the shutdown's waits
    WindowBusy::Scope scope(m_busy);
    HandlerTrap(kSource, QStringLiteral("Form_Unload"), [this] { Form_Unload(); });
}

// The window closes (close box or File > Exit). Running work stops, the
// timers and the question box go, the sessions end; the window is released
// once nothing of it runs.
void fMail::Form_Unload() {
    bClosing = true;
    stopRunningWork();
    for (QTimer* timer : {TimerCheckMailInterval, TimerAutoDisconnect, TimerFetchProgressBar, TimerSpeedShow})
        timer->stop();
    if (oMsgBox) oMsgBox->Close();
    // The find window searches this window's list: it goes with it.
    if (m_findWindow) m_findWindow->close();
    shutdown();
    m_busy.ReleaseWhenIdle();
}

void fMail::stopRunningWork() {
    // A receive, a fetch or a listing sees bClosing at its next check; the
    // view's connection is stopped now so a wait in progress returns.
    try {
        // An upload stops after the message under way: the ones the server
        // accepted are in Sent Items, the others stay in the Outbox.
        if (oMail) oMail->UploadStop();
        ViewConnectionStop();
    } catch (...) {
        PassOver([] { UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("Form_Unload"), false); });
    }
}

// Runs once. Every step runs; a failing one is logged (no box) and passed
// over. The process-wide reference is cleared last, and only by the window
// that holds it.
void fMail::shutdown() {
    if (m_shutdownDone) return;
    m_shutdownDone = true;
    const auto step = [](const char* name, const std::function<void()>& body) {
        try {
            body();
        } catch (...) {
            PassOver([&] { UtilsMdl::ErrorLog(CurrentError(), kSource, QString::fromLatin1(name), false); });
        }
    };
    step("BrowserFavoritesSave", [this] { BrowserFavoritesSave(); });
    step("Form_Unload", [this] { Pop3SessionQuit(); });
    step("Form_Unload", [this] { oMail->FTPTransfer(8, QString(), QString(), true, false); });
    step("Form_Unload", [] {
        if (mMail::gDialUp) {
            bool wanted = false;
            mMail::gDialUp->SetConnected(wanted);
        }
    });
    if (m_isProcessWide && s_instance == this) {
        s_instance = nullptr;
        MessageWindowHost::SetMainWindow(nullptr);
    }
    if (MainWindowServices::Current() == this) MainWindowServices::SetCurrent(nullptr);
}

// The window object is destroyed: anything of it still running stops.
void fMail::Form_Terminate() { bClosing = true; }

// A further window with its own sessions and Inbox listing, 500 twips right
// of and below this one.
void fMail::mnuFileNewWindow_Click() {
    fMail* window = CreateWindow();
    if (window->IsClosing()) return;  // closed during its own load: already released
    window->move(x() + TwipsToPixels(500), y() + TwipsToPixels(500));
    window->show();
}

void fMail::mnuFileExit_Click() { close(); }

// ---- What the engine uses of the main window ------------------------------------------

void fMail::SetPanelText(const QString& key, const QString& text) {
    PassOver([&] { StatusBarState->Panels().Item(key).SetText(text); });
}

QString fMail::PanelText(const QString& key) const {
    QString text;
    PassOver([&] { text = StatusBarState->Panels().Item(key).Text(); });
    return text;
}

void fMail::SetProgressValue(int percent) { ProgressBarState->setValue(percent); }

int fMail::ProgressValue() const { return ProgressBarState->value(); }
