// Opening, replying to and forwarding messages; the message list's input.

#include "fMail.h"

#include "ListView.h"
#include "Menus.h"
#include "MessageWindowFactory.h"
#include "RuntimeError.h"
#include "StatusBar.h"
#include "UtilsMdl.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QAction>
#include <QTimer>

namespace {

const QString kSource = QStringLiteral("fMail");

// The selected rows in list order, as handles (they stay safe across waits).
std::vector<ListItem> selectedRows(const ListView& list) {
    std::vector<ListItem> rows;
    for (int i = 1; i <= list.Count(); ++i) {
        ListItem row = list.Item(i);
        if (row.Selected()) rows.push_back(row);
    }
    return rows;
}

}  // namespace

// After an arrow key or a click: with several rows picked the status bar shows
// their number and size, otherwise the number of rows in the list.
void fMail::MessageListSelectionShow() {
    if (bMultiSelect) {
        qint64 total = 0;
        mMail::StatusBarSelectionShow(*ListViewMessages, 4, total);
        return;
    }
    ItemsPanelShow();
}

// The message list's keys and mouse reach the window's handlers.
void fMail::OpenWire() {
    connect(ListViewMessages, &ListView::KeyDown, this, [this](std::int16_t key, std::int16_t shift) {
        WindowEntry(m_busy, kSource, QStringLiteral("ListViewMessages_KeyDown"),
                    [&] { ListViewMessages_KeyDown(key, shift); });
    });
    connect(ListViewMessages, &ListView::KeyUp, this, [this](std::int16_t key, std::int16_t shift) {
        WindowEntry(m_busy, kSource, QStringLiteral("ListViewMessages_KeyUp"), [&] { ListViewMessages_KeyUp(key, shift); });
    });
    connect(ListViewMessages, &ListView::MouseDown, this, [this](std::int16_t button, std::int16_t shift, float x, float y) {
        WindowEntry(m_busy, kSource, QStringLiteral("ListViewMessages_MouseDown"),
                    [&] { ListViewMessages_MouseDown(button, shift, x, y); });
    });
    connect(ListViewMessages, &ListView::MouseUp, this, [this](std::int16_t button, std::int16_t shift, float x, float y) {
        WindowEntry(m_busy, kSource, QStringLiteral("ListViewMessages_MouseUp"),
                    [&] { ListViewMessages_MouseUp(button, shift, x, y); });
    });
}

// The preview the double-click's first click armed is shown before the
// message opens, so the preview and the open message are the same. A
// message whose content is not stored (also one marked as read, which holds
// only its header) is fetched and shown, as Open does, and then opens; when
// it cannot be had, the user is told why.
void fMail::ListViewMessages_DblClick() {
    if (TimerSpeedShow->isActive()) {
        TimerSpeedShow_Timer();
        if (bClosing) return;
    }
    if (!bMultiSelect && iListIndex > 0 && iListIndex <= ListViewMessages->Count()) {
        const ListItem row = ListViewMessages->Item(iListIndex);
        if (row.Selected() && !mMail::EMailContentStored(row.Key())) {
            if (!EMailMessageContentFetch(true) || bClosing || !row.IsValid()) return;
            iListIndex = row.Index();
        }
    }
    EMailMessageOpen(true);
}

void fMail::ListViewMessages_KeyDown(int KeyCode, int Shift) {
    switch (KeyCode) {
    case 46:  // Delete: with Shift alone for good, otherwise into Deleted Items
        EMailMessagesDelete(Shift == 1);
        break;
    case 40:  // Down
    case 38:  // Up
        bMultiSelect = Shift == 1 || Shift == 2;
        break;
    default:
        break;
    }
}

void fMail::ListViewMessages_KeyUp(int KeyCode, int Shift) {
    Q_UNUSED(Shift);
    if (KeyCode == 40 || KeyCode == 38) MessageListSelectionShow();
}

void fMail::ListViewMessages_MouseDown(int Button, int Shift, float, float) {
    if (Button == 1) bMultiSelect = Shift == 1 || Shift == 2;
}

void fMail::ListViewMessages_MouseUp(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (Button != 2) {
        MessageListSelectionShow();
        return;
    }
    MessageMenuItemsShow(true);
    MenuBar->SetEnabled(QStringLiteral("mnuRCMessageSaveAttachments"), ListViewAttachments->Count() > 0);
    // The row the menu speaks of: the current row when it is selected, else
    // the first selected one. With none, nothing can be marked or deleted on
    // the server.
    ListItem row = ListViewMessages->SelectedItem();
    if (!row.IsValid() || !row.Selected()) {
        const std::vector<ListItem> rows = selectedRows(*ListViewMessages);
        row = rows.empty() ? ListItem() : rows.front();
    }
    const bool any = row.IsValid();
    // The right press selected the row under the pointer without a click:
    // the menu's commands act on that row, as its states describe it.
    if (any) iListIndex = row.Index();
    MenuBar->SetEnabled(QStringLiteral("mnuRCMessageMarkAsRead"), any && row.Bold());
    MenuBar->SetEnabled(QStringLiteral("mnuRCMessageDeleteServer"),
                        any && mMail::EMailIsOnServer(mMail::EMailHeaderFileName(row.Key(), 1)));
    ::Menus::PopupMenu(mnuRightClickMessage);
}

// The attachment list's menu keeps only "Delete" and "Save Attachments"; the
// message list's shows the rest again.
void fMail::MessageMenuItemsShow(bool pVisible) {
    for (const char* name : {"mnuRCMessageDeleteServer", "mnuRCMessageForward", "mnuRCMessageMarkAsRead",
                             "mnuRCMessageMoveToFolder", "mnuRCMessageOpen", "mnuRCMessageReply",
                             "mnuRCMessageReplyAll", "mnuRCMessageSep1", "mnuRCMessageSep2", "mnuRCMessageCopyToFolder"})
        MenuBar->SetVisible(QString::fromLatin1(name), pVisible);
}

bool fMail::EMailMessageOpen(bool pFetch) {
    // 1.
    const std::vector<ListItem> rows = selectedRows(*ListViewMessages);
    if (rows.empty()) return false;
    // A content download needs the POP3 session: while another exchange
    // holds it, only the stored messages open.
    const auto mayFetch = [this] {
        return !m_pop3Hold.IsHeld() && iMailState == 0 && mMail::DownloadMessageType != 4;
    };
    // 2. Each row is looked up again after every window and download.
    if (bMultiSelect) {
        for (const ListItem& row : rows) {
            if (bClosing) return true;
            if (!row.IsValid()) continue;
            iListIndex = row.Index();
            if (mMail::EMailContentStored(row.Key()))
                EMailMessageEdit(false, ModuleStatus == 10, QString(), QString());
            else if (mayFetch()) {
                iMailState = 2;
                EMailMessageFetch();
                if (iMailState == 2) iMailState = 0;
            }
        }
        return true;
    }
    // 3.
    ListItem row = ListViewMessages->Item(iListIndex);
    if (mMail::EMailContentStored(row.Key())) {
        EMailMessageEdit(false, ModuleStatus == 10, QString(), QString());
    } else if (pFetch && !m_pop3Hold.IsHeld() && iMailState == 0) {
        iMailState = 2;
        EMailMessagePreView();
    }
    return true;
}

void fMail::EMailMessageEdit(bool pNewFlag, bool pEditFlag, const QString& pMode, const QString& pToText) {
    try {
        MessageWindowRequest request;
        // A new message never takes the selected row's file: its first save
        // would otherwise write the draft over that message.
        if (iListIndex > 0 && !pNewFlag) request.sMessageFileName = ListViewMessages->Item(iListIndex).Key();
        request.bNew = pNewFlag;
        request.bEdited = pEditFlag;
        request.sForward = pMode;
        request.ToText = pToText;
        if (MessageWindowFactory* factory = MessageWindowFactoryGet()) factory->Open(request);
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("Mail"), QStringLiteral("EMailMessageEdit"), true);
    }
}

// Each selected row gets its own window, filled from the whole message: a
// row whose content is not stored is fetched first. The list position and
// the preview are where they were before.
void fMail::EMailMessageReplyForward(const QString& pMode) {
    const ListItem position = iListIndex > 0 && iListIndex <= ListViewMessages->Count()
                                  ? ListViewMessages->Item(iListIndex)
                                  : ListItem();
    const ListItem previewed = ListViewMessages->Find(sPreviewedKey);
    bool previewUsed = false;
    for (const ListItem& row : selectedRows(*ListViewMessages)) {
        if (bClosing) return;
        if (!row.IsValid()) continue;
        iListIndex = row.Index();
        if (!mMail::EMailContentStored(row.Key())) {
            // The previewed row is fetched through the preview, which shows
            // it; another row's fetch fills the preview with it for a time.
            const bool shown = row.Key() == sPreviewedKey;
            if (!EMailMessageContentFetch(shown)) {
                if (bClosing) return;
                continue;
            }
            previewUsed = previewUsed || !shown;
            if (!row.IsValid()) continue;
            iListIndex = row.Index();
        }
        EMailMessageEdit(false, true, pMode, QString());
    }
    if (bClosing) return;
    if (previewUsed && previewed.IsValid() && iMailState == 0) {
        iListIndex = previewed.Index();
        EMailMessagePreView();
        if (bClosing) return;
    }
    if (position.IsValid()) iListIndex = position.Index();
}

// Fetches the content of the row at the list position, as Open does: through
// the preview when pShow is set, else by itself. True when the content is
// stored afterwards; otherwise the user is told why it is not.
bool fMail::EMailMessageContentFetch(bool pShow) {
    const ListItem row = ListViewMessages->Item(iListIndex);
    const QString number = QString::number(EmailMessageGetItem(row.Tag(), 2).toInt());
    const QString what = QStringLiteral("The content of Message No. ") + number;
    QString why;
    if (mMail::DownloadMessageType == 4) {
        why = what + QStringLiteral(" is not stored: the settings download headers only.");
    } else if (m_pop3Hold.IsHeld() || iMailState != 0) {
        why = what + QStringLiteral(" is not stored, and the mail server connection is busy.");
    } else {
        iMailState = 2;
        if (pShow) EMailMessagePreView();
        else EMailMessageFetch();
        if (bClosing) return false;
        if (iMailState == 2) iMailState = 0;
        if (row.IsValid() && mMail::EMailContentStored(row.Key())) return true;
        // The fetch's own box already said why.
        if (m_fetchFailureShown) return false;
        why = what + QStringLiteral(" could not be fetched.");
    }
    UtilsMdl::MsgBoxShow(why, 48, QString());
    return false;
}
