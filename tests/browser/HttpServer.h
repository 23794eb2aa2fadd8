#pragma once

// A plain HTTP server (python3 -m http.server) on 127.0.0.1 serving a folder,
// with the list of paths it was asked for. Started by the constructor, ended
// by its process id in the destructor.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace browsertest {

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    bool ok() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString root() const { return m_dir.path(); }
    // The address of a path on this server ("/a.html" -> "http://127.0.0.1:port/a.html").
    QString url(const QString& path) const;
    void put(const QString& path, const QByteArray& content) const;
    // Every request path so far, in order ("/a.html", "/pic.png?x=1").
    QStringList requests();
    bool wasRequested(const QString& pathStart);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_log;
};

}  // namespace browsertest
