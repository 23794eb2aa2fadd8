#include "cMessage.h"

#include "RuntimeError.h"
#include "Vantor.h"
#include "Vb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>

namespace {

const QString kConnected = QStringLiteral("Connected");
const QString kDisconnected = QStringLiteral("Disconnected");
// Bytes per K of the control's size in K.
constexpr qint64 kBytesPerK = 1009;

// The length of an existing file, -1 when there is none.
qint64 fileLength(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : -1;
}

// A header block's key in the session's index: a digest of the block as
// blocks compare, so the index keeps no message texts.
QByteArray blockKey(const QString& block) {
    return QCryptographicHash::hash(headerBlockForComparison(block).toUtf8(), QCryptographicHash::Sha1);
}

// A message number as the control takes it; raises 6 when it does not fit.
qint16 controlNumber(std::int32_t number) { return Vb::CInt(number); }

}  // namespace

QString storedHeaderBlock(QString text) {
    if (text.size() >= 4 && text.at(0) == QChar(8) && text.at(1) == QChar(0)) text.remove(0, 4);
    const qsizetype size = text.lastIndexOf(QLatin1String("\r\nSize: "));
    if (size >= 0) text.truncate(size);
    return text;
}

QString headerBlockForComparison(const QString& block) {
    static const char* const kAddedAfterRetrieval[] = {"status:", "x-status:", "x-uid:", "x-keywords:"};
    const QStringList lines = block.split(QStringLiteral("\r\n"));
    QStringList kept;
    kept.reserve(lines.size());
    bool skipping = false;
    for (const QString& line : lines) {
        // A folded line belongs to the field above it.
        if (skipping && !line.isEmpty() && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t')))
            continue;
        skipping = false;
        for (const char* name : kAddedAfterRetrieval)
            if (line.startsWith(QLatin1String(name), Qt::CaseInsensitive)) skipping = true;
        if (!skipping) kept << line;
    }
    // Trailing empty lines differ between a TOP reply and a stored block.
    while (!kept.isEmpty() && kept.last().isEmpty()) kept.removeLast();
    return kept.join(QStringLiteral("\r\n"));
}

bool sameHeaderBlock(const QString& a, const QString& b) {
    return headerBlockForComparison(a) == headerBlockForComparison(b);
}

cMessage::cMessage(QObject* parent) : QObject(parent) {}

cMessage::~cMessage() {
    if (m_timerConnection) QObject::disconnect(m_timerConnection);
}

Vantor& cMessage::control() const {
    if (!oControl) throw ObjectNotSetError();
    return *oControl;
}

QTimer* cMessage::Timer() const { return m_timer.data(); }

void cMessage::SetTimer(QTimer* timer) {
    if (m_timerConnection) QObject::disconnect(m_timerConnection);
    m_timer = timer;
    if (timer) m_timerConnection = connect(timer, &QTimer::timeout, this, &cMessage::Timer_Timer);
}

bool cMessage::ConnectStatus() { return control().StatusText() == kConnected; }

bool cMessage::FetchHeader(std::int32_t pMsgNumber) {
    bool result = false;
    try {
        qint16 number = controlNumber(pMsgNumber);
        control().SetCurrentMsg(number);
        result = control().Error() == 0;
    } catch (...) {
        return false;
    }
    PassOver([this] { GetSize(); });
    return result;
}

bool cMessage::FetchContent(std::int32_t pMsgNumber) {
    bool result = false;
    m_fetchWriteFailure = 0;
    try {
        const QString target = MessageFileName;
        // A failed download must never leave the old content behind.
        if (fileLength(target) >= 0 && !QFile::remove(target))
            throw RuntimeError(Err::PermissionDenied, QStringLiteral("Permission denied"));
        qint16 number = controlNumber(pMsgNumber);
        Vantor& c = control();
        c.SetCurrentMsg(number);
        m_expectedSize = qint64(c.MsgSizeInK()) * kBytesPerK;

        {
            // The timer runs only while the control writes the file.
            if (m_timer) m_timer->start();
            const auto timerOff = qScopeGuard([this] {
                if (m_timer) m_timer->stop();
            });
            QString path = target;
            control().WriteCurrentMsgToFile(path);
            m_fetchWriteFailure = control().WriteFailure();
        }

        const qint64 length = fileLength(target);
        if (length < 0) return false;
        // The control reports a file it could not write whole as an error and
        // says so in its contents text; either way the message is not stored,
        // and only a whole message is reported as 100 %.
        result = control().Error() == 0 &&
                 control().MsgContents() == QStringLiteral("Contents written to file: ") + target;
        if (!result) return false;
        Q_EMIT Progress(100, length, length);
    } catch (...) {
        return false;
    }
    PassOver([this] {
        const qint64 length = fileLength(MessageFileName);
        if (length >= 0) m_expectedSize = length;
    });
    return result;
}

bool cMessage::Connect() {
    // Numbers of an earlier session mean nothing in the next one.
    IndexReset();
    try {
        Vantor& c = control();
        // A session still open is ended first, so that the log-in with new
        // settings is not refused as "Already connected". A call that waits
        // is left alone (the control refuses the log-in as busy).
        if (!c.isWaiting() && c.Status() == 1) PassOver([&c] { c.Disconnect(); });
        c.Connect();
        m_connected = c.Error() == 0;
        return m_connected;
    } catch (...) {
        return false;
    }
}

bool cMessage::Disconnect() {
    bool connected = false;
    try {
        connected = ConnectStatus();
    } catch (...) {
        return false;
    }
    if (!connected) return false;
    IndexReset();
    PassOver([this] { control().Disconnect(); });
    PassOver([this] { m_connected = control().StatusText() != kDisconnected; });
    return !m_connected;
}

bool cMessage::QuitAccepted() { return control().QuitAccepted(); }

QString cMessage::MailboxNotice() { return control().MailboxNotice(); }

qint64 cMessage::GetSize() {
    m_expectedSize = qint64(control().MsgSizeInK()) * kBytesPerK;
    return m_expectedSize;
}

QString cMessage::GetDate(bool) {
    try {
        return control().MsgDate();
    } catch (...) {
        return QString();
    }
}

QString cMessage::GetSubject() { return control().MsgSubject(); }
QString cMessage::GetFrom() { return control().MsgFrom(); }
QString cMessage::GetTo() { return control().MsgReplyTo(); }
QString cMessage::GetHeader() { return control().MsgHeaders(); }

QString cMessage::Password() const { return m_password; }

void cMessage::SetPassword(const QString& value) {
    m_password = value;
    control().setPOPPassword(value);
}

QString cMessage::UserName() { return control().POPUsername(); }
void cMessage::SetUserName(const QString& value) { control().setPOPUsername(value); }
QString cMessage::ServerAddress() { return control().POPHostname(); }
void cMessage::SetServerAddress(const QString& value) { control().setPOPHostname(value); }

std::int32_t cMessage::MessagesCount() { return control().MsgCount(); }

void cMessage::SetTimeOut(const QVariant& value) { control().PutProperty(QStringLiteral("POPTimeout"), value); }

bool cMessage::DeleteFromServer(std::int32_t pMsgNumber) {
    try {
        // Number 0 would leave the control's current message selected.
        if (pMsgNumber < 1 || m_deleted.contains(pMsgNumber)) return false;
        qint16 number = controlNumber(pMsgNumber);
        Vantor& c = control();
        c.SetCurrentMsg(number);
        if (c.Error() != 0) return false;
        m_indexed.insert(pMsgNumber);
        c.DeleteCurrentMsg();
        if (c.Error() != 0) return false;
        m_deleted.insert(pMsgNumber);
        return true;
    } catch (...) {
        return false;
    }
}

cMessage::DeleteResult cMessage::DeleteIfSame(std::int32_t pMsgNumber, const QString& pStoredHeader) {
    try {
        if (pMsgNumber < 1) return DeleteResult::Failed;
        if (m_deleted.contains(pMsgNumber) || pMsgNumber > MessagesCount()) return DeleteResult::NotSame;
        const QByteArray wanted = blockKey(storedHeaderBlock(pStoredHeader));
        // A number read before in this session is not read again unless the
        // index says it holds the message (it is selected again for DELE).
        if (m_indexed.contains(pMsgNumber) && m_index.value(wanted) != pMsgNumber) return DeleteResult::NotSame;
        qint16 number = controlNumber(pMsgNumber);
        Vantor& c = control();
        c.SetCurrentMsg(number);
        m_indexed.insert(pMsgNumber);
        // A message the server refuses to show while the session goes on
        // (removed by another client) is not the one looked for.
        if (c.Error() != 0) return c.Status() == 1 ? DeleteResult::NotSame : DeleteResult::Failed;
        const QByteArray key = blockKey(c.MsgHeaders());
        m_index.insert(key, pMsgNumber);
        if (key != wanted) return DeleteResult::NotSame;
        c.DeleteCurrentMsg();
        if (c.Error() != 0) return DeleteResult::Failed;
        m_deleted.insert(pMsgNumber);
        return DeleteResult::Deleted;
    } catch (...) {
        return DeleteResult::Failed;
    }
}

QVariant cMessage::ErrorNo() { return QVariant::fromValue<qint16>(control().Error()); }

QString cMessage::ErrorText() { return control().ErrorText(); }

QString cMessage::GetUniqueID() { return control().MsgUniqueID(); }

bool cMessage::IsSameMessage(std::int32_t pMsgNumber, const QString& pStoredHeader) {
    if (!FetchHeader(pMsgNumber)) return false;
    try {
        return sameHeaderBlock(storedHeaderBlock(pStoredHeader), GetHeader());
    } catch (...) {
        return false;
    }
}

void cMessage::IndexReset() {
    m_index.clear();
    m_indexed.clear();
    m_deleted.clear();
}

std::int32_t cMessage::LocateMessage(std::int32_t pMsgNumber, const QString& pStoredHeader,
                                     const std::function<bool()>& pCancelled) {
    const QByteArray wanted = blockKey(storedHeaderBlock(pStoredHeader));
    const auto known = m_index.constFind(wanted);
    // A message this session deleted is no longer there to be found.
    if (known != m_index.constEnd()) return m_deleted.contains(known.value()) ? 0 : known.value();
    std::int32_t count = 0;
    try {
        count = MessagesCount();
    } catch (...) {
        return 0;
    }
    const std::int32_t start = std::min(pMsgNumber, count);
    // 1: found; 0: not this one; -1: stop looking.
    const auto test = [&](std::int32_t n) {
        if (m_indexed.contains(n)) return 0;
        m_indexed.insert(n);
        const bool selected = FetchHeader(n);
        if (pCancelled && pCancelled()) return -1;
        if (!selected) {
            bool alive = false;
            PassOver([&] { alive = ConnectStatus(); });
            return alive ? 0 : -1;
        }
        QByteArray key;
        PassOver([&] { key = blockKey(GetHeader()); });
        if (key.isEmpty()) return 0;
        m_index.insert(key, n);
        return key == wanted ? 1 : 0;
    };
    for (std::int32_t n = start; n >= 1; --n) {
        const int r = test(n);
        if (r < 0) return 0;
        if (r > 0) return n;
    }
    for (std::int32_t n = std::max(start, 0) + 1; n <= count; ++n) {
        const int r = test(n);
        if (r < 0) return 0;
        if (r > 0) return n;
    }
    return 0;
}

void cMessage::Timer_Timer() {
    // A tick that cannot compute its report ends without one; the next tries again.
    try {
        // The message arrives under a temporary name until it is whole.
        const qint64 bytes = control().BytesWritten();
        if (bytes < 0 || m_expectedSize <= 0) return;
        // The size estimate can fall short of the real size; 100 % is
        // reported only once the whole message is written.
        const qint64 percent = std::min<qint64>(bytes * 100 / m_expectedSize, 99);
        Q_EMIT Progress(static_cast<int>(percent), bytes, m_expectedSize);
    } catch (...) {
    }
}
