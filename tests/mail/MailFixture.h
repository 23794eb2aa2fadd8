/*
 * Resets the process-wide mail state, points it at folders below the test's own program folder and
 * gives it a fixed account, so settings from one test do not reach the next. A derived fixture
 * that overrides SetUp or TearDown has to call these as well. A test that passes its cMail to
 * record gets the ShowState reports in states, in the order they came.
 */
#pragma once

// A program folder with its mail folders, the current account and the
// process-wide components set as the program sets them, for building and
// sending messages.

#include "MailTestSupport.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "cMail.h"
#include "mMail.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <memory>
#include <vector>

class MailFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mMail::ResetForTesting();
        mMail::InboxFolder = folder("Inbox");
        mMail::OutboxFolder = folder("Outbox");
        mMail::SentItemsFolder = folder("SentItems");
        mMail::DeletedFolder = folder("DeletedItems");
        mMail::AttachmentsFolder = folder("Attachments");
        mMail::DownloadFolder = folder("Downloads");
        mMail::EmailAddress = QStringLiteral("me@orvane.test");
        mMail::MailUserName = QStringLiteral("bob");
        mMail::MailUserPassword = QStringLiteral("s3cret");
        mMail::gDialUp = std::make_unique<DialUpConnection>();
        mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    }
    void TearDown() override { mMail::ResetForTesting(); }

    QString folder(const char* name) const { return pf.path() + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/'); }
    QStringList files(const char* name) const {
        // Hidden files are listed too, so a leftover dot file shows up in a comparison. The plain
        // sort puts "SENT_H_bob_" before "SENTbob", because '_' comes before 'b'.
        QStringList names = QDir(folder(name)).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    // Every ShowState report of a session, in order.
    struct State {
        QString text;
        int percent;
        bool complete;
    };
    void record(cMail& mail) {
        // With mail as the context object the connection ends when mail is destroyed.
        QObject::connect(&mail, &cMail::ShowState, &mail,
                         [this](const QString& text, qint64 size, qint64 done, int percent, bool complete) {
                             EXPECT_EQ(size, 0);
                             EXPECT_EQ(done, 0);
                             states.push_back({text, percent, complete});
                         });
    }
    QStringList stateTexts() const {
        QStringList out;
        for (const State& s : states) out << s.text;
        return out;
    }

    testsupport::ProgramFolder pf;
    testsupport::MsgBoxRecorder boxes;
    std::vector<State> states;
};
