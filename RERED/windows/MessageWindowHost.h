#pragma once

// What a message window uses of the main window. The process-wide main
// window registers itself as the host while it exists (SetMainWindow);
// Current() is null without one, and a message window then skips everything
// that would reach it. Tests register a double of their own (SetCurrent),
// which comes first.

#include <QString>
#include <cstdint>
#include <optional>

class ImageList;

class MessageWindowHost {
public:
    virtual ~MessageWindowHost();

    // The view the main window shows (8 Inbox, 9 Sent Items, 10 Outbox ...).
    // The main window keeps it in a field of that name, so a host answers
    // it through ViewShown().
    std::int32_t ModuleStatus() const { return ViewShown(); }
    // True when no mail exchange runs (no receive, fetch or send; the POP3
    // session is free).
    virtual bool MailIdle() const = 0;
    // The main toolbar's layout database, and the picture lists.
    virtual QString ToolbarDatabasePath() const = 0;
    virtual ImageList* ToolbarImages() const = 0;
    virtual ImageList* ViewImages() const = 0;
    // Lists the Outbox again.
    virtual void OutboxRelist() = 0;
    // The key (content path) of the message list's selected row; "" for none.
    virtual QString SelectedMessageKey() const = 0;
    // Rewrites the Subject (and, when given, the To) of the row with that key.
    virtual void MessageRowSet(const QString& key, const QString& subject, const std::optional<QString>& to) = 0;
    // Shows the stored message's body and attachments in the preview again.
    virtual void PreviewReload(const QString& path) = 0;
    // Sends the Outbox through the main window's session; False when it did
    // not run (another upload runs, no connection, nothing to send).
    virtual bool OutboxUpload() = 0;
    // Follows the link or address under the caret of a body text.
    virtual void BrowserClickLink(const QString& text, std::int32_t selStart) = 0;
    virtual void BringToFront() = 0;

    // The registered host, else the process-wide main window, else null.
    static MessageWindowHost* Current();
    // Registers a host in place of the main window (null removes it).
    static void SetCurrent(MessageWindowHost* host);
    // The process-wide main window registers itself here while it exists
    // (null when it closes). A host destroyed while registered unregisters
    // itself.
    static void SetMainWindow(MessageWindowHost* host);

protected:
    virtual std::int32_t ViewShown() const = 0;
};
