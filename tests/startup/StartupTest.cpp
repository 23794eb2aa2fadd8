// The real program started from a program folder of its own.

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

// A program folder holding a copy of the executable and its libraries, so the
// program takes it as its own folder.
class CopiedProgram {
public:
    CopiedProgram() {
        const QDir bin(QStringLiteral(ORV_BIN_DIR));
        QStringList files = bin.entryList({QStringLiteral("*.so"), QStringLiteral("*.so.*")}, QDir::Files);
        files << QStringLiteral("mails");
        for (const QString& f : files) {
            QFile::copy(bin.filePath(f), m_dir.filePath(f));
            m_copied << f;
        }
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QStringList copied() const { return m_copied; }
    QStringList listing() const {
        QStringList l = QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        l.sort();
        return l;
    }
    void makeDatabase() const { testsupport::MakeDatabase(QStringLiteral(ORV_MAIL_SQL), file(QStringLiteral("Mail.Mdb"))); }

    // Starts the program with the given display settings.
    void start(QProcess& p, const QString& display = QString()) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (display.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        p.setProcessEnvironment(env);
        p.setProgram(file(QStringLiteral("mails")));
        p.setWorkingDirectory(QDir::tempPath());
        p.start();
    }

private:
    QTemporaryDir m_dir;
    QStringList m_copied;
};

// The names of the top-level windows on a display.
QString windowTree(const QString& display) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

TEST(Startup, WithoutADatabaseTheMainWindowOpensAndNothingIsCreated) {
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    CopiedProgram program;
    QProcess p;
    program.start(p, x.display());
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_TRUE(WaitFor([&] { return windowTree(x.display()).contains(QStringLiteral("\"Orvane\"")); },
                        std::chrono::seconds(30)))
        << windowTree(x.display()).toStdString();
    EXPECT_EQ(p.state(), QProcess::Running);
    stop(p);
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
    stop(p);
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
    EXPECT_FALSE(windowTree(x.display()).contains(QStringLiteral("\"Orvane\"")));
}

}  // namespace
