#pragma once

// The real program run from a program folder of its own (a copy of the
// executable and its libraries), and what tests read of its windows.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A program folder holding a copy of the executable, its libraries and the
// shipped "Toolbars.Mdb", so the program takes it as its own folder.
class CopiedProgram {
public:
    CopiedProgram() {
        const QDir bin(QStringLiteral(ORV_BIN_DIR));
        QStringList files = bin.entryList({QStringLiteral("*.so"), QStringLiteral("*.so.*")}, QDir::Files);
        files << QStringLiteral("mails") << QStringLiteral("Toolbars.Mdb");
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

    // Starts the program offscreen, or on the given X display.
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

// The window tree of a display, as xwininfo prints it (names and geometries).
inline QString WindowTree(const QString& display) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline void StopProgram(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

}  // namespace testsupport
