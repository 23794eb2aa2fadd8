#pragma once

// Real servers on loopback for protocol tests, each started on a free high
// port with a temporary folder and stopped by its process id.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <vector>

namespace testsupport {

class DovecotServer {  // Dovecot POP3 on 127.0.0.1, temp root under /tmp
public:
    explicit DovecotServer(const std::vector<std::pair<QString, QString>>& users);  // user -> password
    ~DovecotServer();  // stops it by pid and removes the temp root
    bool ok() const;
    QString error() const;
    quint16 port() const;
    void deliver(const QString& user, const QByteArray& message);  // a file in the user's maildir new/
    QString mailRoot() const;
};

class SmtpServer {  // aiosmtpd with AUTH (PLAIN/LOGIN, no TLS), stores exact bytes + envelope
public:
    SmtpServer(const QString& user, const QString& password);
    ~SmtpServer();
    bool ok() const;
    QString error() const;
    quint16 port() const;
    struct Received {
        QByteArray mailFrom;
        QList<QByteArray> rcptTo;
        QByteArray data;
    };
    std::vector<Received> received() const;  // messages accepted so far, in order
};

class FtpServer {  // pyftpdlib, one user with full rights over a temp root, passive on loopback
public:
    FtpServer(const QString& user, const QString& password);
    ~FtpServer();
    bool ok() const;
    QString error() const;
    quint16 port() const;
    QString root() const;  // the user's home folder on disk
};

class XvfbDisplay {  // a private Xvfb for real-window tests and screenshots
public:
    XvfbDisplay();
    ~XvfbDisplay();
    bool ok() const;
    QString display() const;  // e.g. ":57"
    bool screenshot(const QString& pngPath) const;  // whole screen
};

}  // namespace testsupport
