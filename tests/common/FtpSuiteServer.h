#pragma once

// One real FTP server shared by the tests of a suite, and folders on it.

#include "Servers.h"

#include <QDir>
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

// Where a remote path lies on the server's disk.
inline QString FtpOnDisk(const QString& remote) { return FtpSuiteServer().root() + remote; }

}  // namespace testsupport
