#pragma once

// The web browser control of the main window's browser pane.
//
// The widget is light: the web view behind it is made the first time the
// control is shown or a command needs a page (making it and loading its first
// page takes most of a second). Until then Navigate("about:blank") does
// nothing, and Back, Forward and Stop have nothing to act on.
//
// What a page may do is decided for each whole-page navigation: scripts run
// for web documents (http, https) and not for local files; a local page (a
// mail's HTML copy) may not read other local files and fetches nothing from
// the network (no picture, style sheet, font, frame, prefetch or refresh to a
// web address), while a link the user clicks in it still opens the page;
// plugins are off; links with schemes the control
// does not know ("mailto:" included) are refused and start no program;
// "javascript:" links and requests for new windows open nothing.
//
// Events, as the old control raised them:
// - BeforeNavigate2 for every navigation of the page or of a frame (the frame
//   name is empty for the whole page); setting cancel refuses it. A server's
//   redirect is no new navigation.
// - CommandStateChange(1, can go forward) and (2, can go back) after the
//   address changes and after a load ends.
// - ProgressChange(percent, 100) while a page loads.
// - StatusTextChange with the address of the hovered link ("" when none).
// - TitleChange with the page's title.
// - DocumentComplete and DownloadBegin for completeness.

#include "BrowserExport.h"

#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

class ORV_BROWSER_API WebBrowser : public QWidget {
    Q_OBJECT
public:
    // The command numbers of CommandStateChange.
    enum Command { CommandForward = 1, CommandBack = 2 };

    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // A text starting with "/" is a local file; a text with a scheme is taken
    // as it stands; anything else is read as the user would type it.
    void Navigate(const QString& address);
    void GoBack();
    void GoForward();
    void GoHome();
    void GoSearch();
    void Stop();
    // Prints the page shown (the print dialog first, unless tests send the
    // output to a file). False when there is no page to print.
    bool Print();

    // The address of the page shown ("" before the first page).
    QString LocationURL() const;
    QString LocationName() const;
    bool HasView() const;
    // Makes the web view now (tests, and callers that need it at once).
    void EnsureView();

    // The fixed addresses of GoHome and GoSearch.
    static QString HomeAddress();
    static QString SearchAddress();
    // Test seams: other home and search addresses ("" restores the fixed
    // ones), and printing into a PDF file without a dialog ("" for the dialog).
    static void SetAddressesForTesting(const QString& home, const QString& search);
    static void SetPrintFileForTesting(const QString& pdfPath);

    // The address Navigate goes to for a text (see Navigate).
    static QUrl UrlFor(const QString& text);

Q_SIGNALS:
    void BeforeNavigate2(const QString& url, const QString& targetFrameName, bool& cancel);
    void CommandStateChange(int command, bool enable);
    void ProgressChange(int progress, int progressMax);
    void StatusTextChange(const QString& text);
    void TitleChange(const QString& text);
    void DocumentComplete(const QString& url);
    void DownloadBegin();
    // A print started by Print has ended.
    void PrintFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
