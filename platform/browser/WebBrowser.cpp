#include "WebBrowser.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// The pages Home and Search go to. No setting names them.
const QString kHomeAddress = QStringLiteral("https://duckduckgo.com/");
const QString kSearchAddress = QStringLiteral("https://duckduckgo.com/");

QString s_homeOverride;
QString s_searchOverride;
QString s_printFile;

bool isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The schemes a page may be loaded from; every other one is refused (the
// engine would hand some of them to another program).
bool isKnownScheme(const QString& scheme) {
    return isWebScheme(scheme) || scheme == QLatin1String("file") || scheme == QLatin1String("about") ||
           scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

// A page that is not a web document (a mail's HTML copy, made from the
// store) loads its own local parts only: nothing it names on the network (a
// picture, a style sheet, a font, a frame, a prefetched page) is fetched, so
// that showing a mail tells its sender nothing. Web documents load as a
// browser loads them.
class LocalPageRequests : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        // Whole-page navigations are decided by acceptNavigationRequest.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
        if (isWebScheme(info.firstPartyUrl().scheme().toLower())) return;
        const QString scheme = info.requestUrl().scheme().toLower();
        if (scheme == QLatin1String("file") || scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
            return;
        info.block(true);
    }
};

class BrowserPage : public QWebEnginePage {
public:
    // Set while a blank page requested by Navigate was already reported.
    bool blankReported = false;

    BrowserPage(QWebEngineProfile* profile, WebBrowser* owner)
        : QWebEnginePage(profile, owner), m_owner(owner) {
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        // A child of the page: it outlives the page's own clean-up.
        setUrlRequestInterceptor(new LocalPageRequests(this));
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const QString scheme = url.scheme().toLower();
        if (!isKnownScheme(scheme)) return false;
        // A server's redirect continues the navigation already reported; a
        // local page's own redirect (a refresh tag) reaches no web address.
        if (type == NavigationTypeRedirect) {
            if (!isMainFrame) return true;
            return isWebScheme(m_mainScheme) || !isWebScheme(scheme);
        }
        // A frame of a local page shows nothing from the network.
        if (!isMainFrame && !isWebScheme(m_mainScheme) && isWebScheme(scheme)) return false;
        if (isMainFrame && blankReported && url.toString() == QLatin1String("about:blank")) {
            blankReported = false;
            m_mainScheme = scheme;
            return true;
        }
        bool cancel = false;
        if (m_owner) {
            Q_EMIT m_owner->BeforeNavigate2(url.toString(), isMainFrame ? QString() : QStringLiteral("frame"),
                                            cancel);
        }
        if (cancel) return false;
        // Scripts run in web documents only: a local file (a mail's HTML
        // copy) shows its text and its own pictures and runs nothing.
        if (isMainFrame) {
            settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, isWebScheme(scheme));
            m_mainScheme = scheme;
        }
        return true;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QPointer<WebBrowser> m_owner;
    QString m_mainScheme;  // of the page navigated to last
};

}  // namespace

class WebBrowser::Private {
public:
    QWebEngineView* view = nullptr;
    std::unique_ptr<QPrinter> printer;
};

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

WebBrowser::~WebBrowser() {
    // A print still running paints on its printer from the engine's own
    // thread: the printer is left to it rather than destroyed under it.
    if (d->printer) (void)d->printer.release();
    // The page goes before the view that shows it.
    if (d->view) delete d->view->page();
}

void WebBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    EnsureView();
}

bool WebBrowser::HasView() const { return d->view != nullptr; }

void WebBrowser::EnsureView() {
    if (d->view) return;
    d->view = new QWebEngineView(this);
    d->view->setObjectName(QStringLiteral("WebBrowserView"));
    auto* page = new BrowserPage(QWebEngineProfile::defaultProfile(), this);
    d->view->setPage(page);
    layout()->addWidget(d->view);

    auto commandStates = [this] {
        QWebEngineHistory* history = d->view->history();
        Q_EMIT CommandStateChange(CommandForward, history->canGoForward());
        Q_EMIT CommandStateChange(CommandBack, history->canGoBack());
    };
    connect(page, &QWebEnginePage::urlChanged, this, commandStates);
    connect(page, &QWebEnginePage::loadStarted, this, [this] { Q_EMIT DownloadBegin(); });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page, commandStates](bool) {
        page->blankReported = false;
        commandStates();
        Q_EMIT DocumentComplete(LocationURL());
    });
    connect(page, &QWebEnginePage::loadProgress, this, [this](int percent) { Q_EMIT ProgressChange(percent, 100); });
    connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) { Q_EMIT StatusTextChange(url); });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) { Q_EMIT TitleChange(title); });
    connect(d->view, &QWebEngineView::printFinished, this, [this](bool ok) {
        d->printer.reset();
        Q_EMIT PrintFinished(ok);
    });
    d->view->setFocusProxy(nullptr);
    setFocusProxy(d->view);
}

QUrl WebBrowser::UrlFor(const QString& text) {
    // A path is never read as an address: "#" and "?" are parts of file names.
    if (text.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(text);
    // "scheme:" not followed by a port number ("localhost:8000" is a host).
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d+(/|$))"));
    if (scheme.match(text).hasMatch()) return QUrl(text);
    return QUrl::fromUserInput(text);
}

void WebBrowser::Navigate(const QString& address) {
    const QUrl url = UrlFor(address);
    const bool blank = url.toString() == QLatin1String("about:blank");
    if (!d->view && blank) return;
    EnsureView();
    if (blank) {
        // The engine opens a blank page without asking the page first.
        bool cancel = false;
        Q_EMIT BeforeNavigate2(url.toString(), QString(), cancel);
        if (cancel || !d->view) return;
        auto* page = static_cast<BrowserPage*>(d->view->page());
        page->blankReported = true;
        page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    }
    d->view->load(url);
}

void WebBrowser::GoBack() {
    if (d->view) d->view->back();
}

void WebBrowser::GoForward() {
    if (d->view) d->view->forward();
}

void WebBrowser::Stop() {
    if (d->view) d->view->stop();
}

void WebBrowser::GoHome() { Navigate(HomeAddress()); }

void WebBrowser::GoSearch() { Navigate(SearchAddress()); }

bool WebBrowser::Print() {
    if (!d->view || d->printer) return false;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!s_printFile.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(s_printFile);
    } else {
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted || !d->view) return false;
    }
    d->printer = std::move(printer);
    d->view->print(d->printer.get());
    return true;
}

QString WebBrowser::LocationURL() const { return d->view ? d->view->url().toString() : QString(); }

QString WebBrowser::LocationName() const { return d->view ? d->view->title() : QString(); }

QString WebBrowser::HomeAddress() { return s_homeOverride.isEmpty() ? kHomeAddress : s_homeOverride; }

QString WebBrowser::SearchAddress() { return s_searchOverride.isEmpty() ? kSearchAddress : s_searchOverride; }

void WebBrowser::SetAddressesForTesting(const QString& home, const QString& search) {
    s_homeOverride = home;
    s_searchOverride = search;
}

void WebBrowser::SetPrintFileForTesting(const QString& pdfPath) { s_printFile = pdfPath; }
