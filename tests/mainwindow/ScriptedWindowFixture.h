#pragma once

// The main window of user "bob" on the scripted POP3 server, which holds five
// messages "Scripted 1" to "Scripted 5"; error boxes stay silent.

#include "MainWindowFixture.h"
#include "ScriptedServer.h"
#include "UtilsMdl.h"
#include "fMail.h"
#include "mMail.h"

#include <QByteArray>
#include <QPointer>

namespace mainwindowtest {

inline QByteArray ScriptedMessage(int n) {
    return "From: alice@example.test\r\nSubject: Scripted " + QByteArray::number(n) +
           "\r\nDate: Thu, 17 Dec 2026 11:00:0" + QByteArray::number(n) + " +0000\r\n\r\nBody " +
           QByteArray::number(n) + "\r\n";
}

class ScriptedWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (int n = 1; n <= 5; ++n) server.messages << ScriptedMessage(n);
        mMail::MailServerAddres = server.address();
        mMail::MailUserName = QStringLiteral("bob");
        mMail::MailUserPassword = QStringLiteral("pw");
        mMail::TimeOutMails = 10;
        UtilsMdl::gSilent = true;
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        UtilsMdl::gSilent = false;
        MainWindowTest::TearDown();
    }

    ScriptedServer server;
    QPointer<fMail> w;
};

}  // namespace mainwindowtest
