/*
 * Runs Python's web server as a child process over a temporary folder and learns about it only
 * through its pipes: the port from standard output, the requested paths from the log on standard
 * error. The constructor waits until the port is known or the process has ended, so a failed start
 * leaves the port at 0.
 */
#include "HttpServer.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace browsertest {

HttpServer::HttpServer() {
    m_process.setProgram(QStringLiteral("python3"));
    // Port 0 lets the system pick a free one, and -u makes Python write the line naming it at
    // once.
    m_process.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                            m_dir.path()});
    m_process.start();
    if (!m_process.waitForStarted(10000)) return;
    static const QRegularExpression ready(QStringLiteral("port (\\d+)"));
    QByteArray out;
    testsupport::WaitFor([&] {
        // Output can arrive in pieces, so it is collected and searched as a whole.
        out += m_process.readAllStandardOutput();
        const auto m = ready.match(QString::fromLatin1(out));
        if (m.hasMatch()) m_port = static_cast<quint16>(m.captured(1).toUInt());
        return m_port != 0 || m_process.state() == QProcess::NotRunning;
    });
}

HttpServer::~HttpServer() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString HttpServer::url(const QString& path) const {
    // The path goes in last, so a "%20" in it is not taken for a placeholder.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void HttpServer::put(const QString& path, const QByteArray& content) const {
    const QString file = m_dir.path() + path;
    QDir().mkpath(QFileInfo(file).path());
    testsupport::WriteFile(file, content);
}

QStringList HttpServer::requests() {
    // Reading empties the pipe, so the log is kept and searched again from its start.
    m_log += m_process.readAllStandardError();
    QStringList paths;
    static const QRegularExpression request(QStringLiteral("\"(?:GET|POST|HEAD) ([^ ]+) HTTP"));
    auto it = request.globalMatch(QString::fromLatin1(m_log));
    while (it.hasNext()) paths << it.next().captured(1);
    return paths;
}

bool HttpServer::wasRequested(const QString& pathStart) {
    for (const QString& p : requests())
        if (p.startsWith(pathStart)) return true;
    return false;
}

}  // namespace browsertest
