// Deleting messages locally and on the server; stopping the connection of the view.

#include "fMail.h"

#include "ListView.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "StatusBar.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "cMail.h"
#include "cMessage.h"
#include "mMail.h"
#include "mMailStore.h"
#include "XTFtp.h"

#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QTimer>
#include <vector>

namespace {

const QString kSource = QStringLiteral("fMail");
constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kCancel = 2;

// The status text while one message is deleted on the server (the closing
// double quote belongs to it).
QString deletingText(std::int32_t number) {
    return QStringLiteral("Deleting Message No. ") + QString::number(number) +
           QStringLiteral(" From the Mail Server\"");
}

QString cantDeleteText(std::int32_t number) {
    return QStringLiteral("Can't Delete Message No. ") + QString::number(number);
}

// The closing box of a delete on the server that left some of the selected
// messages on the server: their subjects, one a line, in the list's order.
QString notDeletedText(const QStringList& subjects) {
    constexpr int kNamed = 20;
    constexpr int kSubjectLength = 60;
    QString text = QStringLiteral("These messages were not deleted from the Mail Server:");
    for (int i = 0; i < subjects.size() && i < kNamed; ++i) {
        QString subject = Vb::Trim(subjects.at(i).left(kSubjectLength));
        if (subject.isEmpty()) subject = QStringLiteral("(no subject)");
        text += QStringLiteral("\r\n'") + subject + QLatin1Char('\'');
    }
    if (subjects.size() > kNamed)
        text += QStringLiteral("\r\nand %1 more").arg(subjects.size() - kNamed);
    return text;
}

// Lets window messages run at most every 100 ms of a long loop.
class PacedPump {
public:
    PacedPump() { m_clock.start(); }
    void operator()() {
        if (m_clock.elapsed() < 100) return;
        pump();
        m_clock.restart();
    }

private:
    QElapsedTimer m_clock;
};

}  // namespace

// ---- Deleting locally ------------------------------------------------------------------

void fMail::EMailMessagesDelete(bool pPermanent) {
    if (bClosing) return;
    WindowBusy::Scope busy(m_busy);
    // 1.
    if (UtilsMdl::MsgBoxShow(QStringLiteral("Are you sure you want to delete these files ?"), 36, QString()) != kYes)
        return;
    if (bClosing) return;
    try {
        // The message a download writes right now keeps its files: moving
        // them would split it between two folders.
        QString fetching;
        if (iMailState == 2 || m_fetchForReceive || m_pop3Hold.Kind() == Pop3HoldKind::Fetch)
            fetching = oMessage->MessageFileName;

        // 2. The selected rows, taken once after the question; nothing in
        // the walk lets window messages run, so the indexes hold.
        struct Selected {
            int index;
            QString key;
        };
        std::vector<Selected> selected;
        for (int i = 1; i <= ListViewMessages->Count(); ++i) {
            const ListItem row = ListViewMessages->Item(i);
            if (row.Selected()) selected.push_back({i, row.Key()});
        }
        int lowest = 0;
        {
            QTreeWidget* list = ListViewMessages->Widget();
            const bool updates = list->updatesEnabled();
            list->setUpdatesEnabled(false);
            const auto restore = qScopeGuard([list, updates] { list->setUpdatesEnabled(updates); });
            // The selection is in the snapshot: cleared at once, no removal
            // below has to split it again.
            list->selectionModel()->clear();
            // The rows whose files went leave the list together, also when
            // a failure ends the walk.
            std::vector<int> removed;
            const auto removeRows =
                qScopeGuard([this, &removed] { PassOver([&] { ListViewMessages->RemoveRows(removed); }); });
            for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
                if (!fetching.isEmpty() && it->key == fetching) continue;
                lowest = it->index;
                mMail::EMailMessageDelete(it->key, pPermanent);
                removed.push_back(it->index);
                --iMessagesCount;
            }
        }
        // 3.
        iListIndex = 0;
        txtBodyMessage->SetText(QString());
        ListViewAttachments->Clear();
        sPreviewedKey.clear();
        // Nothing of a deleted message stays in the preview.
        for (QLabel* label : {lblBodySubject, lblBodySent, lblBodyRecive}) label->setText(QString());
        lblBodyFrom->setText(QString());
        // 4.
        if (ListViewMessages->Count() > 0 && lowest > 0) {
            const int index = std::min(lowest < 2 ? 1 : lowest - 1, ListViewMessages->Count());
            ListItem row = ListViewMessages->Item(index);
            ListViewMessages->SetSelectedItem(row);
            iListIndex = index;
            EMailMessagePreView();
            if (bClosing) return;
            ListViewMessages->Widget()->setFocus();
        }
        // 5.
        iMessagesCount = ListViewMessages->Count();
        ItemsPanelShow();
    } catch (...) {
        if (bClosing) return;
        UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("EMailMessagesDelete"), true);
    }
}

// ---- Deleting on the server ----------------------------------------------------------

void fMail::EmailMessagesDeleteServer(bool pAll) {
    if (bClosing) return;
    WindowBusy::Scope busy(m_busy);
    // The session carries one exchange at a time: asked while another holds
    // it, the delete does nothing, before the question and after it.
    if (m_pop3Hold.IsHeld()) return;
    // 1.
    if (UtilsMdl::MsgBoxShow(QStringLiteral("Arw you sure you want to delete these messages from the Mail Server ?"),
                             36, QString()) != kYes)
        return;
    if (bClosing) return;
    Pop3Hold::Token hold = m_pop3Hold.Take(Pop3HoldKind::DeleteServer);
    if (!hold) return;

    // The rows to delete, taken once: a row's number, header file and
    // subject travel with its key, so a list that changes meanwhile changes
    // nothing here.
    struct Target {
        QString key;
        QString headerFile;
        QString subject;
        std::int32_t number;
        // Where the run left the row: still to do (also when the run ended
        // before it), skipped at the user's answer, marked deleted in the
        // session (final once the QUIT is accepted), or not deleted.
        enum class State { Pending, Skipped, Marked, Failed } state = State::Pending;
    };
    std::vector<Target> targets;
    if (!pAll)
        for (int i = 1; i <= ListViewMessages->Count(); ++i) {
            const ListItem row = ListViewMessages->Item(i);
            if (!row.Selected()) continue;
            // A number that does not fit counts as none.
            const double number = EmailMessageGetItem(row.Tag(), 2).toDouble();
            targets.push_back({row.Key(), mMail::EMailHeaderFileName(row.Key(), 1), row.SubItem(2),
                               number >= 1 && number <= 2147483647.0 ? static_cast<std::int32_t>(number) : 0});
        }

    StatusPanel text = StatusBarState->Panels().Item("TEXT");
    // Attempted deletes and the last that failed (0: none failed).
    int attempted = 0;
    std::int32_t lastFailed = 0;
    bool sessionEnded = false;
    const auto failed = [&](std::int32_t number) {
        lastFailed = number;
        text.SetText(cantDeleteText(number));
    };

    const auto run = [&] {
        // 2.
        TimerAutoDisconnect->stop();
        std::int16_t mode = 2;
        const bool connected = EMaiServerConnect(mode);
        if (bClosing || !connected) return false;
        // 3.
        SetHourglass();
        PacedPump paced;
        const auto stillConnected = [&] {
            const bool alive = Pop3SessionOpen();
            if (!alive) sessionEnded = true;
            return alive;
        };
        if (pAll) {
            // 5.
            const std::int32_t count = oMessage->MessagesCount();
            for (std::int32_t i = 1; i <= count; ++i) {
                if (!stillConnected()) break;
                iMessageNumber = i;
                text.SetText(deletingText(i));
                paced();
                if (bClosing) return false;
                ++attempted;
                if (!oMessage->DeleteFromServer(i)) failed(i);
            }
            return true;
        }
        // 4.
        bool doNotAsk = false;
        for (Target& t : targets) {
            // Only a received message names one on the server: its name
            // starts with "INBX". Outbox and Sent Items rows change nothing.
            if (!UtilsMdl::PathGetFileName(t.key).startsWith(QLatin1String(mMail::kInboxPrefix))) {
                t.state = Target::State::Skipped;
                continue;
            }
            if (!stillConnected()) break;
            iMessageNumber = t.number;
            text.SetText(deletingText(t.number));
            paced();
            if (bClosing) return false;
            // Without its header file or a real number the message cannot be
            // told from the others on the server.
            if (t.number < 1 || !QFileInfo(t.headerFile).isFile()) {
                t.state = Target::State::Failed;
                continue;
            }
            if (!doNotAsk && !mMail::EMailContentStored(t.key)) {
                const int answer = UtilsMdl::MsgBoxShow(
                    QStringLiteral("This message not yet completly download.\r\n'") +
                        Vb::Trim(t.subject.left(20)) +
                        QStringLiteral("'\r\nDo you want to delete it anyway ?"),
                    35, QString());
                if (bClosing) return false;
                if (answer == kNo) {
                    t.state = Target::State::Skipped;
                    continue;
                }
                // Cancel ends the run: mail never read is not deleted unasked.
                if (answer == kCancel) {
                    for (Target& rest : targets)
                        if (rest.state == Target::State::Pending) rest.state = Target::State::Skipped;
                    break;
                }
                doNotAsk = true;
                if (!stillConnected()) break;
            }
            ++attempted;
            // The number may no longer name the row's message: the message
            // is deleted only where its stored header block is found.
            const QString stored = mMail::FileLoadBinary(t.headerFile, 0);
            std::int32_t deletedAs = 0;
            switch (oMessage->DeleteIfSame(t.number, stored)) {
            case cMessage::DeleteResult::Deleted:
                deletedAs = t.number;
                break;
            case cMessage::DeleteResult::NotSame: {
                const std::int32_t found = oMessage->LocateMessage(t.number, stored, [this] { return bClosing; });
                if (bClosing) return false;
                if (found > 0 && oMessage->DeleteFromServer(found)) deletedAs = found;
                break;
            }
            case cMessage::DeleteResult::Failed:
                break;
            }
            if (bClosing) return false;
            if (deletedAs > 0) {
                // Marked once the session's QUIT was accepted.
                m_sessionDeletes << t.headerFile;
                t.state = Target::State::Marked;
            } else {
                t.state = Target::State::Failed;
                failed(t.number);
                UtilsMdl::ErrorLog(cantDeleteText(t.number) + QStringLiteral(": ") + t.headerFile, kSource,
                                   QStringLiteral("EmailMessagesDeleteServer"), false);
            }
        }
        return true;
    };

    bool ran = false;
    try {
        ran = run();
    } catch (...) {
        if (bClosing) return;
        PassOver([] { UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("Mail"), QStringLiteral("EmailMessagesDeleteServer"), true); });
        ran = true;
        if (lastFailed == 0) lastFailed = iMessageNumber > 0 ? iMessageNumber : -1;
    }
    if (bClosing) return;

    if (ran) {
        // 6. QUIT commits the deletions; only an accepted one marks them.
        const bool accepted = Pop3SessionQuit();
        if (bClosing) return;
        text.SetText(lastFailed > 0 ? cantDeleteText(lastFailed) : QString());
        // 7. The selected messages still on the server are named; the box
        // that says they were deleted comes only when every one was.
        QStringList notDeleted;
        for (const Target& t : targets)
            if (t.state == Target::State::Pending || t.state == Target::State::Failed ||
                (t.state == Target::State::Marked && !accepted))
                notDeleted << t.subject;
        if (!notDeleted.isEmpty())
            UtilsMdl::MsgBoxShow(notDeletedText(notDeleted), 48, QString());
        else if (attempted > 0 && lastFailed == 0 && accepted && !sessionEnded)
            UtilsMdl::MsgBoxShow(QStringLiteral("Messages Was Deleted from the Mail Server!!!"), 64, QString());
        if (bClosing) return;
    }
    hold.Release();

    // 8.
    try {
        const ListItem selected = ListViewMessages->SelectedItem();
        if (ListViewMessages->Count() > 0 && selected.IsValid() && selected.Selected()) {
            iListIndex = selected.Index();
            EMailMessagePreView();
            if (bClosing) return;
            ListViewMessages->Widget()->setFocus();
        }
    } catch (...) {
        if (bClosing) return;
        PassOver([] { UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("Mail"), QStringLiteral("EmailMessagesDeleteServer"), true); });
    }
    // A failure's text stays, also after the preview.
    if (lastFailed > 0) text.SetText(cantDeleteText(lastFailed));
    // 9. The auto-disconnect timer stays off.
    SetDefaultPointer();
}

// ---- Stopping the view's connection ----------------------------------------------------

void fMail::ViewConnectionStop() {
    switch (ModuleStatus) {
    case 1:
    case 2:
    case 3:
        if (oMail && oMail->oFTPControl.get()) {
            oMail->FTPTransfer(8, QString(), QString(), true, false);
            pump();
        }
        break;
    case 8:
    case 9:
    case 10:
    case 12:
        // QUIT; the deletions it commits are marked when it was accepted.
        Pop3SessionQuit();
        break;
    case 11:
        BrowserStop();
        break;
    default:
        break;
    }
    if (bClosing) return;
    StatusBarState->Panels().Item("TEXT").SetText(QString());
    SetDefaultPointer();
}
