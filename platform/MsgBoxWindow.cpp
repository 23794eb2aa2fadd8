/*
 * Runs a message box without blocking: ShowPrompt creates or refills the box, and its finished
 * signal leads to answer(), which raises Terminate. MsgBoxSetUp and MsgBoxAnswer do the filling
 * and reading, as for the modal box. m_box is the state the methods share; null means that no
 * question is open.
 */
#include "MsgBoxWindow.h"

#include "MsgBox.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

MsgBoxWindow::ShownHook& shownHook() {
    static MsgBoxWindow::ShownHook hook;
    return hook;
}

}  // namespace

MsgBoxWindow::MsgBoxWindow(QWidget* owner) : QObject(owner), m_owner(owner) {}

MsgBoxWindow::~MsgBoxWindow() {
    if (m_box) {
        // Disconnected first, so that deleting the box cannot call back into this half-destroyed
        // object. If the owner already deleted the box, the QPointer is null and this is skipped.
        m_box->disconnect(this);
        delete m_box.data();
    }
}

void MsgBoxWindow::ShowPrompt(const QString& prompt, int buttons, const QString& title, const QVariant&,
                              const QVariant&, const QVariant&) {
    QString caption = title;
    if (caption.isEmpty()) caption = QGuiApplication::applicationDisplayName();
    if (caption.isEmpty()) caption = QString::fromLatin1(kMsgBoxFallbackTitle);
    if (!m_box) {
        auto* box = new QMessageBox(m_owner);
        box->setWindowModality(Qt::NonModal);
        box->setModal(false);
        m_box = box;
        // The dialog reports its close before it records which button closed
        // it; read the button once the click has been handled.
        connect(box, &QDialog::finished, this, [this, box](int) {
            // Ignores a box that Close() or answer() has already let go of.
            if (box != m_box) return;
            answer(MsgBoxAnswer(*box, box->clickedButton()));
        });
    }
    MsgBoxSetUp(*m_box, prompt, buttons, caption);
    m_box->show();
    m_box->raise();
    if (shownHook()) shownHook()(*this);
}

void MsgBoxWindow::Close() {
    QPointer<QMessageBox> box = m_box;
    m_box = nullptr;
    if (!box) return;
    box->disconnect(this);
    box->hide();
    // Deletion waits for the event loop, as this may be called from within the box's own events.
    box->deleteLater();
}

bool MsgBoxWindow::IsOpen() const { return m_box && m_box->isVisible(); }

QDialog* MsgBoxWindow::Window() const { return m_box.data(); }

QString MsgBoxWindow::Prompt() const { return m_box ? m_box->text() : QString(); }

QAbstractButton* MsgBoxWindow::Button(int answer) const {
    if (!m_box) return nullptr;
    // Matching through MsgBoxAnswer gives the same number a click would. The NoButton test leaves
    // out non-standard buttons, which would otherwise match the closing answer.
    for (QAbstractButton* b : m_box->buttons())
        if (MsgBoxAnswer(*m_box, b) == answer && m_box->standardButton(b) != QMessageBox::NoButton) return b;
    return nullptr;
}

MsgBoxWindow::ShownHook MsgBoxWindow::SetShownHook(ShownHook hook) {
    ShownHook previous = std::move(shownHook());
    shownHook() = std::move(hook);
    return previous;
}

void MsgBoxWindow::answer(int value) {
    // The box is gone before the answer is raised, so a handler may ask again.
    QPointer<QMessageBox> box = m_box;
    m_box = nullptr;
    if (box) {
        box->disconnect(this);
        box->hide();
        // The box is still emitting finished here, so deleting it at once would destroy the
        // sender.
        box->deleteLater();
    }
    Q_EMIT Terminate(value);
}
