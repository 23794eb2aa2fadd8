#pragma once

// What the two small windows that prepare FTP transfers (fFTPSend,
// fFTPRecive) share: a modeless window of its own that unloads by Exit, by
// its own work or by the close box, and is released once nothing of it runs.
// Each is one process-wide instance, loaded on first use.

#include "WindowGuards.h"

#include <QWidget>

class QLabel;

class FtpPrepareWindow : public QWidget {
    Q_OBJECT
public:
    WindowBusy& Busy() { return m_busy; }
    bool IsClosing() const { return m_closing; }
    // Unloads the window: hidden now, released when idle.
    void Unload();

protected:
    FtpPrepareWindow(const QString& name, const QString& caption, int clientWidth, int clientHeight);
    void closeEvent(QCloseEvent* event) override;
    // The window's 32 x 32 picture at left and top (twips).
    QLabel* Picture(const char* name, int left, int top);
    // A plain-text label placed in twips; a wrapped one may take several lines.
    QLabel* Caption(const char* name, const QString& text, int left, int top, int width, int height,
                    bool wrapped = false);
    // Widens the window where a caption does not fit at the font in use.
    void FitCaptions();
    // Runs a handler as an entry point of this window.
    template <class F>
    void Entry(const char* procedure, F&& body) {
        WindowEntry(m_busy, objectName(), QString::fromLatin1(procedure), std::forward<F>(body));
    }

private:
    bool m_closing = false;
    WindowBusy m_busy{this, &m_closing};
};
