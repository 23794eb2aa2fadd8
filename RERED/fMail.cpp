/*
 * Builds the main window on demand, keeps it in a guarded pointer and runs its start-up work at
 * the first show.
 */
#include "fMail.h"

#include "Runtime.h"
#include "UtilsMdl.h"
#include "fSplash.h"
#include "mMail.h"

QPointer<fMail> fMail::s_instance;

fMail* fMail::Instance() {
    if (!s_instance) s_instance = new fMail();
    return s_instance;
}

fMail* fMail::Existing() { return s_instance; }

fMail::fMail() {
    // Closing deletes the window, which clears s_instance; the next Instance() then builds a new
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fMail"));
    setWindowTitle(UtilsMdl::gAppTitle.isEmpty() ? QStringLiteral("Orvane") : UtilsMdl::gAppTitle);
    resize(TwipsToPixels(12000), TwipsToPixels(8400));
}

fMail::~fMail() = default;

void fMail::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The flag keeps a later show, such as one after hiding, from running Form_Load again.
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

void fMail::Form_Load() {
    mMail::gProgressCaption = QStringLiteral("Fetching Content of Message No. ");
    // Joined without a separator, so the folder settings must be loaded by now and end in "/".
    sInboxMessagePre = mMail::InboxFolder + QStringLiteral("INBX");
    sOutboxMessagePre = mMail::OutboxFolder + QStringLiteral("SENT");
    fSplash::Release();
    SetDefaultPointer();
}
