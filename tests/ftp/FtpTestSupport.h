/*
 * Records what an XTFtp signals so a test can check it afterwards, and prepares controls, data and
 * folders for tests on one shared server. A Recorder turns each signal it connects to into an
 * Event, appends it to a list in arrival order and then calls an optional hook; its queries scan
 * that list. The server slot starts empty, so a suite must fill it before it asks for a control, a
 * fresh folder or a path on disk.
 */
#pragma once

// What the FTP control tests share: a recorder of the control's events and a
// real FTP server for the whole program.

#include "Servers.h"
#include "TestSupport.h"
#include "XTFtp.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace ftptest {

inline const QString kUser = QStringLiteral("mailer");
inline const QString kPassword = QStringLiteral("s3cret-Pw!");

// Which fields carry data depends on the kind: size and bytes are set for Async alone, verb for
// HostResponse and Async, complete for Async and DirList. The rest keep neutral values.
struct Event {
    enum Kind { Error, FTPError, Login, HostResponse, Async, DirList } kind;
    int code = 0;
    QString verb;
    QString text;
    qint64 size = 0;
    qint64 bytes = 0;
    bool complete = false;
    bool onUiThread = true;
};

// Every event of one control, in order.
class Recorder {
public:
    explicit Recorder(XTFtp& ftp) {
        auto ui = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
        QObject::connect(&ftp, &XTFtp::Error, &m_context, [this, ui](int n, const QString& d, bool*) {
            push({Event::Error, n, {}, d, 0, 0, false, ui()});
        });
        QObject::connect(&ftp, &XTFtp::OnFTPError, &m_context, [this, ui](int c, const QString& t) {
            push({Event::FTPError, c, {}, t, 0, 0, false, ui()});
        });
        QObject::connect(&ftp, &XTFtp::OnLogin, &m_context, [this, ui](int c) { push({Event::Login, c, {}, {}, 0, 0, false, ui()}); });
        QObject::connect(&ftp, &XTFtp::OnHostResponse, &m_context, [this, ui](int c, const QString& v, const QString& r) {
            push({Event::HostResponse, c, v, r, 0, 0, false, ui()});
        });
        QObject::connect(&ftp, &XTFtp::OnAsyncEvent, &m_context, [this, ui](qint64 s, qint64 b, const QString& v, bool done) {
            push({Event::Async, 0, v, {}, s, b, done, ui()});
        });
        QObject::connect(&ftp, &XTFtp::OnDirList, &m_context, [this, ui](const QString& block, bool done, int c) {
            push({Event::DirList, c, {}, block, 0, 0, done, ui()});
        });
    }
    std::vector<Event> events;
    // Runs after the event is stored, with the pushed object rather than the list element, so a
    // hook may call clear() and still read its argument.
    std::function<void(const Event&)> onEvent;

    void clear() { events.clear(); }
    std::vector<Event> of(Event::Kind k) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == k) out.push_back(e);
        return out;
    }
    int completions() const {
        int n = 0;
        // A finished DirList also sets complete, so the kind is tested too.
        for (const Event& e : events) n += e.kind == Event::Async && e.complete;
        return n;
    }
    bool hasReply(const QString& verb, int code) const {
        for (const Event& e : events)
            if (e.kind == Event::HostResponse && e.verb == verb && e.code == code) return true;
        return false;
    }
    // Any text of any event holding `needle`.
    bool mentions(const QString& needle) const {
        for (const Event& e : events)
            if (e.text.contains(needle) || e.verb.contains(needle)) return true;
        return false;
    }

private:
    // Declared after the list and the hook, so it is destroyed first and no signal can reach them
    // once they are gone.
    QObject m_context;  // the connections end with the recorder
    void push(const Event& e) {
        if (qEnvironmentVariableIsSet("ORV_FTP_TRACE"))
            fprintf(stderr, "event %d code %d verb %s size %lld bytes %lld complete %d: %s\n", int(e.kind), e.code,
                    qPrintable(e.verb), static_cast<long long>(e.size), static_cast<long long>(e.bytes), int(e.complete),
                    qPrintable(e.text.left(200)));
        events.push_back(e);
        if (onEvent) onEvent(e);
    }
};

// One pyftpdlib server for a test suite (see XTFtpTest).
inline std::unique_ptr<testsupport::FtpServer>& ServerSlot() {
    static std::unique_ptr<testsupport::FtpServer> server;
    return server;
}
// Dereferences the slot unchecked; it must hold a server by now.
inline testsupport::FtpServer& Server() { return *ServerSlot(); }

// A control logged in to the shared server.
inline std::unique_ptr<XTFtp> Connected(const QString& initDir = QString()) {
    auto ftp = std::make_unique<XTFtp>();
    ftp->RemoteHost = QStringLiteral("127.0.0.1:%1").arg(Server().port());
    ftp->UserName = kUser;
    ftp->PassWord = kPassword;
    ftp->InitDir = initDir;
    ftp->TimeOut = 20;
    ftp->FileType = 1;
    ftp->AsyncMode = false;
    return ftp;
}

// The same seed gives the same bytes. Values cover 0 to 255, so NUL and line-break bytes can
// occur.
inline QByteArray RandomBytes(qsizetype n, quint32 seed) {
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < n; ++i) out[i] = static_cast<char>(gen.bounded(256));
    return out;
}

// A fresh folder on the server (below its root) for one test; its remote path.
inline QString FreshFolder(const QString& name) {
    // Clears what an earlier run left. The name has no leading slash and must not be empty, or the
    // server's root itself is removed; "up" returns "/up".
    QDir(Server().root() + QLatin1Char('/') + name).removeRecursively();
    QDir().mkpath(Server().root() + QLatin1Char('/') + name);
    return QLatin1Char('/') + name;
}

// The remote path must start with a slash, as FreshFolder's result does, because none is added.
inline QString OnDisk(const QString& remote) { return Server().root() + remote; }

}  // namespace ftptest
