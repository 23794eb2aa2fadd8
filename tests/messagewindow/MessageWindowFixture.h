/*
 * Gives each message-window test its own folder and freshly set mail globals, and takes them down
 * again afterwards. SetUp resets the globals, points them at the new folder and registers the host
 * double before a test opens a window; TearDown removes the windows first, then the host, the
 * globals and the folder. The double answers from public fields that a test may change at any time
 * and logs requests as strings in call order. For received mail, a message goes through a real
 * mailbox session and then through the companion step, so a test starts from the files on disk.
 */
#pragma once

// A program folder with the mail folders and the shipped toolbar layouts, the
// settings pointing at them, and a main-window double that records what the
// message windows ask of it and sends the Outbox through a real SMTP control.

#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "MailboxHelpers.h"
#include "MessageWindowFactory.h"
#include "MessageWindowHost.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "Servers.h"
#include "Smtp.h"
#include "TestSupport.h"
#include "Vantor.h"
#include "cMail.h"
#include "cMessage.h"
#include "fMessage.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace messagewindowtest {

using testsupport::MessageWithFiles;

class HostDouble : public MessageWindowHost {
public:
    std::int32_t view = 8;
    bool idle = true;
    QString selected;
    QStringList calls;
    cMail mail;
    Smtp smtp;
    // Runs inside OutboxUpload, after idle went false and before the send, so a test can act on a
    // window while mail is busy; left empty, it is skipped.
    std::function<void()> duringUpload;

    // The mail object sends through this double's own smtp member, so the link holds only for this
    // object and not for a copy of it.
    HostDouble() { mail.oMailBuilderSMTP = &smtp; }
    std::int32_t ViewShown() const override { return view; }
    bool MailIdle() const override { return idle; }
    QString ToolbarDatabasePath() const override { return AppPath() + QStringLiteral("/Toolbars.Mdb"); }
    ImageList* ToolbarImages() const override { return nullptr; }
    ImageList* ViewImages() const override { return nullptr; }
    void OutboxRelist() override { calls << QStringLiteral("OutboxRelist"); }
    QString SelectedMessageKey() const override { return selected; }
    // Only the file name is logged, so expected strings do not depend on the test's folder. An
    // absent recipient text is logged as "-", which keeps it apart from an empty one:
    // "MessageRowSet|M1.txt|Hi|-". The three values go in with one arg call, so a "%1" inside a
    // subject stays as it is.
    void MessageRowSet(const QString& key, const QString& subject, const std::optional<QString>& to) override {
        calls << QStringLiteral("MessageRowSet|%1|%2|%3").arg(QFileInfo(key).fileName(), subject, to.value_or(QStringLiteral("-")));
    }
    void PreviewReload(const QString& path) override { calls << QStringLiteral("PreviewReload|") + QFileInfo(path).fileName(); }
    // The call is logged before the send, so it shows up even when the upload returns false.
    // MailIdle answers false for the whole upload.
    bool OutboxUpload() override {
        calls << QStringLiteral("OutboxUpload");
        idle = false;
        if (duringUpload) duringUpload();
        const bool sent = mail.EmailDARTUploadOutbox();
        idle = true;
        return sent;
    }
    void BrowserClickLink(const QString&, std::int32_t selStart) override {
        calls << QStringLiteral("BrowserClickLink|%1").arg(selStart);
    }
    void BringToFront() override { calls << QStringLiteral("BringToFront"); }
};

class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMail::ResetForTesting();
        m_folder = std::make_unique<testsupport::ProgramFolder>();
        QFile::copy(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb"), m_folder->file(QStringLiteral("Toolbars.Mdb")));
        mMail::MailFoldersSet(m_folder->path());
        mMail::EmailAddress = QStringLiteral("bob@example.test");
        mMail::MailUserName = QStringLiteral("bob");
        mMail::MailUserPassword = QStringLiteral("s3cret");
        mMail::AutoSignatureMode = 0;
        mMail::gDialUp = std::make_unique<DialUpConnection>();
        mMail::gFileSystem = std::make_unique<FileSystemAccess>();
        host = std::make_unique<HostDouble>();
        // Only the pointer is registered; the fixture keeps ownership and has to clear it before
        // the host is freed.
        MessageWindowHost::SetCurrent(host.get());
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<fMessage*>(w)) m->deleteLater();
        // Deferred deletions are sent explicitly because processEvents alone does not deliver them
        // outside a running event loop. Deleting one object can post further deletions, which the
        // next pass picks up. This comes before the host goes, since a window may still call it
        // while closing.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        MessageWindowHost::SetCurrent(nullptr);
        host.reset();
        mMail::ResetForTesting();
        mMail::gDialUp.reset();
        mMail::gFileSystem.reset();
        m_folder.reset();
        // Drops a clock set by a test, so that the next test does not inherit it.
        SetClockForTesting(nullptr);
        SetDefaultPointer();
    }

    QString root() const { return m_folder->path() + QLatin1Char('/'); }
    const testsupport::ProgramFolder& folder() const { return *m_folder; }
    // Names come sorted, hidden files included and subfolders left out. A folder that does not
    // exist also gives an empty list, so an empty result alone does not prove that the folder is
    // there.
    QStringList files(const QString& folder) const {
        return QDir(root() + folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // An empty file name with isNew set opens a blank message. Hold the result in a QPointer, as a
    // window can be deleted during the test; those still open are collected by TearDown.
    static fMessage* open(const QString& file, bool isNew, bool edited, const QString& mode = QString()) {
        MessageWindowRequest request;
        request.sMessageFileName = file;
        request.bNew = isNew;
        request.bEdited = edited;
        request.sForward = mode;
        return fMessage::Open(request);
    }

    // The ".RTF" and ".Att" of a stored message as the receive makes them:
    // the parts extracted into the attachments folder, the companions
    // written, the extracted copies removed.
    static void companionsMake(const QString& path) {
        MimeMessage parsed;
        parsed.SetAttachmentDir(mMail::AttachmentsFolder);
        // A failed load leaves only this function: the test is marked as failed, but the caller
        // goes on without companions.
        ASSERT_TRUE(parsed.Load(path));
        RichTextBox body;
        ListView list;
        for (const char* column : {"Name", "Date", "Size", "Type"})
            list.AddColumn(QString::fromLatin1(column), QString::fromLatin1(column), 1500);
        mMail::EMailExtractMessageParts(parsed, body, list);
        mMail::EMailCompanionFilesSave(path, body, list);
        mMail::EMailAttachmentsDelete(list);
    }

    // The message delivered to a real Dovecot, fetched by the mailbox
    // session into the Inbox under the store's names (header file and
    // content), with the receive's companions; returns the content path.
    QString fetched(const QByteArray& message) {
        testsupport::DovecotServer server({{QStringLiteral("bob"), QStringLiteral("s3cret")}});
        EXPECT_TRUE(server.ok()) << server.error().toStdString();
        server.deliver(QStringLiteral("bob"), message);
        Vantor control;
        QTimer timer;
        // Declared after the control and the timer it is given, so it is destroyed before them.
        cMessage session;
        session.oControl = &control;
        session.SetTimer(&timer);
        session.SetTimeOut(10);
        session.SetUserName(QStringLiteral("bob"));
        session.SetPassword(QStringLiteral("s3cret"));
        session.SetServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        // The header is asked for only once the connection stands. This function returns a value,
        // so ASSERT cannot be used; the failure is recorded by hand and an empty path returned,
        // which callers need to expect.
        if (!session.Connect() || !session.FetchHeader(1)) {
            ADD_FAILURE() << session.ErrorText().toStdString();
            return QString();
        }
        const QString headerFile = mMail::EMailInboxHeaderFileName(
            mMail::InboxFolder + QStringLiteral("INBX"),
            mMail::EMailReceivedStamp(session.GetDate(true), session.GetHeader(), QDateTime::currentDateTime()), 1);
        EXPECT_TRUE(mMail::EMailInboxHeaderWrite(headerFile, session.GetHeader(), session.GetSize()));
        // Set before the content is fetched, because companionsMake then loads the message from
        // this path. The file stays in the test's folder until TearDown, after the server is gone.
        session.MessageFileName = mMail::EMailHeaderFileName(headerFile, 2);
        EXPECT_TRUE(session.FetchContent(1)) << session.ErrorText().toStdString();
        session.Disconnect();
        companionsMake(session.MessageFileName);
        return session.MessageFileName;
    }

    // A window still open (not closed nor released).
    static bool openWindow(const QPointer<fMessage>& w) { return w && w->isVisible(); }

    std::unique_ptr<HostDouble> host;

private:
    std::unique_ptr<testsupport::ProgramFolder> m_folder;
};

}  // namespace messagewindowtest
