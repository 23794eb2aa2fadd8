/*
 * Gives each store test its own folder tree and a fresh set of mail settings. The members are
 * built before SetUp runs, so the program folder exists when the settings are pointed into it;
 * TearDown then clears the shared state for the next test.
 */
#pragma once

// A program folder with the six mail folders, the settings pointing at them
// and a user name; message boxes are recorded.

#include "FileSystemAccess.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "mMail.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, so that nothing left by another test mixes with the settings made below.
        mMail::ResetForTesting();
        mMail::InboxFolder = folder("Inbox");
        mMail::OutboxFolder = folder("Outbox");
        mMail::SentItemsFolder = folder("SentItems");
        mMail::DeletedFolder = folder("DeletedItems");
        mMail::AttachmentsFolder = folder("Attachments");
        mMail::DownloadFolder = folder("Downloads");
        mMail::MailUserName = QStringLiteral("bob");
        mMail::gFileSystem = std::make_unique<FileSystemAccess>();
        UtilsMdl::gSilent = false;
    }
    void TearDown() override {
        mMail::gFileSystem.reset();
        mMail::ResetForTesting();
    }

    // The path ends in a slash because the tests append file names to it directly.
    QString folder(const char* name) const { return program.path() + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/'); }
    static bool exists(const QString& path) { return QFileInfo::exists(path); }
    static QByteArray bytes(const QString& path) { return testsupport::ReadFile(path); }
    static void write(const QString& path, const QByteArray& data) { testsupport::WriteFile(path, data); }
    // Every file below the program folder, except the error log.
    QStringList files() const {
        QStringList out = program.listing();
        // Logged errors would otherwise count as store files; tests read them through errorLog().
        out.removeAll(QStringLiteral("Errors.Txt"));
        return out;
    }
    QByteArray errorLog() const { return testsupport::ReadFile(program.file(QStringLiteral("Errors.Txt"))); }

    testsupport::ProgramFolder program{false, true};
    testsupport::MsgBoxRecorder boxes;
};
