// The browser control on its own: addresses, events, what a page may do, and
// printing. Pages come from a local HTTP server on 127.0.0.1 and from files.

#include "HttpServer.h"
#include "TestSupport.h"
#include "WebBrowser.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

using browsertest::HttpServer;
using testsupport::WaitFor;

namespace {

// Records what the browser reports, in order, for the checks that follow. The handlers hold this
// object's address, so it must stay where it is while the browser can still emit; do not copy or
// move it.
struct Events {
    QStringList before;  // url|frame
    QList<QPair<int, bool>> commands;
    int lastProgress = -2;
    QStringList status;
    QStringList titles;
    bool cancelAll = false;

    explicit Events(WebBrowser& b) {
        // The last parameter is a reference that the handler fills in, so the answer must be given
        // during the emit. A main page comes with an empty frame name, so its entry ends in a bare
        // "|".
        QObject::connect(&b, &WebBrowser::BeforeNavigate2, &b, [this](const QString& url, const QString& frame, bool& cancel) {
            before << url + QLatin1Char('|') + frame;
            cancel = cancelAll;
        });
        QObject::connect(&b, &WebBrowser::CommandStateChange, &b,
                         [this](int c, bool e) { commands.append({c, e}); });
        QObject::connect(&b, &WebBrowser::ProgressChange, &b, [this](int p, int max) {
            // Checked at each report: progress is always given out of 100.
            EXPECT_EQ(max, 100);
            lastProgress = p;
        });
        QObject::connect(&b, &WebBrowser::StatusTextChange, &b, [this](const QString& t) { status << t; });
        QObject::connect(&b, &WebBrowser::TitleChange, &b, [this](const QString& t) { titles << t; });
    }
    // The last state reported for a command (-1 when none was).
    int state(int command) const {
        // Searches from the newest report back, since a command may be reported many times. After
        // (Back, false) and (Back, true) the answer is 1.
        for (auto it = commands.crbegin(); it != commands.crend(); ++it)
            if (it->first == command) return it->second ? 1 : 0;
        return -1;
    }
};

// Null until the browser has made its view, so use it only after the browser has been shown.
QWebEngineView* viewOf(WebBrowser& b) { return b.findChild<QWebEngineView*>(); }

// The title serves as the sign of arrival. Pages loaded one after another therefore need different
// titles, or the wait would end at once on the old page.
bool loadedWith(WebBrowser& b, const QString& title) {
    return WaitFor([&] { return b.LocationName() == title; }, std::chrono::seconds(20));
}

QByteArray page(const QString& title, const QString& body = QString()) {
    // Both texts go in with one arg call, so a "%1" or "%2" inside the title or the body is not
    // itself replaced.
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body).toUtf8();
}

}  // namespace

TEST(WebBrowserAddress, TextsMapToAddresses) {
    const struct {
        const char* text;
        const char* url;
    } cases[] = {
        {"/mail/a b#1.Htm", "file:///mail/a b%231.Htm"},
        {"/tmp/x?y.Htm", "file:///tmp/x%3Fy.Htm"},
        {"https://x.org/a?b#c", "https://x.org/a?b#c"},
        {"HtTp://x.org", "http://x.org"},
        {"about:blank", "about:blank"},
        {"www.x.org", "http://www.x.org"},
        {"127.0.0.1:8000/a", "http://127.0.0.1:8000/a"},
    };
    for (const auto& c : cases) {
        const QUrl url = WebBrowser::UrlFor(QString::fromUtf8(c.text));
        // PrettyDecoded shows blanks as they are but leaves %23 and %3F encoded, since decoded
        // they would start a fragment or a query.
        EXPECT_EQ(url.toString(QUrl::PrettyDecoded | QUrl::RemoveUserInfo).toStdString(), c.url) << c.text;
    }
    // A path's "#" and "?" stay in the file name.
    EXPECT_EQ(WebBrowser::UrlFor(QStringLiteral("/mail/a b#1.Htm")).toLocalFile(), QStringLiteral("/mail/a b#1.Htm"));
}

TEST(WebBrowserView, IsMadeWhenFirstShownAndBlankBeforeDoesNothing) {
    WebBrowser b;
    // The blank address and the two commands must be harmless without a view, and they must not
    // create one either.
    b.Navigate(QStringLiteral("about:blank"));
    b.GoBack();
    b.Stop();
    EXPECT_FALSE(b.HasView());
    // There is no page to print yet, so Print refuses at once.
    EXPECT_FALSE(b.Print());
    b.resize(400, 300);
    b.show();
    // The view exists as soon as show returns; no waiting for events is needed.
    EXPECT_TRUE(b.HasView());
}

TEST(WebBrowserEvents, PagesBackForwardProgressAndTitles) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/one.html"), page(QStringLiteral("Page one")));
    server.put(QStringLiteral("/two.html"), page(QStringLiteral("Page two")));
    WebBrowser b;
    Events e(b);
    b.resize(600, 400);
    b.show();
    b.Navigate(server.url(QStringLiteral("/one.html")));
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Page one")));
    b.Navigate(server.url(QStringLiteral("/two.html")));
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Page two")));
    // Waited for on its own, as the title can arrive before the load has reached 100.
    EXPECT_TRUE(WaitFor([&] { return e.lastProgress == 100; }));
    // Each visit is reported exactly once. The bar is passed as part of the path, so that the
    // expected text has the recorder's form, address then "|" then an empty frame name.
    EXPECT_EQ(e.before, (QStringList{server.url(QStringLiteral("/one.html|")), server.url(QStringLiteral("/two.html|"))}));
    EXPECT_TRUE(e.titles.contains(QStringLiteral("Page one")));
    // Command states are reported separately from the title, hence the wait. With page two open
    // there is something behind it and nothing ahead.
    EXPECT_TRUE(WaitFor([&] { return e.state(WebBrowser::CommandBack) == 1; }));
    EXPECT_EQ(e.state(WebBrowser::CommandForward), 0);

    b.GoBack();
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Page one")));
    EXPECT_TRUE(WaitFor([&] { return e.state(WebBrowser::CommandForward) == 1; }));
    // Going back is announced like any other navigation, so a handler can refuse it too.
    EXPECT_EQ(e.before.last(), server.url(QStringLiteral("/one.html|")));
    b.GoForward();
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Page two")));
    EXPECT_TRUE(WaitFor([&] { return e.state(WebBrowser::CommandForward) == 0; }));
}

TEST(WebBrowserEvents, CancelRefusesTheRequestAndRedirectsAreNoNewNavigation) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/dir/index.html"), page(QStringLiteral("In dir")));
    server.put(QStringLiteral("/no.html"), page(QStringLiteral("No")));
    WebBrowser b;
    Events e(b);
    b.resize(600, 400);
    b.show();
    // The server answers "/dir" with a redirect to "/dir/".
    b.Navigate(server.url(QStringLiteral("/dir")));
    ASSERT_TRUE(loadedWith(b, QStringLiteral("In dir")));
    // Only the address asked for is reported. The server did receive "/dir/", so the redirect was
    // followed without a second event.
    EXPECT_EQ(e.before, QStringList{server.url(QStringLiteral("/dir|"))});
    EXPECT_TRUE(server.wasRequested(QStringLiteral("/dir/")));

    e.cancelAll = true;
    b.Navigate(server.url(QStringLiteral("/no.html")));
    // The refused page never changes the title, so the recorded event is what shows that the
    // request was decided.
    ASSERT_TRUE(WaitFor([&] { return e.before.size() == 2; }));
    // The refused page is never asked for; a later allowed one is.
    e.cancelAll = false;
    server.put(QStringLiteral("/yes.html"), page(QStringLiteral("Yes")));
    b.Navigate(server.url(QStringLiteral("/yes.html")));
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Yes")));
    // Checked only after a later page has arrived. Right after the refusal, a request still on its
    // way could be missed.
    EXPECT_FALSE(server.wasRequested(QStringLiteral("/no.html")));
}

TEST(WebBrowserEvents, FramesAreReportedWithAFrameName) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/inner.html"), page(QStringLiteral("Inner")));
    server.put(QStringLiteral("/outer.html"), page(QStringLiteral("Outer"), QStringLiteral("<iframe src=\"inner.html\"></iframe>")));
    WebBrowser b;
    Events e(b);
    b.resize(600, 400);
    b.show();
    b.Navigate(server.url(QStringLiteral("/outer.html")));
    // The event comes before the request, so once the server has seen the inner page its entry is
    // already recorded.
    ASSERT_TRUE(WaitFor([&] { return server.wasRequested(QStringLiteral("/inner.html")); }));
    ASSERT_GE(e.before.size(), 2);
    EXPECT_EQ(e.before[0], server.url(QStringLiteral("/outer.html|")));
    // The iframe in the page has no name of its own; "frame" is what the browser reports for it.
    EXPECT_EQ(e.before[1], server.url(QStringLiteral("/inner.html|frame")));
}

// A mail's HTML copy is a local file: it shows its text, fetches nothing
// from the network, runs no script and reads no other local file.
TEST(WebBrowserSafety, AMailCopyRunsNoScriptAndReadsNoLocalFile) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/pic.png"), QByteArray("not really a picture"));
    server.put(QStringLiteral("/target.html"), page(QStringLiteral("Target")));
    // The counterpart to the mail copy: a page from the server whose script is expected to run and
    // to change the title.
    server.put(QStringLiteral("/scripted.html"),
               page(QStringLiteral("Web"), QStringLiteral("<script>document.title='web-script-ran';</script>")));
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    testsupport::WriteFile(secret, "top secret words");
    // The blank and the "#" also put the file name through the address conversion; an unescaped
    // "#" would cut the name short.
    const QString copy = dir.filePath(QStringLiteral("INBX 1#.Htm"));
    // Each part leaves a trace if it is let through: the script changes the title and asks for
    // "/xhr", the image asks for "/pic.png", and the iframe would bring in the secret text. The
    // link covers the top 40 pixels, so a click at (20, 20) hits it.
    testsupport::WriteFile(
        copy, page(QStringLiteral("Mail copy"),
                   QStringLiteral("<script>document.title='script-ran';"
                                  "var x=new XMLHttpRequest();x.open('GET','%1');x.send();</script>"
                                  "<img src=\"%2\">"
                                  "<iframe id=f src=\"%3\"></iframe>"
                                  "<a id=link href=\"%4\" style=\"position:absolute;left:0;top:0;width:100%;height:40px;"
                                  "display:block\">follow</a>")
                       .arg(server.url(QStringLiteral("/xhr")), server.url(QStringLiteral("/pic.png")),
                            QUrl::fromLocalFile(secret).toString(), server.url(QStringLiteral("/target.html"))))
                  );
    WebBrowser b;
    Events e(b);
    b.resize(600, 400);
    b.show();
    b.Navigate(copy);
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Mail copy")));
    QString text;
    bool done = false;
    // The text is delivered later through the callback, which writes to the locals above, so the
    // test has to wait for done before reading it.
    viewOf(b)->page()->toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done; }));
    EXPECT_FALSE(text.contains(QStringLiteral("top secret")));
    EXPECT_FALSE(server.wasRequested(QStringLiteral("/xhr")));
    EXPECT_FALSE(e.titles.contains(QStringLiteral("script-ran")));
    EXPECT_EQ(b.LocationName(), QStringLiteral("Mail copy"));

    // A user's click on its link loads the page, and scripts run there.
    QTest::mouseClick(viewOf(b)->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
    // Input goes to the view's focus proxy, the widget that takes the mouse for the page. Arriving
    // here shows that a click may leave the local copy for the web.
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Target")));
    b.Navigate(server.url(QStringLiteral("/scripted.html")));
    // Scripts are allowed or refused by page and not once for the whole view: the same browser
    // that blocked the copy's script runs this one.
    EXPECT_TRUE(loadedWith(b, QStringLiteral("web-script-ran")));
    // Back on the copy, its script still does not run.
    b.GoBack();
    // Two steps, because the history is now copy, target, scripted page.
    b.GoBack();
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Mail copy")));
    // Asked again at the end so that both visits to the copy are covered.
    EXPECT_FALSE(server.wasRequested(QStringLiteral("/xhr")));
    EXPECT_FALSE(server.wasRequested(QStringLiteral("/pic.png")));
}

TEST(WebBrowserSafety, OtherSchemesStartNoProgramAndJavascriptLinksDoNothing) {
    struct Handler : QObject {
        QStringList opened;
        Q_INVOKABLE void open(const QUrl& url) { opened << url.toString(); }
    };
    Handler handler;
    static const char* const schemes[] = {"mailto", "orvtest", "ftp"};
    for (const char* scheme : schemes) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &handler, "open");
    // URL handlers are set for the whole process, so they are taken off on each way out, including
    // a failed ASSERT. The guard is declared after the handler and therefore runs before the
    // handler is destroyed.
    const auto unset = qScopeGuard([] {
        for (const char* scheme : schemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    });
    QTemporaryDir dir;
    const struct {
        const char* href;
    } links[] = {{"mailto:someone@example.org"}, {"orvtest:run-something"}, {"javascript:document.title='js-link'"}};
    WebBrowser b;
    Events e(b);
    b.resize(600, 400);
    b.show();
    int n = 0;
    for (const auto& link : links) {
        // Each link gets its own file and title, l1.Htm with "Links 1" and so on, so that
        // loadedWith cannot be satisfied by the page before.
        const QString file = dir.filePath(QStringLiteral("l%1.Htm").arg(++n));
        const QString title = QStringLiteral("Links %1").arg(n);
        testsupport::WriteFile(file, page(title, QStringLiteral("<a href=\"%1\" style=\"position:absolute;left:0;top:0;"
                                                                 "width:100%;height:60px;display:block\">go</a>")
                                                      .arg(QString::fromLatin1(link.href))));
        b.Navigate(file);
        ASSERT_TRUE(loadedWith(b, title));
        // Marks where the events of the click begin; those of loading the link page lie before it.
        const int before = e.before.size();
        QTest::mouseMove(viewOf(b)->focusProxy(), QPoint(30, 30));
        QTest::mouseClick(viewOf(b)->focusProxy(), Qt::LeftButton, {}, QPoint(30, 30));
        // A later navigation shows the click was handled before it. The
        // engine may still be ending the refused one and drop the first try.
        const QString after = dir.filePath(QStringLiteral("after%1.Htm").arg(n));
        const QString afterTitle = QStringLiteral("After %1").arg(n);
        testsupport::WriteFile(after, page(afterTitle));
        // Up to five tries of three seconds each. Repeated tries may record the same address
        // several times, so the loop below compares each entry and does not count them.
        bool arrived = false;
        for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
            b.Navigate(after);
            arrived = WaitFor([&] { return b.LocationName() == afterTitle; }, std::chrono::seconds(3));
        }
        ASSERT_TRUE(arrived) << link.href;
        // Only the later page was reported: the link's target never was.
        for (int k = before; k < e.before.size(); ++k)
            EXPECT_EQ(e.before[k], QUrl::fromLocalFile(after).toString() + QLatin1Char('|')) << link.href;
        // Had the javascript link run, its only trace would be this title.
        EXPECT_FALSE(e.titles.contains(QStringLiteral("js-link")));
    }
    EXPECT_TRUE(handler.opened.isEmpty()) << handler.opened.join(QLatin1Char(' ')).toStdString();
}

TEST(WebBrowserEvents, HoveredLinksShowTheirAddress) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/hover.html"),
               page(QStringLiteral("Hover"), QStringLiteral("<a href=\"/elsewhere.html\" style=\"position:absolute;left:0;"
                                                            "top:0;width:100%;height:60px;display:block\">there</a>")));
    WebBrowser b;
    Events e(b);
    b.resize(600, 400);
    b.show();
    b.Navigate(server.url(QStringLiteral("/hover.html")));
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Hover")));
    // The mouse is moved again on each round of the wait, as a move made before the page is laid
    // out finds no link under it.
    EXPECT_TRUE(WaitFor([&] {
        QTest::mouseMove(viewOf(b)->focusProxy(), QPoint(40, 30));
        return e.status.contains(server.url(QStringLiteral("/elsewhere.html")));
    }));
}

TEST(WebBrowserPrint, WritesAPdf) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/print.html"), page(QStringLiteral("Print me"), QStringLiteral("<h1>Printed text</h1>")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // Set on the class and not on one browser, so it holds for the whole process until it is set
    // again at the end.
    WebBrowser::SetPrintFileForTesting(pdf);
    WebBrowser b;
    bool finished = false, okPrint = false;
    QObject::connect(&b, &WebBrowser::PrintFinished, &b, [&](bool ok) {
        finished = true;
        okPrint = ok;
    });
    b.resize(600, 400);
    b.show();
    b.Navigate(server.url(QStringLiteral("/print.html")));
    ASSERT_TRUE(loadedWith(b, QStringLiteral("Print me")));
    // True only means that printing has begun; the outcome comes later through PrintFinished,
    // after which the file can be read.
    ASSERT_TRUE(b.Print());
    ASSERT_TRUE(WaitFor([&] { return finished; }, std::chrono::seconds(30)));
    EXPECT_TRUE(okPrint);
    // A PDF file starts with these four characters, so this tells a real document from an empty or
    // partial file.
    EXPECT_TRUE(testsupport::ReadFile(pdf).startsWith("%PDF"));
    WebBrowser::SetPrintFileForTesting(QString());
}

TEST(WebBrowserCommands, HomeAndSearchGoToTheirAddresses) {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/home.html"), page(QStringLiteral("Home")));
    server.put(QStringLiteral("/search.html"), page(QStringLiteral("Search")));
    // These too belong to the class, so they can be set before the browser exists and are reset at
    // the end.
    WebBrowser::SetAddressesForTesting(server.url(QStringLiteral("/home.html")), server.url(QStringLiteral("/search.html")));
    WebBrowser b;
    b.resize(600, 400);
    // Home needs no shown view.
    b.GoHome();
    EXPECT_TRUE(loadedWith(b, QStringLiteral("Home")));
    // Starts from the home page, so the new title can only come from the search address.
    b.GoSearch();
    EXPECT_TRUE(loadedWith(b, QStringLiteral("Search")));
    WebBrowser::SetAddressesForTesting(QString(), QString());
}
