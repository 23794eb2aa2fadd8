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
#include "Runtime.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "TrovToolBar.h"
#include "WebBrowser.h"
#include "fFavorites.h"
#include "fMail.h"
#include "mMail.h"
#include "mSiteHistory.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include "cToolBar.h"
#include <QTemporaryDir>
#include "WindowDriver.h"
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWebEngineView>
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
    static mMail::SiteHistory& history(fMail& w) { return *w.oSiteHistory; }
    static bool linkOpened(fMail& w) { return w.bLinkOpened; }
};
using A = fMailTestAccess;

namespace {

class NotConnected : public DialUpConnection {
public:
    bool IsConnected() const override { return false; }
};

// A program folder with the shipped databases, the settings' defaults and a
// loaded, shown and activated main window.
struct Pane {
    testsupport::ProgramFolder folder;
    testsupport::MsgBoxRecorder boxes;
    QPointer<fMail> window;

    Pane() {
        QFile::copy(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb"), folder.file(QStringLiteral("Toolbars.Mdb")));
        mMail::GlobalsDefaults();
        if (!mMail::gDialUp) mMail::gDialUp = std::make_unique<DialUpConnection>();
        window = open();
    }
    ~Pane() {
        for (fMail* w : {window.data()})
            if (w) w->close();
        WaitFor([&] { return window.isNull(); }, std::chrono::seconds(5));
        mMail::gDialUp = std::make_unique<DialUpConnection>();
    }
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
    bool loaded(const QString& title) {
        return WaitFor([&] { return w().WebBrowser && w().WebBrowser->LocationName() == title; }, std::chrono::seconds(20));
    }
    void typeAndEnter(const QString& text) {
        w().cmbURL->setFocus();
        w().cmbURL->lineEdit()->selectAll();
        QTest::keyClicks(w().cmbURL, text);
        QTest::keyClick(w().cmbURL, Qt::Key_Return);
    }
};

QByteArray page(const QString& title, const QString& body = QString()) {
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body).toUtf8();
}

int requestsOf(HttpServer& s, const QString& path) { return static_cast<int>(s.requests().count(path)); }

}  // namespace

TEST(BrowserPane, NoWebViewUntilTheBrowserViewIsShown) {
    Pane p;
    EXPECT_EQ(p.view(), nullptr);
    A::viewShow(p.w());
    EXPECT_EQ(p.w().ModuleStatus, 11);
    EXPECT_TRUE(p.w().WebBrowserPlace->isVisible());
    EXPECT_TRUE(p.w().cmbURL->isVisible());
    EXPECT_TRUE(p.w().lblBrowserAddress->isVisible());
    EXPECT_FALSE(p.w().ListViewMessages->isVisible());
    EXPECT_FALSE(p.w().TimerAutoDisconnect->isActive());
    EXPECT_EQ(p.panel("IMAGE"), QStringLiteral("Internet"));
    EXPECT_NE(p.view(), nullptr);
    EXPECT_TRUE(p.w().TrovToolBarMain->Item(QStringLiteral("BROWSE"))->Visible());
    EXPECT_FALSE(p.w().TrovToolBarMain->Item(QStringLiteral("MESSAGES"))->Visible());
}

TEST(BrowserPane, TypedAddressLoadsAndEntersTheHistoryWithItsTitle) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/one.html"),
               page(QStringLiteral("Page one"), QStringLiteral("<a href=\"/two.html\" style=\"position:absolute;left:0;"
                                                               "top:0;width:100%;height:80px;display:block\">two</a>")));
    server.put(QStringLiteral("/two.html"), page(QStringLiteral("Page two")));
    Pane p;
    A::viewShow(p.w());
    p.typeAndEnter(QStringLiteral("  ") + server.url(QStringLiteral("/one.html")));
    EXPECT_EQ(p.panel("TEXT"), QStringLiteral("Openning page ") + server.url(QStringLiteral("/one.html")));
    ASSERT_TRUE(p.loaded(QStringLiteral("Page one")));
    EXPECT_EQ(requestsOf(server, QStringLiteral("/one.html")), 1);
    EXPECT_TRUE(WaitFor([&] { return p.w().ProgressBarState->value() == 100; }));
    EXPECT_TRUE(WaitFor([&] { return p.panel("ACCOUNT") == QLatin1String("Page one"); }));
    ExpectConsistent(A::history(p.w()));
    ASSERT_EQ(p.w().cmbURL->ListCount(), 1);
    EXPECT_EQ(p.w().cmbURL->List(0), server.url(QStringLiteral("/one.html")));
    EXPECT_EQ(A::history(p.w()).Records()[1].Title, QStringLiteral("Page one"));

    // A hovered link shows in "TEXT".
    EXPECT_TRUE(WaitFor([&] {
        QTest::mouseMove(p.view()->focusProxy(), QPoint(40, 40));
        return p.panel("TEXT") == server.url(QStringLiteral("/two.html"));
    })) << p.panel("TEXT").toStdString() << " view " << p.view()->width() << "x" << p.view()->height() << " place "
        << p.w().WebBrowserPlace->width() << "x" << p.w().WebBrowserPlace->height() << " buttons " << p.w().picButtons->y() << "+" << p.w().picButtons->height() << " status " << p.w().StatusBarState->y() << " client " << p.w().centralWidget()->height() << " module " << p.w().ModuleStatus << " visible " << p.w().WebBrowserPlace->isVisible() << " " << p.w().WebBrowserPlace->y();
    // Second page, then Back and Forward follow the history; the toolbar's
    // BACK and NEXT follow the browser.
    QTest::mouseClick(p.view()->focusProxy(), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(p.loaded(QStringLiteral("Page two")));
    QWidget* back = p.w().TrovToolBarMain->ButtonControl(QStringLiteral("BACK"));
    QWidget* next = p.w().TrovToolBarMain->ButtonControl(QStringLiteral("NEXT"));
    ASSERT_TRUE(back && next);
    EXPECT_TRUE(WaitFor([&] { return back->isEnabled() && !next->isEnabled(); }));
    A::back(p.w());
    ASSERT_TRUE(p.loaded(QStringLiteral("Page one")));
    EXPECT_TRUE(WaitFor([&] { return next->isEnabled(); }));
    A::forward(p.w());
    ASSERT_TRUE(p.loaded(QStringLiteral("Page two")));
    EXPECT_TRUE(WaitFor([&] { return !next->isEnabled(); }));
    // Back and forward navigations enter the history too, newest first.
    EXPECT_EQ(p.w().cmbURL->List(0), server.url(QStringLiteral("/two.html")));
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
    const int before = requestsOf(server, QStringLiteral("/a.html"));
    // The entry below the selected one, picked with the arrow key.
    p.w().cmbURL->setFocus();
    QTest::keyClick(p.w().cmbURL, Qt::Key_Down);
    ASSERT_TRUE(p.loaded(QStringLiteral("A")));
    EXPECT_TRUE(WaitFor([&] { return p.view()->hasFocus() || p.view()->focusProxy()->hasFocus() ||
                                     p.w().WebBrowser->isAncestorOf(QApplication::focusWidget()); }));
    // Its own re-selection of the top entry starts no second load.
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
    mMail::gDialUp = std::make_unique<NotConnected>();
    p.typeAndEnter(server.url(QStringLiteral("/x.html")));
    // "about:blank" as the window's load opens it (typed, it would be completed).
    p.w().WebBrowser->Navigate(QStringLiteral("about:blank"));
    ASSERT_TRUE(WaitFor([&] { return p.w().WebBrowser->LocationURL() == QLatin1String("about:blank"); }));
    EXPECT_FALSE(server.wasRequested(QStringLiteral("/x.html")));
    // "about:blank" needs no connection and enters the history.
    ASSERT_EQ(p.w().cmbURL->ListCount(), 1);
    EXPECT_EQ(p.w().cmbURL->List(0), QStringLiteral("about:blank"));
}

TEST(BrowserPane, FtpLinksOnlySayTheyOpen) {
    Pane p;
    A::viewShow(p.w());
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
    p.w().txtBodyMessage->SetText(text);
    p.w().txtBodyMessage->show();
    // The mail layout is not placed yet in this window: give the body a place.
    if (p.w().txtBodyMessage->width() < 200) p.w().txtBodyMessage->setGeometry(100, 100, 600, 200);
    QTextEdit* edit = p.w().txtBodyMessage->editor();
    const auto clickAt = [&](int position) {
        QTextCursor c(edit->document());
        c.setPosition(position);
        const QRect r = edit->cursorRect(c);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(r.right() + 1, r.center().y()));
    };
    clickAt(12);
    ASSERT_TRUE(p.loaded(QStringLiteral("Linked"))) << p.w().ModuleStatus << " " << p.panel("TEXT").toStdString() << " sel "
                                                     << p.w().txtBodyMessage->SelStart();
    EXPECT_EQ(p.w().ModuleStatus, 11);
    EXPECT_TRUE(p.w().WebBrowserPlace->isVisible());
    EXPECT_TRUE(A::linkOpened(p.w()));
    // A second link does nothing while the flag is set.
    p.w().txtBodyMessage->show();
    clickAt(static_cast<int>(text.indexOf(QStringLiteral("other"))));
    QTest::qWait(0);
    EXPECT_FALSE(server.wasRequested(QStringLiteral("/other.html")));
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
    for (const char* name : {"/w1.html", "/w2a.html", "/w2b.html"})
        server.put(QString::fromLatin1(name), page(QString::fromLatin1(name)));
    Pane p;
    QPointer<fMail> second = Pane::open();
    A::viewShow(p.w());
    A::viewShow(*second);
    A::navigate(p.w(), server.url(QStringLiteral("/w1.html")));
    A::navigate(*second, server.url(QStringLiteral("/w2a.html")));
    EXPECT_TRUE(p.loaded(QStringLiteral("/w1.html")));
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
        ListItem row = manager->ListViewFavorites->Item(1);
        row.SetChecked(true);
        QTest::mouseClick(manager->btnOK, Qt::LeftButton);
    });
    A::manage(*second);
    EXPECT_TRUE(A::history(*second).Records()[1].Kept);
    EXPECT_FALSE(A::history(p.w()).Records()[1].Kept);

    // Each window saves its own list; the last one wins.
    A::save(p.w());
    EXPECT_EQ(p.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM FavoritesSites")).toInt(), 1);
    second->close();
    ASSERT_TRUE(WaitFor([&] { return second.isNull(); }));
    EXPECT_EQ(p.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM FavoritesSites")).toInt(), 2);
    EXPECT_EQ(p.folder.scalar(QStringLiteral("SELECT Kept FROM FavoritesSites WHERE SiteAddress = ?"),
                              {second ? QString() : server.url(QStringLiteral("/w2b.html"))})
                  .toInt(),
              1);
}

