// The real program started from a program folder of its own.

#include "CopiedProgram.h"
#include "Servers.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>

using testsupport::WaitFor;

namespace {

using testsupport::CopiedProgram;
using testsupport::StopProgram;
using testsupport::WindowTree;

TEST(Startup, WithoutADatabaseTheMainWindowOpensAndNothingIsCreated) {
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    CopiedProgram program;
    QProcess p;
    program.start(p, x.display());
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_TRUE(WaitFor([&] { return WindowTree(x.display()).contains(QStringLiteral("\"Orvane\"")); },
                        std::chrono::seconds(30)))
        << WindowTree(x.display()).toStdString();
    EXPECT_EQ(p.state(), QProcess::Running);
    StopProgram(p);
    QStringList expected = program.copied();
    expected.sort();
    EXPECT_EQ(program.listing(), expected);
}

TEST(Startup, AnEmptySettingsTableIsFilledWithTheDefaults) {
    CopiedProgram program;
    program.makeDatabase();
    QProcess p;
    program.start(p);
    ASSERT_TRUE(p.waitForStarted());
    const auto rows = [&] {
        QProcess q;
        q.start(QStringLiteral("sqlite3"), {program.file(QStringLiteral("Mail.Mdb")),
                                            QStringLiteral("SELECT TimeOutMails||'|'||ProfileName||'|'||InboxFolder FROM Globals")});
        q.waitForFinished(10000);
        return QString::fromUtf8(q.readAllStandardOutput()).trimmed();
    };
    EXPECT_TRUE(WaitFor([&] { return !rows().isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(rows(), QStringLiteral("20|MS Exchange Settings|") + program.path() + QStringLiteral("/Inbox/"));
    EXPECT_EQ(p.state(), QProcess::Running);
    StopProgram(p);
}

TEST(Startup, AMissingDefaultAccountEndsTheProgramWithoutAMainWindow) {
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    CopiedProgram program;
    program.makeDatabase();
    QProcess fill;
    // Existing folders, so no start-up box waits for an answer.
    fill.start(QStringLiteral("sqlite3"), {program.file(QStringLiteral("Mail.Mdb")),
                                           QStringLiteral("INSERT INTO Globals (AcountDefaultID, InboxFolder, SentItemsFolder) "
                                                          "VALUES (5, '/tmp/', '/tmp/')")});
    ASSERT_TRUE(fill.waitForFinished(10000));
    QProcess p;
    program.start(p, x.display());
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_FALSE(WindowTree(x.display()).contains(QStringLiteral("\"Orvane\"")));
}

}  // namespace
