#pragma once

// What the POP3 control tests share.

#include "AtomicFile.h"
#include "Runtime.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTcpServer>
#include <functional>

namespace pop3test {

// The bytes of the downloads still arriving in folder (their temporary files).
inline qint64 ArrivingBytes(const QString& folder) {
    qint64 n = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (AtomicFile::IsTemporaryName(f.fileName())) n += f.size();
    return n;
}

// A clock the test moves by hand; time-outs happen when the test says so.
class ManualClock {
public:
    ManualClock() {
        SetClockForTesting([this] {
            if (onRead) onRead(*this);
            return m_base.addSecs(m_offset);
        });
    }
    // Runs at every reading of the clock (for a jump at an exact point of a wait).
    std::function<void(ManualClock&)> onRead;
    ~ManualClock() { SetClockForTesting({}); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    // Moves the clock on; every wait that has started is then far past its time-out.
    void jump(qint64 seconds = 1000) { m_offset += seconds; }

private:
    QDateTime m_base = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));
    qint64 m_offset = 0;
};

// A loopback port on which nothing listens.
inline quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

}  // namespace pop3test
