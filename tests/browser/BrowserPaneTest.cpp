// The browser pane of the real main window: typed addresses, the history,
// the browser's events in the status bar and toolbar, links clicked in the
// preview body, the dial-up test, and two windows with their own histories.
// Pages come from a loopback HTTP server.

#include "BrowserTestSupport.h"
#include "HttpServer.h"

#include "DialUpConnection.h"
#include "ListView.h"
#include "OldComboBox.h"
#include "RichTextBox.h"
#include "Screenshots.h"
#include "Runtime.h"
#include "Servers.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "TrovToolBar.h"
#include "TreeView.h"
#include "WebBrowser.h"
#include "fFavorites.h"
#include "fMail.h"
#include "mMail.h"
#include "mMailStore.h"
#include "mSiteHistory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include "cButton.h"
#include "cToolBar.h"
#include "MessageWindowFactory.h"
#include <QTemporaryDir>
#include "WindowDriver.h"
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <gtest/gtest.h>

using browsertest::ExpectConsistent;
using browsertest::HttpServer;
using testsupport::WaitFor;

// The window's private procedures, as the commands and menus reach them.
struct fMailTestAccess {
    static void load(fMail& w) { w.Form_Load(); }
    static void viewShow(fMail& w) { w.BrowserViewShow(); }
    static void back(fMail& w) { w.BrowserGoBack(); }
    static void forward(fMail& w) { w.BrowserGoForward(); }
    static void home(fMail& w) { w.BrowserGoHome(); }
    static void print(fMail& w) { w.BrowserPrint(); }
    static void save(fMail& w) { w.BrowserFavoritesSave(); }
    static void manage(fMail& w) { w.FavoritesManagerShow(); }
    static void navigate(fMail& w, QString address) { w.BrowserAddressNevigate(address); }
    // Hands out the live history, not a copy, so a test sees later navigations through a fresh
    // call to Records().
    static mMail::SiteHistory& history(fMail& w) { return *w.oSiteHistory; }
    static bool linkOpened(fMail& w) { return w.bLinkOpened; }
};
using A = fMailTestAccess;

namespace {

class NotConnected : public DialUpConnection {
public:
    // Put into mMail::gDialUp, this makes the connection check fail while the loopback server is
    // in fact reachable.
    bool IsConnected() const override { return false; }
};

// A program folder with the shipped databases, the settings' defaults and a
// loaded, shown and activated main window.
struct Pane {
    // Members are destroyed in reverse order and after the destructor body, so the folder exists
    // before the window loads and is still there while the window closes.
    testsupport::ProgramFolder folder;
    testsupport::MsgBoxRecorder boxes;
    QPointer<fMail> window;

    // The order matters: the toolbar database, the default settings and a connection object are in
    // place before open() runs the window's Form_Load.
    Pane() {
        QFile::copy(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb"), folder.file(QStringLiteral("Toolbars.Mdb")));
        mMail::GlobalsDefaults();
        if (!mMail::gDialUp) mMail::gDialUp = std::make_unique<DialUpConnection>();
        window = open();
    }
    // Closes the window and waits until the QPointer turns null, so the window is gone before the
    // folder is. A window a test opened besides this one is not closed here. The fresh
    // DialUpConnection replaces one a test may have swapped in, so NotConnected does not reach the
    // next test.
    ~Pane() {
        for (fMail* w : {window.data()})
            if (w) w->close();
        WaitFor([&] { return window.isNull(); }, std::chrono::seconds(5));
        mMail::gDialUp = std::make_unique<DialUpConnection>();
    }
    // Static so that a test can open a second window on the same folder, or a new one after
    // closing the first. Form_Load is called by hand before show(), and activation is awaited
    // because the tests send keys and check focus.
    static fMail* open() {
        fMail* w = fMail::CreateWindow();
        A::load(*w);
        w->show();
        w->activateWindow();
        QTest::qWaitForWindowActive(w);
        return w;
    }
    fMail& w() { return *window; }
    QString panel(const char* key) { return w().PanelText(QString::fromLatin1(key)); }
    QWebEngineView* view() { return w().findChild<QWebEngineView*>(); }
    // Waits by page title, so pages of one test need different titles; otherwise the wait would
    // succeed at once on the page already shown. The null check allows a call before the window
    // has a browser, as when a click in the preview is what opens it.
    bool loaded(const QString& title) {
        return WaitFor([&] { return w().WebBrowser && w().WebBrowser->LocationName() == title; }, std::chrono::seconds(20));
    }
    // Selecting the old address first makes the typed text replace it instead of being inserted
    // into it.
    void typeAndEnter(const QString& text) {
        w().cmbURL->setFocus();
        w().cmbURL->lineEdit()->selectAll();
        QTest::keyClicks(w().cmbURL, text);
        QTest::keyClick(w().cmbURL, Qt::Key_Return);
    }
};

// Shows text in the preview body and clicks just after the character at
// position, as a user clicking into a word.
void clickBodyAt(fMail& w, const QString& text, int position) {
    // The text is set only when it differs, so a second click works on the document and state the
    // first one left.
    if (w.txtBodyMessage->Text() != text) w.txtBodyMessage->SetText(text);
    w.txtBodyMessage->show();
    // The mail layout is not placed yet in this window: give the body a place.
    if (w.txtBodyMessage->width() < 200) w.txtBodyMessage->setGeometry(100, 100, 600, 200);
    QTextEdit* edit = w.txtBodyMessage->editor();
    QTextCursor c(edit->document());
    // The position counts characters in the document. The caret rectangle there is in viewport
    // coordinates, the same ones mouseClick takes, and one pixel to its right lands the click at
    // that position.
    c.setPosition(position);
    const QRect r = edit->cursorRect(c);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(r.right() + 1, r.center().y()));
}

// The button of a toolbar key in the band the view shows, if a user can see it.
QWidget* keyButton(fMail& w, const char* key) {
    // A band that is missing or hidden is skipped, so a key found in both bands gives the button
    // on screen. The result is null when no visible button has the key.
    for (const char* band : {"MESSAGES", "BROWSE"}) {
        cToolBar* toolbar = w.TrovToolBarMain->Item(QString::fromLatin1(band));
        if (!toolbar || !toolbar->Visible()) continue;
        for (cButton* b : toolbar->Items())
            if (b->Key() == QLatin1String(key) && b->Control && b->Control->isVisible()) return b->Control;
    }
    return nullptr;
}

// Records every message window the main window asks for.
class RecordingFactory : public MessageWindowFactory {
public:
    // The vector stays the caller's and must outlive the factory, so the test removes the factory
    // before the vector goes out of scope.
    explicit RecordingFactory(std::vector<MessageWindowRequest>* out) : m_out(out) {}
    void Open(const MessageWindowRequest& request) override { m_out->push_back(request); }

private:
    std::vector<MessageWindowRequest>* m_out;
};

// Title and body go in unescaped, so a body can carry markup. The two-argument arg() fills both
// places in one pass, so a percent sign with a digit in the title is not taken for a placeholder.
QByteArray page(const QString& title, const QString& body = QString()) {
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body).toUtf8();
}

// Counts exact matches of the path in the server's request log, so repeated loads of one page can
// be told apart.
int requestsOf(HttpServer& s, const QString& path) { return static_cast<int>(s.requests().count(path)); }

}  // namespace

TEST(BrowserPane, NoWebViewUntilTheBrowserViewIsShown) {
    Pane p;
    // findChild searches the whole tree below the window, so null means that no web view exists
    // anywhere in it, not merely that it is hidden.
    EXPECT_EQ(p.view(), nullptr);
    A::viewShow(p.w());
    // ModuleStatus is 11 in the browser view and 8 in the mail view throughout these tests.
    EXPECT_EQ(p.w().ModuleStatus, 11);
    EXPECT_TRUE(p.w().WebBrowserPlace->isVisible());
    EXPECT_TRUE(p.w().cmbURL->isVisible());
    EXPECT_TRUE(p.w().lblBrowserAddress->isVisible());
    EXPECT_FALSE(p.w().ListViewMessages->isVisible());
    EXPECT_FALSE(p.w().TimerAutoDisconnect->isActive());
    EXPECT_EQ(p.panel("IMAGE"), QStringLiteral("Internet"));
    // Compares the pixels with those of side button 8, the button that opens this view, so the
    // status bar must show the same picture.
    EXPECT_EQ(p.w().StatusBarState->Panels().Item("IMAGE").Picture().toImage(),
              (*p.w().btnSelect)(8)->Picture().toImage());
    EXPECT_NE(p.view(), nullptr);
    EXPECT_TRUE(p.w().TrovToolBarMain->Item(QStringLiteral("BROWSE"))->Visible());
    EXPECT_FALSE(p.w().TrovToolBarMain->Item(QStringLiteral("MESSAGES"))->Visible());
}

TEST(BrowserPane, TypedAddressLoadsAndEntersTheHistoryWithItsTitle) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    // The link is placed absolutely across the full width and the top 80 pixels, so a hover or
    // click at (40, 40) hits it whatever the fonts or the width of the view.
    server.put(QStringLiteral("/one.html"),
               page(QStringLiteral("Page one"), QStringLiteral("<a href=\"/two.html\" style=\"position:absolute;left:0;"
                                                               "top:0;width:100%;height:80px;display:block\">two</a>")));
    server.put(QStringLiteral("/two.html"), page(QStringLiteral("Page two")));
    Pane p;
    A::viewShow(p.w());
    // The two leading blanks must be dropped: the status text expected next joins its prefix
    // directly to the address. That text is read right after Enter, before any wait, so it is set
    // when the navigation starts.
    p.typeAndEnter(QStringLiteral("  ") + server.url(QStringLiteral("/one.html")));
    EXPECT_EQ(p.panel("TEXT"), QStringLiteral("Openning page ") + server.url(QStringLiteral("/one.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("Page one")));
    EXPECT_EQ(requestsOf(server, QStringLiteral("/one.html")), 1);
    EXPECT_TRUE(WaitFor([&] { return p.w().ProgressBarState->value() == 100; }));
    EXPECT_TRUE(WaitFor([&] { return p.panel("ACCOUNT") == QLatin1String("Page one"); }));
    ExpectConsistent(A::history(p.w()));
    ASSERT_EQ(p.w().cmbURL->ListCount(), 1);
    EXPECT_EQ(p.w().cmbURL->List(0), server.url(QStringLiteral("/one.html")));
    // Records() counts from 1 and the combo box from 0, so Records()[1] and List(0) are the same
    // newest entry.
    EXPECT_EQ(A::history(p.w()).Records()[1].Title, QStringLiteral("Page one"));

    // A hovered link shows in "TEXT".
    EXPECT_TRUE(WaitFor([&] {
        // The move is repeated on every round of the wait, since one sent before the page takes
        // input would be lost. Events go to the focus proxy because that inner widget, not the
        // QWebEngineView, receives the input.
        QTest::mouseMove(p.view()->focusProxy(), QPoint(40, 40));
        return p.panel("TEXT") == server.url(QStringLiteral("/two.html"));
    })) << p.panel("TEXT").toStdString() << " view " << p.view()->width() << "x" << p.view()->height() << " place "
        << p.w().WebBrowserPlace->width() << "x" << p.w().WebBrowserPlace->height() << " buttons " << p.w().picButtons->y() << "+" << p.w().picButtons->height() << " status " << p.w().StatusBarState->y() << " client " << p.w().centralWidget()->height() << " module " << p.w().ModuleStatus << " visible " << p.w().WebBrowserPlace->isVisible() << " " << p.w().WebBrowserPlace->y();
    // Second page, then Back and Forward follow the history; the toolbar's
    // BACK and NEXT follow the browser.
    QTest::mouseClick(p.view()->focusProxy(), Qt::LeftButton, {}, QPoint(40, 40));
    // The click follows a link inside the page, so this navigation starts in the engine and not in
    // the address box, yet it must enter the history as well.
    ASSERT_TRUE(p.loaded(QStringLiteral("Page two")));
    QWidget* back = p.w().TrovToolBarMain->ButtonControl(QStringLiteral("BACK"));
    QWidget* next = p.w().TrovToolBarMain->ButtonControl(QStringLiteral("NEXT"));
    ASSERT_TRUE(back && next);
    // On the newest page only BACK may be enabled. The states are waited for because they follow
    // the browser's events, which may come after the title.
    EXPECT_TRUE(WaitFor([&] { return back->isEnabled() && !next->isEnabled(); }));
    A::back(p.w());
    ASSERT_TRUE(p.loaded(QStringLiteral("Page one")));
    EXPECT_TRUE(WaitFor([&] { return next->isEnabled(); }));
    A::forward(p.w());
    ASSERT_TRUE(p.loaded(QStringLiteral("Page two")));
    EXPECT_TRUE(WaitFor([&] { return !next->isEnabled(); }));
    // Back and forward navigations enter the history too, newest first.
    EXPECT_EQ(p.w().cmbURL->List(0), server.url(QStringLiteral("/two.html")));
    // A revisit moves an entry to the top instead of adding one: the list goes from one to two,
    // one, then with Back to one, two, and with Forward to two, one. Four navigations leave two
    // entries.
    EXPECT_EQ(p.w().cmbURL->ListCount(), 2);
    ExpectConsistent(A::history(p.w()));
}

TEST(BrowserPane, PickingAnEntryNavigatesOnceAndFocusesThePage) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/a.html"), page(QStringLiteral("A")));
    server.put(QStringLiteral("/b.html"), page(QStringLiteral("B")));
    Pane p;
    A::viewShow(p.w());
    p.typeAndEnter(server.url(QStringLiteral("/a.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("A")));
    p.typeAndEnter(server.url(QStringLiteral("/b.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("B")));
    ASSERT_EQ(p.w().cmbURL->ListCount(), 2);
    // Taken before the key press, so the check below measures only the loads this pick causes.
    const int before = requestsOf(server, QStringLiteral("/a.html"));
    // The entry below the selected one, picked with the arrow key.
    p.w().cmbURL->setFocus();
    // The list is B, A with B selected, so one step down picks A. Loading A then moves it to the
    // top, which changes the selection again from inside the program.
    QTest::keyClick(p.w().cmbURL, Qt::Key_Down);
    ASSERT_TRUE(p.loaded(QStringLiteral("A")));
    EXPECT_TRUE(WaitFor([&] { return p.view()->hasFocus() || p.view()->focusProxy()->hasFocus() ||
                                     p.w().WebBrowser->isAncestorOf(QApplication::focusWidget()); }));
    // Its own re-selection of the top entry starts no second load. The
    // server's log line reaches this process through a pipe, maybe after the
    // page has loaded.
    EXPECT_TRUE(WaitFor([&] { return requestsOf(server, QStringLiteral("/a.html")) > before; }));
    // Lets events already queued run, so that a second request reported by now is counted before
    // the exact comparison.
    QTest::qWait(0);
    EXPECT_EQ(requestsOf(server, QStringLiteral("/a.html")), before + 1);
    EXPECT_EQ(p.w().cmbURL->List(0), server.url(QStringLiteral("/a.html")));
    ExpectConsistent(A::history(p.w()));
}

TEST(BrowserPane, WithoutAConnectionOnlyTheBlankPageOpens) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/x.html"), page(QStringLiteral("X")));
    Pane p;
    A::viewShow(p.w());
    // Swapped in after the browser view is open, so only the navigations below meet the missing
    // connection. The destructor of Pane puts a normal connection object back.
    mMail::gDialUp = std::make_unique<NotConnected>();
    p.typeAndEnter(server.url(QStringLiteral("/x.html")));
    // "about:blank" as the window's load opens it (typed, it would be completed).
    p.w().WebBrowser->Navigate(QStringLiteral("about:blank"));
    ASSERT_TRUE(WaitFor([&] { return p.w().WebBrowser->LocationURL() == QLatin1String("about:blank"); }));
    // The refused address leaves no trace on the server, and the single history entry checked next
    // shows that it was not recorded either.
    EXPECT_FALSE(server.wasRequested(QStringLiteral("/x.html")));
    // "about:blank" needs no connection and enters the history.
    ASSERT_EQ(p.w().cmbURL->ListCount(), 1);
    EXPECT_EQ(p.w().cmbURL->List(0), QStringLiteral("about:blank"));
}

TEST(BrowserPane, FtpLinksOnlySayTheyOpen) {
    Pane p;
    A::viewShow(p.w());
    // Calls the window's navigation directly, so the address is not changed by what typing does to
    // it. The status text is set, but after the queued events have run the history is still empty.
    A::navigate(p.w(), QStringLiteral("ftp://127.0.0.1/x"));
    EXPECT_EQ(p.panel("TEXT"), QStringLiteral("Openning page ftp://127.0.0.1/x"));
    QTest::qWait(0);
    EXPECT_EQ(p.w().cmbURL->ListCount(), 0);
}

TEST(BrowserPane, ALinkInThePreviewOpensTheBrowserOnceUntilCleared) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/linked.html"), page(QStringLiteral("Linked")));
    server.put(QStringLiteral("/other.html"), page(QStringLiteral("Other")));
    Pane p;
    const QString text = QStringLiteral("Look at (") + server.url(QStringLiteral("/linked.html")) +
                         QStringLiteral(" and ") + server.url(QStringLiteral("/other.html.")) + QStringLiteral("\r\nBye");
    // "Look at (" is 9 characters long, so position 12 lies behind "htt", inside the first
    // address. The bracket before it and the blank after it must not become part of the address.
    clickBodyAt(p.w(), text, 12);
    // This test never calls viewShow, so the click alone has to switch the view, create the
    // browser and load the page.
    ASSERT_TRUE(p.loaded(QStringLiteral("Linked"))) << p.w().ModuleStatus << " " << p.panel("TEXT").toStdString() << " sel "
                                                     << p.w().txtBodyMessage->SelStart();
    EXPECT_EQ(p.w().ModuleStatus, 11);
    EXPECT_TRUE(p.w().WebBrowserPlace->isVisible());
    EXPECT_TRUE(A::linkOpened(p.w()));
    // A second link does nothing while the flag is set.
    clickBodyAt(p.w(), text, static_cast<int>(text.indexOf(QStringLiteral("other"))));
    QTest::qWait(0);
    EXPECT_FALSE(server.wasRequested(QStringLiteral("/other.html")));
}

TEST(BrowserPane, AnAddressInThePreviewOpensANewMessageToIt) {
    std::vector<MessageWindowRequest> windows;
    // Installed before the window exists, so the clicks below are recorded as requests and open no
    // message window.
    MessageWindowFactorySet(std::make_unique<RecordingFactory>(&windows));
    {
        // The inner block closes the main window while the recording factory is still in place;
        // only then is the factory removed.
        Pane p;
        const QString text = QStringLiteral("Write to joe@host.test. soon");
        clickBodyAt(p.w(), text, static_cast<int>(text.indexOf(QStringLiteral("host"))));
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_TRUE(windows[0].bNew);
        EXPECT_TRUE(windows[0].bEdited);
        EXPECT_EQ(windows[0].sForward, QString());
        EXPECT_EQ(windows[0].ToText, QStringLiteral("joe@host.test"));
        // An address neither leaves the mail view nor blocks the next click.
        EXPECT_EQ(p.w().ModuleStatus, 8);
        EXPECT_FALSE(A::linkOpened(p.w()));
        EXPECT_EQ(p.view(), nullptr);
        // Adding 1 puts the click behind the "j", inside the word and not on its edge. The result
        // must equal that of the click in the host part.
        clickBodyAt(p.w(), text, static_cast<int>(text.indexOf(QStringLiteral("joe"))) + 1);
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(windows[1].ToText, QStringLiteral("joe@host.test"));
        // A word without a marker opens nothing.
        clickBodyAt(p.w(), text, static_cast<int>(text.indexOf(QStringLiteral("soon"))) + 1);
        EXPECT_EQ(windows.size(), 2u);
    }
    MessageWindowFactorySet(nullptr);
}

TEST(BrowserPane, ReachedThroughTheMenusAndToolbarKeys) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/a.html"), page(QStringLiteral("Page A")));
    server.put(QStringLiteral("/b.html"), page(QStringLiteral("Page B")));
    server.put(QStringLiteral("/home.html"), page(QStringLiteral("Home page")));
    server.put(QStringLiteral("/after.html"), page(QStringLiteral("After the stop")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    // These overrides belong to the class and not to a window, so they would carry over into later
    // tests. They are reset at the end, after the inner block has closed the pane.
    WebBrowser::SetAddressesForTesting(server.url(QStringLiteral("/home.html")), QString());
    WebBrowser::SetPrintFileForTesting(pdf);
    // A server that takes a connection and never answers keeps a load going.
    QTcpServer silent;
    // listen() without a port takes a free one, which the address of the hanging page reads back
    // from serverPort().
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    {
        Pane p;
        ASSERT_TRUE(testsupport::PickMenuAction(&p.w(), QStringLiteral("mnuGotoInternetBrowser")));
        EXPECT_EQ(p.w().ModuleStatus, 11);
        ASSERT_NE(p.view(), nullptr);
        EXPECT_TRUE(WaitFor([&] { return p.view()->isVisible(); }));
        // Back to the inbox, then in again through the side button.
        QTest::mouseClick((*p.w().btnSelect)(2), Qt::LeftButton);
        ASSERT_EQ(p.w().ModuleStatus, 8);
        // Leaving the browser view hides the web view but keeps it: view() still finds it here,
        // and the side button shows it again.
        EXPECT_FALSE(p.view()->isVisible());
        QTest::mouseClick((*p.w().btnSelect)(8), Qt::LeftButton);
        ASSERT_EQ(p.w().ModuleStatus, 11);
        EXPECT_TRUE(WaitFor([&] { return p.view()->isVisible(); }));

        p.typeAndEnter(server.url(QStringLiteral("/a.html")));
        ASSERT_TRUE(p.loaded(QStringLiteral("Page A")));
        p.typeAndEnter(server.url(QStringLiteral("/b.html")));
        ASSERT_TRUE(p.loaded(QStringLiteral("Page B")));
        // The button is looked up on each call because the visible band can change. It must be
        // enabled first, since a click on a disabled button does nothing. A failed ASSERT leaves
        // only this lambda, so the test goes on and the failure shows up with the key's name.
        const auto click = [&](const char* key) {
            QWidget* button = keyButton(p.w(), key);
            ASSERT_NE(button, nullptr) << key;
            ASSERT_TRUE(WaitFor([&] { return button->isEnabled(); })) << key;
            QTest::mouseClick(button, Qt::LeftButton);
        };
        // The pages so far are A, then B. BACK therefore gives A and NEXT gives B again, before
        // BROWSE_HOME goes to the address set above.
        click("BACK");
        EXPECT_TRUE(p.loaded(QStringLiteral("Page A")));
        click("NEXT");
        EXPECT_TRUE(p.loaded(QStringLiteral("Page B")));
        click("BROWSE_HOME");
        EXPECT_TRUE(p.loaded(QStringLiteral("Home page")));

        // STOP ends a load the server never answers, and the pane then
        // answers the next address. Only that load's own events count (a late
        // event of the page before may still arrive); whether the engine calls
        // the stopped load failed or done is its own choice.
        const QUrl never(QStringLiteral("http://127.0.0.1:%1/never.html").arg(silent.serverPort()));
        // Set by any status other than "started" for this one address, so both a failed and a
        // finished load count as its end.
        bool neverEnded = false;
        QObject::connect(p.view()->page(), &QWebEnginePage::loadingChanged, p.view(), [&](const QWebEngineLoadingInfo& info) {
            if (info.url() == never && info.status() != QWebEngineLoadingInfo::LoadStartedStatus) neverEnded = true;
        });
        A::navigate(p.w(), never.toString());
        // A connection at the silent server proves that the load has really begun. Without this
        // wait, STOP could be clicked before there is anything to stop.
        ASSERT_TRUE(WaitFor([&] { return silent.hasPendingConnections() || !silent.findChildren<QTcpSocket*>().isEmpty(); },
                            std::chrono::seconds(20)));
        // Confirms that the load is still running; had it ended by itself, the check after STOP
        // would prove nothing.
        ASSERT_FALSE(neverEnded);
        click("STOP");
        ASSERT_TRUE(WaitFor([&] { return neverEnded; }, std::chrono::seconds(30)));
        p.typeAndEnter(server.url(QStringLiteral("/after.html")));
        EXPECT_TRUE(p.loaded(QStringLiteral("After the stop")));

        click("PRINT");
        // The PDF is written after the click returns. Its closing "%%EOF" marks a complete file,
        // and trimming removes a line end behind it. The "%PDF" check then reads the finished
        // file.
        EXPECT_TRUE(WaitFor([&] { return testsupport::ReadFile(pdf).trimmed().endsWith("%%EOF"); }, std::chrono::seconds(30)));
        EXPECT_TRUE(testsupport::ReadFile(pdf).startsWith("%PDF"));

        // View > Save Favorites writes the history; Manage Favorites shows it.
        ASSERT_TRUE(testsupport::PickMenuAction(&p.w(), QStringLiteral("mnuViewFavoritesSave")));
        // A and B were each visited twice, by typing and by BACK or NEXT, yet each address must
        // have exactly one row in the table.
        for (const char* path : {"/a.html", "/b.html", "/home.html"})
            EXPECT_EQ(p.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM FavoritesSites WHERE SiteAddress = ?"),
                                      {server.url(QString::fromLatin1(path))})
                          .toInt(),
                      1)
                << path;
        QStringList shownSites;
        // The handler is registered before the menu action, so it is ready when the modal dialog
        // appears. It has to close the dialog itself, and the list it fills is read only after it
        // has run.
        const auto ran = testsupport::WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* d) {
            auto* manager = qobject_cast<fFavorites*>(d);
            ASSERT_NE(manager, nullptr);
            // Rows of the list view count from 1 up to and including Count(). The address stands
            // in sub-item 1.
            for (int i = 1; i <= manager->ListViewFavorites->Count(); ++i)
                shownSites << manager->ListViewFavorites->Item(i).SubItem(1);
            manager->reject();
        });
        ASSERT_TRUE(testsupport::PickMenuAction(&p.w(), QStringLiteral("mnuViewFavoritesKeep")));
        ASSERT_TRUE(WaitFor([&] { return *ran; }));
        EXPECT_TRUE(shownSites.contains(server.url(QStringLiteral("/home.html")))) << shownSites.join(u' ').toStdString();
        EXPECT_TRUE(shownSites.contains(server.url(QStringLiteral("/a.html"))));
    }
    WebBrowser::SetPrintFileForTesting(QString());
    WebBrowser::SetAddressesForTesting(QString(), QString());
}

TEST(BrowserPane, PrintWritesAPdfAndHomeWorksFromAMailView) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/home.html"), page(QStringLiteral("Home page"), QStringLiteral("<h1>Home</h1>")));
    QTemporaryDir dir;
    WebBrowser::SetAddressesForTesting(server.url(QStringLiteral("/home.html")), QString());
    WebBrowser::SetPrintFileForTesting(dir.filePath(QStringLiteral("page.pdf")));
    Pane p;
    EXPECT_EQ(p.w().ModuleStatus, 8);
    A::home(p.w());
    ASSERT_TRUE(p.loaded(QStringLiteral("Home page")));
    // Going home loads the page in the browser but does not switch the view, so the status is
    // still that of the mail view. Printing below works from there too.
    EXPECT_EQ(p.w().ModuleStatus, 8);
    A::print(p.w());
    EXPECT_TRUE(WaitFor([&] { return testsupport::ReadFile(dir.filePath(QStringLiteral("page.pdf"))).trimmed().endsWith("%%EOF"); },
                        std::chrono::seconds(30)));
    EXPECT_TRUE(testsupport::ReadFile(dir.filePath(QStringLiteral("page.pdf"))).startsWith("%PDF"));
    WebBrowser::SetPrintFileForTesting(QString());
    WebBrowser::SetAddressesForTesting(QString(), QString());
}

TEST(BrowserPane, TwoWindowsKeepAndSaveTheirOwnHistories) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    // Each page has its own path as title, so LocationName tells which page a window shows.
    for (const char* name : {"/w1.html", "/w2a.html", "/w2b.html"})
        server.put(QString::fromLatin1(name), page(QString::fromLatin1(name)));
    Pane p;
    // Opened on the same folder and settings as the first window. The destructor of Pane does not
    // know this one, so the test closes it itself.
    QPointer<fMail> second = Pane::open();
    A::viewShow(p.w());
    A::viewShow(*second);
    A::navigate(p.w(), server.url(QStringLiteral("/w1.html")));
    // Both loads are started before either is awaited, so they can overlap and a title or history
    // entry given to the wrong window would show.
    A::navigate(*second, server.url(QStringLiteral("/w2a.html")));
    EXPECT_TRUE(p.loaded(QStringLiteral("/w1.html")));
    // Pane::loaded() looks only at the first window, so the second one is polled here directly.
    ASSERT_TRUE(WaitFor([&] { return second->WebBrowser->LocationName() == QLatin1String("/w2a.html"); }));
    A::navigate(*second, server.url(QStringLiteral("/w2b.html")));
    ASSERT_TRUE(WaitFor([&] { return second->WebBrowser->LocationName() == QLatin1String("/w2b.html"); }));
    ExpectConsistent(A::history(p.w()));
    ExpectConsistent(A::history(*second));
    EXPECT_EQ(p.w().cmbURL->ListCount(), 1);
    EXPECT_EQ(second->cmbURL->ListCount(), 2);

    // The manager opened from the second window marks only its entries.
    testsupport::WhenShown([] { return QApplication::activeModalWidget(); }, [](QWidget* d) {
        auto* manager = qobject_cast<fFavorites*>(d);
        ASSERT_NE(manager, nullptr);
        // Row 1 is the newest entry of the second window, /w2b.html. Ticking it and pressing OK
        // must mark that record only; the first window also has a record 1, which must stay
        // unmarked.
        ListItem row = manager->ListViewFavorites->Item(1);
        row.SetChecked(true);
        QTest::mouseClick(manager->btnOK, Qt::LeftButton);
    });
    A::manage(*second);
    EXPECT_TRUE(A::history(*second).Records()[1].Kept);
    EXPECT_FALSE(A::history(p.w()).Records()[1].Kept);

    // Each window saves its own list; the last one wins.
    A::save(p.w());
    // A save replaces the whole table: the first window leaves its 1 row, then closing the second
    // leaves its 2 rows. Added together they would be 3.
    EXPECT_EQ(p.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM FavoritesSites")).toInt(), 1);
    second->close();
    // The close also saves, so the table is read only after the window is gone.
    ASSERT_TRUE(WaitFor([&] { return second.isNull(); }));
    EXPECT_EQ(p.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM FavoritesSites")).toInt(), 2);
    // The second window is null by now, as the wait above requires, so the condition selects the
    // address of /w2b.html, the entry ticked in the manager.
    EXPECT_EQ(p.folder.scalar(QStringLiteral("SELECT Kept FROM FavoritesSites WHERE SiteAddress = ?"),
                              {second ? QString() : server.url(QStringLiteral("/w2b.html"))})
                  .toInt(),
              1);
}


TEST(BrowserPane, AFavouriteStaysKeptWhenRevisitedAndAfterARestart) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/fav.html"), page(QStringLiteral("Favourite")));
    server.put(QStringLiteral("/other.html"), page(QStringLiteral("Other")));
    const QString fav = server.url(QStringLiteral("/fav.html"));
    Pane p;
    A::viewShow(p.w());
    p.typeAndEnter(fav);
    ASSERT_TRUE(p.loaded(QStringLiteral("Favourite")));
    p.typeAndEnter(server.url(QStringLiteral("/other.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("Other")));

    // Ticked in Manage Favorites.
    const auto ticked = testsupport::WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* d) {
        auto* manager = qobject_cast<fFavorites*>(d);
        ASSERT_NE(manager, nullptr);
        for (int i = 1; i <= manager->ListViewFavorites->Count(); ++i) {
            ListItem row = manager->ListViewFavorites->Item(i);
            // The row is found by its address, because the page visited after it has moved it down
            // from the top.
            if (row.SubItem(1) == fav) row.SetChecked(true);
        }
        QTest::mouseClick(manager->btnOK, Qt::LeftButton);
    });
    A::manage(p.w());
    ASSERT_TRUE(*ticked);

    // Visited again: at the top, still kept, with its title.
    p.typeAndEnter(fav);
    ASSERT_TRUE(p.loaded(QStringLiteral("Favourite")));
    ASSERT_EQ(p.w().cmbURL->List(0), fav);
    ExpectConsistent(A::history(p.w()));
    // The list was Other, Favourite and is now Favourite, Other. The mark has to move with the
    // entry; a revisit recorded as a fresh entry would lose it.
    EXPECT_TRUE(A::history(p.w()).Records()[1].Kept);
    // The record's title is waited for separately, since it may be filled in after the browser
    // already reports the title.
    EXPECT_TRUE(WaitFor([&] { return A::history(p.w()).Records()[1].Title == QLatin1String("Favourite"); }));

    // Exit: the table keeps the mark; restart: the manager shows it ticked.
    QPointer<fMail> first = p.window;
    // Closing the window stands for leaving the program. Waiting for its deletion ensures that the
    // save on closing is done before the table is read.
    first->close();
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); }));
    EXPECT_EQ(p.folder.scalar(QStringLiteral("SELECT Kept FROM FavoritesSites WHERE SiteAddress = ?"), {fav}).toInt(), 1);
    // The new window loads from the same folder, and storing it in the pane lets the destructor
    // close it. The browser view is not opened here, so the history must come back with the
    // window's load alone.
    p.window = Pane::open();
    ASSERT_EQ(p.w().cmbURL->List(0), fav);
    EXPECT_TRUE(A::history(p.w()).Records()[1].Kept);
    EXPECT_EQ(A::history(p.w()).Records()[1].Title, QStringLiteral("Favourite"));
    // Starts as false, so the test also fails when the manager does not list the address at all.
    bool checked = false;
    const auto shown = testsupport::WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* d) {
        auto* manager = qobject_cast<fFavorites*>(d);
        ASSERT_NE(manager, nullptr);
        for (int i = 1; i <= manager->ListViewFavorites->Count(); ++i) {
            const ListItem row = manager->ListViewFavorites->Item(i);
            if (row.SubItem(1) == fav) checked = row.Checked();
        }
        manager->reject();
    });
    A::manage(p.w());
    ASSERT_TRUE(*shown);
    EXPECT_TRUE(checked);
}

// ---- The FTP view's captions beside the other views -------------------------------------

namespace {

// Names the environment variable that tells the child process from the test that starts it; both
// tests below must use the same one.
constexpr char kSwitchShotVar[] = "ORV_BROWSER_SWITCH_SHOT";

// A main window whose account points at a real FTP server holding /docs.
struct FtpPane : Pane {
    testsupport::FtpServer ftp{QStringLiteral("viewer"), QStringLiteral("viewer-Secret-7")};
    HttpServer http;

    // The base class has already set the defaults and loaded the window when this body runs, so
    // the FTP settings assigned here replace the defaults and are not overwritten by them. They
    // must be set before ftpView() opens the view.
    FtpPane() {
        QDir().mkpath(ftp.root() + QStringLiteral("/docs"));
        QFile readme(ftp.root() + QStringLiteral("/docs/readme.txt"));
        if (readme.open(QIODevice::WriteOnly)) readme.write("read me");
        readme.close();
        http.put(QStringLiteral("/page.html"), page(QStringLiteral("Loopback page"),
                                                    QStringLiteral("<h1>A page beside the FTP view</h1>")));
        // The port is known only at run time, so it is taken from the running server.
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(ftp.port());
        mMail::FTPUserName = QStringLiteral("viewer");
        mMail::FTPPassword = QStringLiteral("viewer-Secret-7");
        mMail::FTPInitFolder = QStringLiteral("/");
        mMail::TimeOutFTP = 20;
    }
    void side(int button) { QTest::mouseClick((*w().btnSelect)(button), Qt::LeftButton); }
    // The FTP view with /docs opened, so both captions hold text.
    bool ftpView() {
        // Opens the view with side button 7 and waits for the tree, which is filled from the
        // server's answer. A timeout returns false, so the caller's ASSERT stops the test before
        // it clicks on a node that is not there.
        side(7);
        TreeView& tree = *w().TreeViewDirectories;
        if (!WaitFor([&] { return tree.Find(QStringLiteral("/docs")).IsValid(); })) return false;
        QTest::mouseClick(tree.Widget()->viewport(), Qt::LeftButton, {}, tree.NodeRect(tree.Find(QStringLiteral("/docs"))).center());
        // The caption begins with a blank, which is part of the compared text. It names the folder
        // only once /docs has been opened.
        return WaitFor([&] { return w().lblFilesCaption->text() == QLatin1String(" Content of /docs"); });
    }
    // The FTP viewer's own controls that are on screen.
    QStringList ftpShown() {
        // The names come out in this fixed order, and string lists compare by order, so the
        // expected list in the test has to follow it.
        QStringList out;
        for (QWidget* c : std::initializer_list<QWidget*>{w().lblFilesCaption, w().lblFolderCaption,
                                                          w().TreeViewDirectories, w().ListViewFiles})
            if (c->isVisible()) out << c->objectName();
        return out;
    }
    // Visible controls of the window's client area that cover part of target.
    QStringList covering(QWidget* target) {
        QStringList out;
        // Only direct children are compared, because their geometries share the coordinates of the
        // central widget. The target must be such a child as well; controls that merely touch at
        // an edge do not count as covering.
        for (QWidget* c : w().centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c != target && c->isVisible() && c->geometry().intersects(target->geometry())) out << c->objectName();
        return out;
    }
};

}  // namespace

TEST(BrowserPane, FtpCaptionsShowInTheFtpViewsOnly) {
    FtpPane p;
    ASSERT_TRUE(p.ftp.ok() && p.http.ok());
    const QStringList all{QStringLiteral("lblFilesCaption"), QStringLiteral("lblFolderCaption"),
                          QStringLiteral("TreeViewDirectories"), QStringLiteral("ListViewFiles")};
    // The FTP view comes first so that both captions hold text. One left visible in a later view
    // would then show up in the checks.
    ASSERT_TRUE(p.ftpView());
    EXPECT_EQ(p.ftpShown(), all);

    p.side(8);
    EXPECT_EQ(p.w().ModuleStatus, 11);
    EXPECT_EQ(p.ftpShown(), QStringList());
    EXPECT_EQ(p.covering(p.w().cmbURL), QStringList());
    A::navigate(p.w(), p.http.url(QStringLiteral("/page.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("Loopback page")));
    // Checked again once a page is loaded, so that loading does not bring an FTP control back over
    // the address box.
    EXPECT_EQ(p.covering(p.w().cmbURL), QStringList());

    p.side(2);
    EXPECT_EQ(p.w().ModuleStatus, 8);
    EXPECT_EQ(p.ftpShown(), QStringList());
    EXPECT_TRUE(p.w().lblListCaption->isVisible());
    EXPECT_EQ(p.covering(p.w().lblListCaption), QStringList());

    // The return trip shows that the controls are hidden for a time and not lost, and that the
    // address box and the mail caption give way in turn.
    ASSERT_TRUE(p.ftpView());
    EXPECT_EQ(p.ftpShown(), all);
    EXPECT_FALSE(p.w().cmbURL->isVisible());
    EXPECT_FALSE(p.w().lblListCaption->isVisible());
}

TEST(BrowserOnDisplay, ChildSwitchesFromTheFtpView) {
    // In a normal run this test skips itself; it does its work only in the process started by
    // ViewSwitchingFromTheFtpView.
    if (!testsupport::IsScreenshotChild(kSwitchShotVar)) GTEST_SKIP() << "runs on the display started below";
    FtpPane p;
    ASSERT_TRUE(p.ftp.ok() && p.http.ok());
    ASSERT_TRUE(p.ftpView());
    // The name given at each stop must match one in the list of the parent test, here "ftp".
    testsupport::ShownForScreenshot(kSwitchShotVar, QStringLiteral("ftp"));
    p.side(8);
    A::navigate(p.w(), p.http.url(QStringLiteral("/page.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("Loopback page")));
    ASSERT_TRUE(WaitFor([&] { return p.panel("ACCOUNT") == QLatin1String("Loopback page"); }));
    QTest::qWait(300);  // the page paints a moment after it has loaded
    testsupport::ShownForScreenshot(kSwitchShotVar, QStringLiteral("browser"));
    p.side(2);
    testsupport::ShownForScreenshot(kSwitchShotVar, QStringLiteral("inbox"));
    ASSERT_TRUE(p.ftpView());
    testsupport::ShownForScreenshot(kSwitchShotVar, QStringLiteral("ftp-again"));
}

TEST(BrowserOnDisplay, ViewSwitchingFromTheFtpView) {
    if (testsupport::IsScreenshotChild(kSwitchShotVar)) GTEST_SKIP();
    // Each pair joins a stop named by the child with the name of its picture. The child is given
    // by its full test name as text, so renaming that test means changing this string too.
    testsupport::ScreenshotsOfChild(kSwitchShotVar, QStringLiteral("BrowserOnDisplay.ChildSwitchesFromTheFtpView"),
                                    {{QStringLiteral("ftp"), QStringLiteral("switch-1-ftp")},
                                     {QStringLiteral("browser"), QStringLiteral("switch-2-browser")},
                                     {QStringLiteral("inbox"), QStringLiteral("switch-3-inbox")},
                                     {QStringLiteral("ftp-again"), QStringLiteral("switch-4-ftp")}});
}

// The browser view inside the real main window on an X display, pictured to be
// looked at: this program runs itself again on the display for the picture.
namespace {
// This variable does two jobs: its value is the path for the picture, and its presence marks the
// child process. Empty means the normal run.
constexpr char kShotVar[] = "ORV_BROWSER_VIEW_SHOT";
}

TEST(BrowserOnDisplay, ChildPicturesTheBrowserView) {
    const QString shot = qEnvironmentVariable(kShotVar);
    if (shot.isEmpty()) GTEST_SKIP() << "runs on the display started below";
    HttpServer server;
    ASSERT_TRUE(server.ok());
    // The coloured block is 2000 pixels high, so it reaches past the middle of the view, while the
    // heading and text stay near the top.
    server.put(QStringLiteral("/page.html"),
               page(QStringLiteral("Loopback page"), QStringLiteral("<div style='background:#eef;height:2000px'>"
                                                                    "<h1>Orvane browser pane</h1><p>A page from the loopback "
                                                                    "server.</p></div>")));
    Pane p;
    ASSERT_TRUE(testsupport::PickMenuAction(&p.w(), QStringLiteral("mnuGotoInternetBrowser")));
    p.typeAndEnter(server.url(QStringLiteral("/page.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("Loopback page")));
    // The page is painted a moment after it has loaded.
    ASSERT_TRUE(WaitFor([&] {
        // The centre pixel is compared with the block's colour: #eef is short for #eeeeff, hence
        // (0xee, 0xee, 0xff). Grabbing again on each round waits for real painting instead of a
        // fixed time.
        const QImage image = p.view()->grab().toImage();
        return !image.isNull() && image.pixel(image.width() / 2, image.height() / 2) == qRgb(0xee, 0xee, 0xff);
    }, std::chrono::seconds(20)));
    ASSERT_TRUE(WaitFor([&] { return p.panel("ACCOUNT") == QLatin1String("Loopback page"); }));
    QTest::qWait(150);  // the status bar paints at most every 100 ms
    ASSERT_TRUE(p.w().grab().save(shot));
}

TEST(BrowserOnDisplay, BrowserViewInTheMainWindow) {
    // Keeps the child from starting a child of its own.
    if (!qEnvironmentVariableIsEmpty(kShotVar)) GTEST_SKIP() << "the child runs the picture";
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    QDir().mkpath(folder);
    const QString shot = folder + QStringLiteral("/browser-view.png");
    // A picture from an earlier run is removed first, so the file found at the end was written by
    // this run.
    QFile::remove(shot);
    QProcess child;
    // Starts from the display's environment, so the child opens its windows there, and adds the
    // path that switches the picture test on.
    QProcessEnvironment env = x.environment();
    env.insert(QString::fromLatin1(kShotVar), shot);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter matches both Child tests, but the view-switching one skips itself unless its own
    // variable is set.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BrowserOnDisplay.Child*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A skipped test also leaves the exit code at 0, so the exit code alone would not show that
    // the picture test ran. Skipped tests are not counted as passed, so "1 test" means that it
    // did.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
    std::printf("screenshot: %s\n", qPrintable(shot));
}

// A received mail shown as HTML (F8, and Yes to the question) fetches
// nothing its text names on the network: no tracking picture, style sheet,
// font, frame, prefetched page or refresh. A web page the user then opens in
// the same pane still loads its pictures.
TEST(BrowserPane, AMailShownAsHtmlFetchesNothingFromTheNetwork) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    // Every address named in the mail exists on the server, so a fetch would be answered and
    // logged like any other.
    for (const char* path : {"/pixel.gif", "/style.css", "/font.woff", "/back.png", "/frame.html", "/prefetch.html",
                             "/preload.png", "/refresh.html", "/web-picture.png"})
        server.put(QString::fromLatin1(path), QByteArray("x"));
    server.put(QStringLiteral("/web.html"), page(QStringLiteral("Web page"), QStringLiteral("<img src=\"/web-picture.png\">")));
    // Makes full addresses, because the mail is shown from a local file and a relative path would
    // never lead to the server.
    const auto at = [&](const char* path) { return server.url(QString::fromLatin1(path)).toUtf8(); };
    // Each address is reached in its own way: by link elements, the refresh, the style rules, an
    // image and a frame. A path in the log therefore tells which way was left open.
    const QByteArray html =
        "<HTML><head><title>Tracked mail</title>"
        "<link rel=\"stylesheet\" href=\"" + at("/style.css") + "\">"
        "<link rel=\"prefetch\" href=\"" + at("/prefetch.html") + "\">"
        "<link rel=\"preload\" as=\"image\" href=\"" + at("/preload.png") + "\">"
        "<link rel=\"preconnect\" href=\"" + at("/") + "\">"
        "<meta http-equiv=\"refresh\" content=\"0; url=" + at("/refresh.html") + "\">"
        "<style>@font-face { font-family: tracked; src: url(" + at("/font.woff") + "); }"
        " body { font-family: tracked; background: url(" + at("/back.png") + "); }</style></head>"
        "<body><p>Hello Bob</p><img src=\"" + at("/pixel.gif") + "\" width=1 height=1>"
        "<iframe src=\"" + at("/frame.html") + "\"></iframe></body></HTML>";

    Pane p;
    // The user name set here also appears in the header's file name below; the two are kept the
    // same.
    mMail::MailUserName = QStringLiteral("bob");
    const QString header = mMail::InboxFolder + QStringLiteral("INBX_H_bob_02012024100000_1.822");
    ASSERT_TRUE(mMail::EMailInboxHeaderWrite(
        header, QStringLiteral("From: ann@x.test\r\nTo: bob@x.test\r\nSubject: tracked\r\n"
                               "Date: Tue, 02 Jan 2024 10:00:00 +0000\r\nContent-Type: text/html; charset=utf-8\r\n"),
        html.size()));
    // The header alone does not hold the text. The full message, with its own header lines and a
    // blank line before the HTML, goes into a second file whose name is derived from the header's.
    testsupport::WriteFile(mMail::EMailHeaderFileName(header, 2),
                           "From: ann@x.test\r\nTo: bob@x.test\r\nSubject: tracked\r\nDate: Tue, 02 Jan 2024 10:00:00 +0000\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n");
    p.w().EMailFolderView(QStringLiteral("INBOX"));
    ASSERT_EQ(p.w().ListViewMessages->Count(), 1);
    ASSERT_TRUE(testsupport::ClickListRow(*p.w().ListViewMessages, 1));
    // The body must be in the preview before F8 is pressed, since the key acts on the message
    // shown.
    ASSERT_TRUE(WaitFor([&] { return p.w().txtBodyMessage->Text().contains(QStringLiteral("Hello Bob")); }));

    // The answer, 6 for Yes, is queued before the key press because the question is answered as
    // soon as it comes up.
    p.boxes.answerWith({6});
    QTest::keySequence(&p.w(), QKeySequence(Qt::Key_F8));
    // Stops the test when no question came, since back() on an empty list is undefined.
    ASSERT_FALSE(p.boxes.shown().empty());
    EXPECT_EQ(p.boxes.shown().back().prompt, QStringLiteral("Do you want show HTML Page"));
    ASSERT_TRUE(p.loaded(QStringLiteral("Tracked mail")));
    // The pane shows a file ending in ".Htm", so the mail is displayed as a document of its own
    // and the title awaited above comes from its HTML.
    EXPECT_TRUE(p.w().WebBrowser->LocationURL().endsWith(QStringLiteral(".Htm")));
    EXPECT_TRUE(WaitFor([&] { return p.w().ProgressBarState->value() == 100; }));
    // The log must be completely empty, without even an icon request. Entries can arrive late, so
    // the loop at the end checks the whole log once more.
    EXPECT_EQ(server.requests(), QStringList());

    // A web page in the same pane loads as a browser loads it.
    p.typeAndEnter(server.url(QStringLiteral("/web.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("Web page")));
    // Shows that the block belongs to the mail and not to the pane: the same browser now fetches a
    // picture. The wait also gives late log entries time to arrive before the loop below, which
    // allows the icon because browsers request it unasked.
    EXPECT_TRUE(WaitFor([&] { return server.wasRequested(QStringLiteral("/web-picture.png")); }));
    // Nothing of the mail was fetched meanwhile.
    for (const QString& path : server.requests())
        EXPECT_TRUE(path == QLatin1String("/web.html") || path == QLatin1String("/web-picture.png") ||
                    path == QLatin1String("/favicon.ico"))
            << path.toStdString();
}
