/*
 * Photographs a test program's windows through a handshake between two runs of it, parent and
 * child. The child prints a SHOWN line and waits; the parent reads that line, saves the screen and
 * creates a flag file that lets the child go on. Both sides must therefore go through the windows
 * in the same order.
 */
#include "Screenshots.h"

#include "Servers.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <csignal>
#include <cstdio>

namespace testsupport {

bool IsScreenshotChild(const char* variable) { return !qEnvironmentVariableIsEmpty(variable); }

void ShownForScreenshot(const char* variable, const QString& name) {
    // The variable holds the base path of the flags: with /tmp/d/taken and the window main, the
    // child waits for /tmp/d/taken-main.
    const QString flag = qEnvironmentVariable(variable) + QLatin1Char('-') + name;
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    std::printf("SHOWN %s\n", qPrintable(name));
    // Standard output is a pipe here and so fully buffered; without the flush the parent would not
    // see the line while the child waits.
    std::fflush(stdout);
    WaitFor([&] { return QFile::exists(flag); }, std::chrono::seconds(60));
}

void ScreenshotsOfChild(const char* variable, const QString& filter,
                        const std::vector<std::pair<QString, QString>>& windows) {
    XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir dir;
    const QString flag = dir.filePath(QStringLiteral("taken"));
    QProcess child;
    QProcessEnvironment env = x.environment();
    env.insert(QString::fromLatin1(variable), flag);
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    QDir().mkpath(folder);
    QByteArray out;
    for (const auto& [name, picture] : windows) {
        const QByteArray line = "SHOWN " + name.toUtf8() + "\n";
        const bool shown = WaitFor([&] {
            // Output arrives in pieces of any size, so it is gathered and searched as a whole.
            out += child.readAllStandardOutput();
            return out.contains(line) || child.state() == QProcess::NotRunning;
        }, std::chrono::seconds(60));
        ASSERT_TRUE(shown && out.contains(line)) << name.toStdString() << "\n"
                                                 << out.toStdString() << child.readAllStandardError().toStdString();
        EXPECT_TRUE(x.screenshot(folder + QLatin1Char('/') + picture + QStringLiteral(".png"))) << name.toStdString();
        // Creating the empty file is what releases the child.
        QFile(flag + QLatin1Char('-') + name).open(QIODevice::WriteOnly);
    }
    EXPECT_TRUE(WaitFor([&] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
}

}  // namespace testsupport
