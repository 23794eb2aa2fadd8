#pragma once

// One real FTP server shared by the tests of a suite, and folders on it.

#include "Servers.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace testsupport {

// The suite's server: set in SetUpTestSuite, reset in TearDownTestSuite.
inline std::unique_ptr<FtpServer>& FtpSuiteServerSlot() {
    static std::unique_ptr<FtpServer> server;
    return server;
}
inline FtpServer& FtpSuiteServer() { return *FtpSuiteServerSlot(); }

// A fresh folder below the server's root; its remote path.
inline QString FreshFtpFolder(const QString& name) {
    QDir(FtpSuiteServer().root() + QLatin1Char('/') + name).removeRecursively();
    QDir().mkpath(FtpSuiteServer().root() + QLatin1Char('/') + name);
    return QLatin1Char('/') + name;
}

// A file of `size` zero bytes on the server, made without sending it.
inline bool MakeFtpFile(const QString& remote, qint64 size) {
    QFile file(FtpSuiteServer().root() + remote);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Where a remote path lies on the server's disk.
inline QString FtpOnDisk(const QString& remote) { return FtpSuiteServer().root() + remote; }

}  // namespace testsupport
