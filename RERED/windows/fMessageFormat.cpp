#include "fMessage.h"

#include "ControlProps.h"
#include "MessageWindowHost.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QPointer>

// Enables or disables every item of a band; a band the layout lacks is passed over.
void fMessage::bandEnabledSet(const QString& band, bool enabled) {
    PassOver([&] {
        cToolBar* toolbar = TrovToolBarMessage->Item(band);
        if (toolbar && toolbar->Control) toolbar->Control->setEnabled(enabled);
    });
}

void fMessage::KeyPress(const QString& key) {
    cButton* button = TrovToolBarMessage->ButtonObject(key);
    if (button) TrovToolBarMessage_ButtonClick(button, 0);
}

// The toolbar's key dispatcher: the pressed key's band is disabled while its
// command runs; each step that fails is passed over; at the end the body gets
// the focus back (unless the key says otherwise) and the band is enabled
// again. Keys that arrive while other work of the window runs are ignored.
void fMessage::TrovToolBarMessage_ButtonClick(cButton* Button, short) {
    if (!Button || m_work > 0 || bClosing) return;
    Work work(*this);
    QPointer<fMessage> self(this);
    const QString key = Button->Key();
    QString band;
    PassOver([&] {
        band = UtilsMdl::StringPieceGet(ControlTag(Button->Control), 1, QStringLiteral(";"), QStringLiteral("FORWARD"));
    });
    bool focusBody = true;
    bool done = false;  // the window has gone or handed over
    bandEnabledSet(band, false);

    if (key == QLatin1String("SEND")) {
        focusBody = false;
        int saved = 0;
        PassOver([&] { saved = MessageSave(true); });
        if (self && saved >= 0) {
            pump();
            if (self && MessageClose(true, true)) {
                done = true;
                if (MessageWindowHost* host = MessageWindowHost::Current()) host->BringToFront();
            }
        }
    } else if (key == QLatin1String("SAVE")) {
        focusBody = false;
        PassOver([&] {
            if (MessageSave(false) == 1) bNew = false;
        });
    } else if (key == QLatin1String("MESSAGE_REPLY") || key == QLatin1String("MESSAGE_REPLY_ALL") ||
               key == QLatin1String("MESSAGE_FORWARD")) {
        focusBody = false;
        const QString mode = key == QLatin1String("MESSAGE_REPLY")       ? QStringLiteral("REPLY")
                             : key == QLatin1String("MESSAGE_REPLY_ALL") ? QStringLiteral("REPLY_ALL")
                                                                         : QStringLiteral("FORWARD");
        PassOver([&] { done = MessageReplyOpen(mode, true); });
    } else if (key == QLatin1String("ADD_ATTACHMENT")) {
        focusBody = false;
        PassOver([&] { AttachmentAdd(); });
    }
    // The formatting keys are handled by the formatting toolbar's own code.

    if (!self || done || bClosing) return;
    if (focusBody && txtBodyText->isVisible() && txtBodyText->isEnabled()) txtBodyText->setFocus();
    bandEnabledSet(band, true);
}

void fMessage::TrovToolBarMessage_ComboClick(QWidget*, cButton*, short) {
    // The window sets the flag before it changes a combo itself: that one
    // click is swallowed.
    if (bSuppress) {
        bSuppress = false;
        return;
    }
}

void fMessage::FontsComboFill(QWidget*, QWidget*) {}
