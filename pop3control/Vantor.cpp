#include "Vantor.h"

#include "HostPort.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "Secrets.h"
#include "TextUtils.h"
#include "Vb.h"
#include "VantorPropertyBag.h"
#include "VantorSocket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

const QString kTimeoutText = QStringLiteral("Program determining timeout error");
const QString kAbortText = QStringLiteral("Call ended by Disconnect");
const QString kUnableToRetrieve = QStringLiteral("Unable to retrieve");
const QString kNotFound = QStringLiteral("<not found>");
const QString kCrLf = QStringLiteral("\r\n");

// How often a wait looks at the clock when the socket is silent.
constexpr int kWakeMs = 100;
// How long the first wait for a reply looks at the connection before it
// sleeps. A server near by answers within some tens of microseconds, and a
// thread put to sleep takes longer than that to be woken again (on a virtual
// machine often twice the answer's own time); the look costs a slow server's
// session no more than this once per command.
constexpr int kReplyLookMicros = 200;
// A reply found by that look is taken without a turn of the host's messages
// while their last turn was this recent.
constexpr qint64 kTurnMs = 5;

// Bounds on what a server sends. RFC 1939 allows 512 octets for a status
// line; real header lines run to a few hundred kilobytes.
constexpr qsizetype kStatusLineMax = 64 * 1024;
constexpr qsizetype kLineMax = 4 * 1024 * 1024;
constexpr qsizetype kReplyMax = 16 * 1024 * 1024;
// Bytes of one long line that count as progress for the idle time-out.
constexpr qint64 kProgressBytes = 64 * 1024;
// How long the QUIT that ends a session waits for the server's answer and
// close once something has failed, and for the close after a QUIT answered.
constexpr qint64 kQuitWaitMs = 500;
// Numbers the fields of a reply may hold.
constexpr qint64 kMaxCount = 2147483647;
constexpr qint64 kMaxMessageSize = 2147483647;
constexpr qint64 kMaxMailboxSize = 999999999999999999;
// A unique id longer than this is not one (RFC 1939 allows 70 characters).
constexpr qsizetype kMaxUniqueId = 512;

const QString kClosedText = QStringLiteral("The server closed the connection");

QString tooLongText(qsizetype limit) {
    return QStringLiteral("The server sent a line longer than %1 bytes; connection closed").arg(limit);
}

QString latin1(const QByteArray& b) { return QString::fromLatin1(b); }
QByteArray bytes(const QString& s) { return s.toLatin1(); }
QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }



// A text is greater than a blank when it compares above the one-character text " ".
bool greaterThanBlank(const QString& s) {
    if (s.isEmpty()) return false;
    const ushort first = s.at(0).unicode();
    if (first != ' ') return first > ' ';
    return s.size() > 1;
}
bool greaterThanBlank(const QByteArray& s) {
    if (s.isEmpty()) return false;
    const uchar first = static_cast<uchar>(s.at(0));
    if (first != ' ') return first > ' ';
    return s.size() > 1;
}

// Upper case one character at a time, so positions stay where they were.
QString upperSameLength(const QString& s) {
    QString out = s;
    for (QChar& c : out) c = c.toUpper();
    return out;
}

// A header value held one character per byte: its bytes read as UTF-8 when
// they are valid UTF-8 (mail programs write raw UTF-8 in headers).
QString textOfHeaderBytes(const QString& value) {
    bool high = false;
    for (const QChar c : value) {
        if (c.unicode() > 0xFF) return value;
        if (c.unicode() >= 0x80) high = true;
    }
    if (!high) return value;
    const QByteArray bytes = value.toLatin1();
    return QUtf8StringView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : value;
}

bool holdsForbidden(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

// A number the server sent: digits only (no sign, blank or letter), at most
// `max`. False when it is none.
bool readNumber(const QByteArray& text, qint64 max, qint64* out) {
    if (text.isEmpty() || text.size() > 18) return false;  // 18 digits always fit
    qint64 v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    *out = v;
    return true;
}

// The fields of a positive reply after "+OK ", without its line end, split
// at single blanks. RFC 1939 puts free text after the numbers it defines.
QList<QByteArray> replyFields(const QByteArray& reply) {
    QByteArray line = reply.endsWith("\r\n") ? reply.chopped(2) : reply;
    if (!line.startsWith("+OK ")) return {};
    return line.mid(4).split(' ');
}

// A reply as people read it (UTF-8 where it is UTF-8).
QString replyText(const QByteArray& reply) { return TextUtils::ServerText(reply); }

// A reply quoted in an error text: without its line end, at most 200 characters.
QString quoted(const QByteArray& reply) {
    QString line = replyText(reply.endsWith("\r\n") ? reply.chopped(2) : reply);
    if (line.size() > 200) line = line.left(200) + QStringLiteral("...");
    return line;
}

QString numberFault(const QString& what, const QByteArray& reply) {
    return what + QStringLiteral(" in the server's reply: ") + quoted(reply);
}

// The lines of a multi-line reply that begin with "." lose that dot: the
// server added it (RFC 1939). The status line is left alone.
QByteArray unstuff(const QByteArray& reply) {
    qsizetype from = reply.indexOf("\r\n");
    if (from < 0 || reply.indexOf("\r\n.", from) < 0) return reply;
    QByteArray out;
    out.reserve(reply.size());
    qsizetype copied = 0;
    for (qsizetype p = reply.indexOf("\r\n.", from); p >= 0; p = reply.indexOf("\r\n.", p + 2)) {
        out.append(reply.constData() + copied, p + 2 - copied);
        copied = p + 3;  // skip the dot
    }
    out.append(reply.constData() + copied, reply.size() - copied);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The late rest of a reply whose wait timed out. Its bytes are consumed here,
// so they neither start the next reply nor reach a file.
class Vantor::StaleReply {
public:
    explicit StaleReply(bool multiLine) : m_multi(multiLine) {}
    // A multi-line reply whose status line has been seen, with the last bytes
    // seen (for a terminator split over arrivals).
    static std::unique_ptr<StaleReply> inData(const QByteArray& tail) {
        auto r = std::make_unique<StaleReply>(true);
        r->m_firstLineDone = true;
        r->m_tail = tail;
        return r;
    }
    bool done() const { return m_done; }
    // Consumes bytes of this reply; returns the bytes after its end.
    QByteArray feed(const QByteArray& in) {
        qsizetype i = 0;
        if (!m_firstLineDone) {
            qsizetype end = -1;
            if (m_lastCR && !in.isEmpty() && in.at(0) == '\n') end = 1;
            else if (const qsizetype p = in.indexOf("\r\n"); p >= 0) end = p + 2;
            const qsizetype upto = end < 0 ? in.size() : end;
            if (m_start.size() < 4) m_start += in.left(qMin<qsizetype>(upto, 4 - m_start.size()));
            if (end < 0) {
                if (!in.isEmpty()) m_lastCR = in.endsWith('\r');
                return {};
            }
            m_firstLineDone = true;
            if (!m_multi || m_start.startsWith("-ERR")) {
                m_done = true;
                return in.mid(end);
            }
            m_tail = "\r\n";
            i = end;
        }
        const QByteArray w = m_tail + in.mid(i);
        const qsizetype p = w.indexOf("\r\n.\r\n");
        if (p >= 0) {
            m_done = true;
            return w.mid(p + 5);
        }
        m_tail = w.right(4);
        return {};
    }

private:
    bool m_multi;
    bool m_firstLineDone = false;
    bool m_lastCR = false;
    bool m_done = false;
    QByteArray m_start;
    QByteArray m_tail;
};

// ---------------------------------------------------------------------------
// One running method: refuses a second one while it runs, and is safe when the
// control is destroyed during its wait.
class Vantor::CallGuard {
public:
    explicit CallGuard(Vantor* v) : m_v(v), m_life(v->m_life) {
        if (v->m_callDepth > 0)
            throw RuntimeError(kVantorErrBusy, QStringLiteral("The control is waiting on the server for another call"));
        ++v->m_callDepth;
        v->m_abort = false;
    }
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    Vantor* m_v;
    std::weak_ptr<int> m_life;
};

// ---------------------------------------------------------------------------
// The dispatch interface.

namespace {
[[noreturn]] void notSupported() {
    throw RuntimeError(Err::NotSupported, QStringLiteral("Object doesn't support this property or method"));
}
[[noreturn]] void wrongArguments() {
    throw RuntimeError(Err::WrongNumberOfArguments, QStringLiteral("Wrong number of arguments or invalid property assignment"));
}
QVariant shortValue(qint16 v) { return QVariant::fromValue<qint16>(v); }
QString textOf(const QVariant& v) { return Vb::CStrNullEmpty(v); }

// A written value as the property's type; raises when it does not convert.
template <typename T>
T fromVariant(const QVariant& v);
template <>
QString fromVariant<QString>(const QVariant& v) { return textOf(v); }
template <>
qint16 fromVariant<qint16>(const QVariant& v) { return Vb::CInt(v); }
template <>
bool fromVariant<bool>(const QVariant& v) { return Vb::CBool(v); }

// A property's value as GetStringValueOfProperty gives it.
QString textOfValue(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return boolText(v.toBool());
    return v.toString();
}
}  // namespace

#define VANTOR_ROW_RO(type, name, id, byText, description)                                                 \
    Member{id, #name, MemberKind::Property, true, false, description, byText, 0,                           \
           [](Vantor& v) { return QVariant::fromValue<type>(v.name()); }, nullptr, nullptr},
#define VANTOR_ROW_RW(type, name, id, byText, description)                                                 \
    Member{id, #name, MemberKind::Property, true, true, description, byText, 0,                            \
           [](Vantor& v) { return QVariant::fromValue<type>(v.name()); },                                  \
           [](Vantor& v, const QVariant& x) { v.set##name(fromVariant<type>(x)); }, nullptr},

const std::vector<Vantor::Member>& Vantor::Members() {
    using K = MemberKind;
    auto method = [](qint32 id, const char* name, K kind, const char* description, int argc,
                     QVariant (*call)(Vantor&, QVariantList&)) {
        return Member{id, name, kind, false, false, description, false, argc, nullptr, nullptr, call};
    };
    static const std::vector<Member> members = {
        VANTOR_PROPERTIES(VANTOR_ROW_RO, VANTOR_ROW_RW)
        method(0x6003001d, "Connect", K::Method, "Establishes a connection to a POP3 server.", 0,
               [](Vantor& v, QVariantList&) { v.Connect(); return QVariant(); }),
        method(0x6003001e, "Disconnect", K::Method, "Disconnects from a POP3 server previously Connected to.", 0,
               [](Vantor& v, QVariantList&) { v.Disconnect(); return QVariant(); }),
        method(0x6003001f, "ResetDeletedMsgs", K::Method,
               "This resets any messages currently marked for deletion in the current POP3 session.", 0,
               [](Vantor& v, QVariantList&) { v.ResetDeletedMsgs(); return QVariant(); }),
        method(0x60030020, "DeleteCurrentMsg", K::Method, "Marks the currently selected message to be deleted.", 0,
               [](Vantor& v, QVariantList&) { v.DeleteCurrentMsg(); return QVariant(); }),
        method(0x60030021, "GetOtherHeader", K::Function,
               "Returns other header information that there are not currently properties for.", 1,
               [](Vantor& v, QVariantList& args) {
                   QString name = textOf(args[0]);
                   const QString r = v.GetOtherHeader(name);
                   args[0] = name;
                   return QVariant(r);
               }),
        method(0x60030022, "GetStringValueOfProperty", K::Function,
               "Returns the value of a property as a plain text instead of a variant.", 1,
               [](Vantor& v, QVariantList& args) {
                   QString name = textOf(args[0]);
                   return QVariant(v.GetStringValueOfProperty(name));
               }),
        method(0x60030023, "SetCurrentMsg", K::Method, "Sets/Returns the number of the current message selected.", 1,
               [](Vantor& v, QVariantList& args) {
                   qint16 n = Vb::CInt(args[0]);
                   v.SetCurrentMsg(n);
                   args[0] = shortValue(n);
                   return QVariant();
               }),
        method(0x60030024, "RetrieveCurrentMsg", K::Method, "Retrieves the body of the currently selected message.", 0,
               [](Vantor& v, QVariantList&) { v.RetrieveCurrentMsg(); return QVariant(); }),
        method(0x60030025, "WriteCurrentMsgToFile", K::Method,
               "This writes the entire contents of the message to the passed filename", 1,
               [](Vantor& v, QVariantList& args) {
                   QString path = textOf(args[0]);
                   v.WriteCurrentMsgToFile(path);
                   return QVariant();
               }),
    };
    return members;
}

#undef VANTOR_ROW_RO
#undef VANTOR_ROW_RW

const Vantor::Member* Vantor::FindMember(qint32 dispId) {
    for (const Member& m : Members())
        if (m.dispId == dispId) return &m;
    return nullptr;
}

const Vantor::Member* Vantor::FindMember(const QString& name) {
    for (const Member& m : Members())
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

QVariant Vantor::Invoke(qint32 dispId, InvokeKind kind, QVariantList& args) {
    const Member* m = FindMember(dispId);
    if (!m) notSupported();
    if (m->kind == MemberKind::Property) {
        if (kind == InvokeKind::Put) {
            if (!m->put) notSupported();
            if (args.size() != 1) wrongArguments();
            m->put(*this, args.at(0));
            return {};
        }
        if (!args.isEmpty()) wrongArguments();
        return m->get(*this);
    }
    if (kind == InvokeKind::Put) notSupported();
    if (args.size() != m->argc) wrongArguments();
    return m->call(*this, args);
}

QVariant Vantor::GetProperty(const QString& name) {
    const Member* m = FindMember(name);
    if (!m || m->kind != MemberKind::Property) notSupported();
    QVariantList none;
    return Invoke(m->dispId, InvokeKind::Get, none);
}

void Vantor::PutProperty(const QString& name, const QVariant& vnewValue) {
    const Member* m = FindMember(name);
    if (!m || m->kind != MemberKind::Property) notSupported();
    QVariantList args{vnewValue};
    Invoke(m->dispId, InvokeKind::Put, args);
}

// ---------------------------------------------------------------------------
// Creation, persistence, termination.

Vantor::Vantor(QWidget* parent) : QWidget(parent), m_life(std::make_shared<int>(0)) {
    m_socket = new VantorSocket(this);
    connect(m_socket, &VantorSocket::activity, this, [this] { ++m_activity; });
    connect(m_socket, &VantorSocket::dataArrival, this, [this](qint64 n) {
        try { wsk1_DataArrival(n); } catch (...) {}
    });
    connect(m_socket, &VantorSocket::peerClosed, this, [this] {
        try { wsk1_Close(); } catch (...) {}
    });
    connect(m_socket, &VantorSocket::socketError, this, [this](int number, const QString& description) {
        try { wsk1_Error(number, description); } catch (...) {}
    });

    // The control's face.
    m_label2 = new QLabel(QStringLiteral("Vantor"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    QFont f = m_label2->font();
    f.setBold(true);
    m_label2->setFont(f);
    m_label1 = new QLabel(QStringLiteral("POP3 client control"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_label2);
    layout->addWidget(m_label1);

    InitProperties();
}

Vantor::~Vantor() {
    subWriteDebug(QStringLiteral("start usercontrol_terminate"));
    if (m_status != 0) {
        subWriteDebug(QStringLiteral("intpropertystatus <> 0, is =") + QString::number(m_status));
        // A destructor must not wait: send QUIT and close at once.
        subWriteDebug(QStringLiteral("start disconnect"));
        m_error = 0;
        m_abort = true;
        quitWithoutWaiting();
        subResetValuesOnDisconnect();
        subWriteDebug(QStringLiteral("end disconnect"));
    }
    subWriteDebug(QStringLiteral("end usercontrol_terminate"));
    discardTarget();
    m_socket->disconnect(this);
}

void Vantor::InitProperties() {
    m_popHostname.clear();
    m_popPort = 110;
    m_popUsername.clear();
    m_popPassword.clear();
    m_popTimeout = 10;
}

namespace {
qint16 readShort(const QVariant& v) { return v.isValid() ? Vb::CInt(v) : qint16(0); }
}

void Vantor::ReadProperties(VantorPropertyBag& bag) {
    m_popHostname = textOf(bag.ReadProperty(QStringLiteral("POPHostname")));
    m_popPort = readShort(bag.ReadProperty(QStringLiteral("POPPort")));
    m_popUsername = textOf(bag.ReadProperty(QStringLiteral("POPUsername")));
    m_popPassword = UnprotectSecret(textOf(bag.ReadProperty(QStringLiteral("POPPassword"))));
    m_popTimeout = readShort(bag.ReadProperty(QStringLiteral("POPTimeout")));
}

void Vantor::WriteProperties(VantorPropertyBag& bag) const {
    bag.WriteProperty(QStringLiteral("POPHostname"), m_popHostname);
    bag.WriteProperty(QStringLiteral("POPPort"), shortValue(m_popPort));
    bag.WriteProperty(QStringLiteral("POPUsername"), m_popUsername);
    bag.WriteProperty(QStringLiteral("POPPassword"), ProtectSecret(m_popPassword));
    bag.WriteProperty(QStringLiteral("POPTimeout"), shortValue(m_popTimeout));
}

QString Vantor::Version() const { return QStringLiteral("3.0.1"); }

void Vantor::setVersion(const QString&) {
    MsgBox(QStringLiteral("Property is Read-only"), MsgBoxStyle::OkOnly, QString());
}

// ---------------------------------------------------------------------------
// Derived values.

QString Vantor::StatusText() const {
    if (m_status == 0) return QStringLiteral("Disconnected");
    if (m_status == 1) return QStringLiteral("Connected");
    return QString();
}

QString Vantor::ErrorText() const {
    const QString& r = m_strLastResponse;
    switch (m_error) {
        case 0: return QString();
        case 11: return QStringLiteral("Connection was accepted but no data received before timeout. Connection closed");
        case 12: return QStringLiteral("Timeout waiting on connect request");
        case 13: return QStringLiteral("Already connected");
        case 14: return QStringLiteral("Error received from USER command: ") + r;
        case 15: return QStringLiteral("Error received from PASS command: ") + r;
        case 16: return QStringLiteral("Hostname cannot be blank");
        case 17: return QStringLiteral("Username cannot be blank");
        case 18: return QStringLiteral("Error received from STAT command: ") + r;
        case 19: return QStringLiteral("Cannot set message number when disconnected");
        case 20: return QStringLiteral("Cannot set message number less than or equal to 0 or greater than the message count");
        case 21: return QStringLiteral("Error using the UIDL command: ") + r;
        case 22: return QStringLiteral("Error using the TOP command: ") + r;
        case 23: return QStringLiteral("Cannot retrieve message when disconnected");
        case 24: return QStringLiteral("Cannot retrieve message number 0, use the SetCurrentMsg method");
        case 25: return QStringLiteral("Error retrieving the message: ") + r;
        case 26: return QStringLiteral("Error using the DELE (delete) command: ") + r;
        case 27: return QStringLiteral("Cannot delete message when disconnected");
        case 28: return QStringLiteral("Error using the RSET (reset) command: ") + r;
        case 29: return QStringLiteral("Cannot reset deleted messages when disconnected");
        case 30: return QStringLiteral("Error using the LIST command: ") + r;
        case 31: return QStringLiteral("File error: ") + r;
        case 32: return QStringLiteral("Error in the server's greeting: ") + r;
        default: return m_strSocketErrorText;
    }
}

QString Vantor::MsgUniqueID() const {
    if (m_msgUniqueID == kUnableToRetrieve)
        return m_popUsername + QLatin1Char(':') + m_popHostname + QLatin1Char(':') + QString::number(m_msgNumber);
    return m_msgUniqueID;
}

QString Vantor::MsgSubject() { return funGetHeader(QStringLiteral("subject:")); }
QString Vantor::MsgFrom() { return funGetHeader(QStringLiteral("from:")); }
QString Vantor::MsgReturnPath() { return funGetHeader(QStringLiteral("return-path:")); }
QString Vantor::MsgReplyTo() { return funGetHeader(QStringLiteral("reply-to:")); }
QString Vantor::MsgDate() { return funGetHeader(QStringLiteral("date:")); }

// ---------------------------------------------------------------------------
// Waiting.

qint64 Vantor::clockMs() const { return NowMSecsSinceEpoch(); }

// POPTimeout in milliseconds. A time-out of 0 waits up to a second, as a
// clock of whole seconds did; a negative one not at all.
qint64 Vantor::timeoutMs() const {
    if (m_popTimeout == 0) return 1000;
    return qMax<qint64>(m_popTimeout, 0) * 1000;
}

bool Vantor::idleTimedOut() const { return m_abort || clockMs() - m_dtmLastActivity > timeoutMs(); }

bool Vantor::timedOutSince(qint64 startMs) const { return waitedSince(startMs, timeoutMs()); }

bool Vantor::waitedSince(qint64 startMs, qint64 limitMs) const { return m_abort || clockMs() - startMs > limitMs; }

// The connection ended under a waiting reader: the server closed it, the
// socket failed, or a bound was passed and the control dropped it.
bool Vantor::connectionEnded() const {
    if (!m_fault.isEmpty()) return true;
    const int st = m_socket->state();
    return st == VantorSocket::Closed || st == VantorSocket::Closing || st == VantorSocket::Error;
}

QString Vantor::connectionEndedText() const {
    if (!m_fault.isEmpty()) return m_fault;
    if (m_socket->state() == VantorSocket::Error && !m_strSocketErrorText.isEmpty())
        return QStringLiteral("The connection failed: ") + m_strSocketErrorText;
    return kClosedText;
}

// The idle clock restarts on progress: a line end, or another stretch of a
// long line. Bytes that trickle without ending a line do not hold it.
void Vantor::noteProgress(const QByteArray& raw) {
    m_bytesSinceProgress += raw.size();
    if (raw.contains('\n') || m_bytesSinceProgress >= kProgressBytes) {
        m_bytesSinceProgress = 0;
        m_dtmLastActivity = clockMs();
    }
}

// Appends a text-mode arrival to strDataBuffer unless it would pass a bound:
// the first line of the buffer (a status line) holds at most kStatusLineMax,
// a later line kLineMax, the whole kReplyMax.
bool Vantor::appendBounded(const QByteArray& reading) {
    if (!m_fault.isEmpty()) return false;
    const qsizetype before = m_strDataBuffer.size();
    m_strDataBuffer += reading;
    const char* d = m_strDataBuffer.constData();
    for (qsizetype i = m_strDataBuffer.size() - 1; i >= before; --i) {
        if (d[i] == '\n') {
            m_lineStart = i + 1;
            break;
        }
    }
    const qsizetype limit = m_lineStart == 0 ? kStatusLineMax : kLineMax;
    if (m_strDataBuffer.size() - m_lineStart <= limit && m_strDataBuffer.size() <= kReplyMax) return true;
    failConnection(m_strDataBuffer.size() > kReplyMax
                       ? QStringLiteral("The server's reply is larger than %1 bytes; connection closed").arg(kReplyMax)
                       : tooLongText(limit));
    return false;
}

// A server past a bound is not read any further: the exchange fails with
// `text` and the connection is dropped without QUIT (its answer could not be
// told from the rest of the flood).
void Vantor::failConnection(const QString& text) {
    subWriteDebug(QStringLiteral("bound passed: ") + text);
    m_fault = text;
    m_loggedIn = false;
    m_blnStreaming = false;
    m_strDataBuffer.clear();
    m_lineStart = 0;
    m_firstLineBytes.clear();
    m_socket->close();
}

namespace {
// After the host's code ran in a wait: a control it destroyed ends the wait.
void endIfDestroyed(const std::weak_ptr<int>& life) {
    if (life.expired())
        throw RuntimeError(kVantorErrDestroyed, QStringLiteral("The control was destroyed while it waited"));
}
}  // namespace

void Vantor::pumpOnce() {
    const std::weak_ptr<int> life = m_life;
    pump();
    endIfDestroyed(life);
}

// The nested loop of the waits and its wake timer, made once per control
// rather than once per cycle. The wait holds its own reference, so a control
// destroyed while it waits leaves the loop alive until it returns.
struct Vantor::Waiter {
    QEventLoop loop;
    QTimer wake;
    Waiter() { wake.setSingleShot(true); }
};

// One turn of the nested loop: it sleeps until something is delivered (a
// socket event, a posted event, a click, a tick of the host's timers or the
// wake timer), runs what is due, and returns. Returning after the turn wakes
// the wait without quitting a running loop, which would cost the event loop
// a wake-up and a second turn on every reply. The wake timer runs through the
// whole call (it is stopped when the call ends), so the clock is looked at
// at least every kWakeMs however busy or silent the socket is.
void Vantor::blockUntilActivity() {
    const std::weak_ptr<int> life = m_life;
    if (!m_waiter) m_waiter = std::make_shared<Waiter>();
    const std::shared_ptr<Waiter> waiter = m_waiter;
    if (!waiter->wake.isActive()) waiter->wake.start(kWakeMs);
    waiter->loop.processEvents(QEventLoop::WaitForMoreEvents);
    endIfDestroyed(life);
    m_lastTurn.start();
}

// The wake timer of the waits stops when the last call ends.
Vantor::CallGuard::~CallGuard() {
    if (m_life.expired()) return;
    if (--m_v->m_callDepth == 0 && m_v->m_waiter) m_v->m_waiter->wake.stop();
}

// One cycle of a wait: the host's pending messages run (socket events are
// delivered then), sleeping first when none is pending, until the socket, the
// host or the wake timer has delivered something. Whatever the socket
// reported before the cycle began has been looked at by the caller already,
// so the cycle sleeps until there is something new.
void Vantor::cycle() {
    if (m_abort) {
        pumpOnce();
        return;
    }
    // The first wait for a reply runs the work the host has queued, while
    // the server answers, and looks for the reply before it sleeps. A reply
    // that comes meanwhile is taken at once, unless the host's messages have
    // not run for a while: then the wait's turn of them delivers it.
    if (std::exchange(m_replyAwaited, false)) {
        const std::weak_ptr<int> life = m_life;
        QCoreApplication::sendPostedEvents();
        endIfDestroyed(life);
        if (m_abort) return;
        const bool turnRecent = m_lastTurn.isValid() && m_lastTurn.elapsed() < kTurnMs;
        if (m_socket->receiveWithin(kReplyLookMicros, turnRecent)) return;
    }
    blockUntilActivity();
}

// Runs a method body; a raised failure first ends the session (with QUIT when
// logged in) so that nothing is left half open, then reaches the caller.
void Vantor::runGuarded(const std::function<void()>& body) {
    const std::weak_ptr<int> life = m_life;
    try {
        body();
        // A call that found the connection ended leaves no session on it.
        if (m_status != 0 && connectionEnded()) subCloseConnection();
    } catch (const RuntimeError& e) {
        if (e.Number() == kVantorErrDestroyed || life.expired()) throw;
        if (m_socket->state() != VantorSocket::Closed) {
            try {
                subCloseConnection();
            } catch (const RuntimeError& inner) {
                if (inner.Number() == kVantorErrDestroyed) throw;
            }
        }
        throw;
    }
}

// ---------------------------------------------------------------------------
// Methods.

void Vantor::Connect() {
    CallGuard guard(this);
    runGuarded([this] { connectImpl(); });
}

void Vantor::connectImpl() {
    subWriteDebug(QStringLiteral("start connect"));
    m_error = 0;
    m_quitAccepted = false;
    m_serverMsgCount = 0;
    m_mailboxNotice.clear();
    if (m_socket->state() == VantorSocket::Connected) {
        m_error = 13;
    } else if (!greaterThanBlank(m_popHostname)) {
        m_error = 16;
    } else if (!greaterThanBlank(m_popUsername)) {
        m_error = 17;
    } else if (holdsForbidden(m_popUsername)) {
        m_error = 14;
        m_strLastResponse = QStringLiteral("The user name holds a forbidden character (CR, LF or NUL)");
    } else if (holdsForbidden(m_popPassword)) {
        m_error = 15;
        m_strLastResponse = QStringLiteral("The password holds a forbidden character (CR, LF or NUL)");
    } else {
        m_blnInDataArrival = false;
        m_blnStreaming = false;
        m_stale.clear();
        m_loggedIn = false;
        m_fault.clear();
        m_dtmLastActivity = clockMs();
        m_bytesSinceProgress = 0;
        m_error = 0;
        // A setting that is no valid server reaches no resolver: the empty
        // host fails as a host that is not found.
        HostPort server;
        if (!ReadHostPort(m_popHostname, m_popPort, &server)) server = HostPort{QString(), m_popPort, false};
        m_socket->setLocalPort(0);
        m_socket->setRemoteHost(server.host);
        m_socket->setRemotePort(server.port);
        subFlushData();
        m_socket->connectToRemote();
        m_connectResponse.clear();

        bool done = false;
        do {
            const int st = m_socket->state();
            cycle();
            done = true;
            if (st == VantorSocket::Error) {
                subWriteDebug(QStringLiteral("connect:sckError"));
                subCloseConnection();
            } else if (st == VantorSocket::Connected) {
                subWriteDebug(QStringLiteral("connect:sckConnected"));
                while (!(m_strDataBuffer.endsWith("\r\n") || m_error != 0)) {
                    cycle();
                    if (m_strDataBuffer.endsWith("\r\n") || m_error != 0) break;
                    if (!m_abort && connectionEnded()) {
                        // Closed by the server, or dropped for a line past its bound.
                        m_strLastResponse = connectionEndedText();
                        m_error = 32;
                        subCloseConnection();
                    } else if (idleTimedOut()) {
                        subWriteDebug(QStringLiteral("timeout(1) in Connect"));
                        m_error = 11;
                        subCloseConnection();
                        subWriteDebug(QStringLiteral("timeout(1) in connect, blnDone=") + boolText(done));
                    }
                }
                if (m_error == 0) m_connectResponse = latin1(m_strDataBuffer.chopped(2));
                else m_connectResponse.clear();
                subWriteDebug(QStringLiteral("connectreponse=") + m_connectResponse);
                subFlushData();
            } else {
                done = false;
            }
            if (idleTimedOut() && !done) {
                done = true;
                m_error = 12;
                subWriteDebug(QStringLiteral("timeout(2) in Connect"));
                subCloseConnection();
            }
        } while (!done);

        if (m_error == 0) {
            // The user name and the password go as UTF-8, as current servers
            // read them: every character reaches the server as it is.
            QByteArray reply = funSendDataForSingleLineResponse("USER " + m_popUsername.toUtf8());
            if (!reply.startsWith("+OK")) {
                m_strLastResponse = replyText(reply);
                subCloseConnection();
                m_error = 14;
            } else {
                if (m_popPassword.isEmpty()) m_popPassword = QStringLiteral(" ");
                reply = funSendDataForSingleLineResponse("PASS " + m_popPassword.toUtf8());
                if (!reply.startsWith("+OK")) {
                    m_strLastResponse = replyText(reply);
                    subCloseConnection();
                    m_error = 15;
                } else {
                    m_loggedIn = true;
                    reply = funSendDataForSingleLineResponse("STAT");
                    if (!reply.startsWith("+OK")) {
                        m_strLastResponse = replyText(reply);
                        subCloseConnection();
                        m_error = 18;
                    } else {
                        const QList<QByteArray> fields = replyFields(reply);
                        qint64 count = 0;
                        qint64 size = 0;
                        QString fault;
                        if (fields.isEmpty() || !readNumber(fields.at(0), kMaxCount, &count))
                            fault = numberFault(QStringLiteral("The message count is not a whole number in range"), reply);
                        else if (fields.size() < 2 || !readNumber(fields.at(1), kMaxMailboxSize, &size))
                            fault = numberFault(QStringLiteral("The mailbox size is not a whole number in range"), reply);
                        if (!fault.isEmpty()) {
                            m_strLastResponse = fault;
                            subCloseConnection();
                            m_error = 18;
                        } else {
                            // The mailbox size is not used; a size beyond 32
                            // bits must not make the log-in fail. Message
                            // numbers are 16-bit: a larger mailbox is reached
                            // up to its first 32767 messages.
                            m_lngMsgSize = static_cast<qint32>(qMin<qint64>(size, 2147483647));
                            m_serverMsgCount = count;
                            m_msgCount = static_cast<qint16>(qMin<qint64>(count, 32767));
                            if (count > 32767)
                                m_mailboxNotice = QStringLiteral("The mailbox holds %1 messages; only the first 32767 can be reached.")
                                                      .arg(count);
                            m_status = 1;
                        }
                    }
                }
            }
        }
    }
    if (m_error != 0) subCloseConnection();
    subWriteDebug(QStringLiteral("end connect"));
}

void Vantor::Disconnect() {
    if (m_callDepth > 0) {
        // Another call waits: end it now. Nothing here may wait.
        subWriteDebug(QStringLiteral("start disconnect"));
        m_error = 0;
        m_abort = true;
        quitWithoutWaiting();
        subResetValuesOnDisconnect();
        subWriteDebug(QStringLiteral("end disconnect"));
        return;
    }
    CallGuard guard(this);
    runGuarded([this] { disconnectImpl(); });
}

void Vantor::disconnectImpl() {
    subWriteDebug(QStringLiteral("start disconnect"));
    m_error = 0;
    m_quitAccepted = false;
    if (m_socket->state() == VantorSocket::Connected) {
        // "-ERR" (or no answer) means the server did not commit the deletions.
        const QByteArray reply = funSendDataForSingleLineResponse("QUIT");
        m_quitAccepted = reply.startsWith("+OK") && reply.endsWith("\r\n");
        // The server closes once it has answered: a short wait for that, none
        // after a QUIT that got no answer within the time-out.
        const qint64 start = clockMs();
        for (;;) {
            const int st = m_socket->state();
            if (st == VantorSocket::Closed || st == VantorSocket::Error) break;
            if (!reply.endsWith("\r\n") || waitedSince(start, kQuitWaitMs)) break;
            cycle();
        }
        if (m_socket->state() != VantorSocket::Closed) m_socket->close();
    }
    subResetValuesOnDisconnect();
    subWriteDebug(QStringLiteral("end disconnect"));
}

void Vantor::ResetDeletedMsgs() {
    CallGuard guard(this);
    runGuarded([this] {
        subWriteDebug(QStringLiteral("start resetdeletedmessages"));
        singleCommandImpl("RSET", 28, 29);
        subWriteDebug(QStringLiteral("end resetdeletedmessages"));
    });
}

void Vantor::DeleteCurrentMsg() {
    CallGuard guard(this);
    runGuarded([this] {
        subWriteDebug(QStringLiteral("start deletecurrentmessage"));
        singleCommandImpl("DELE " + QByteArray::number(m_msgNumber), 26, 27);
        subWriteDebug(QStringLiteral("end deletecurrentmessage"));
    });
}

void Vantor::singleCommandImpl(const QByteArray& command, qint16 failCode, qint16 stateCode) {
    m_error = 0;
    if (m_status == 1) {
        const QByteArray reply = funSendDataForSingleLineResponse(command);
        if (!reply.startsWith("+OK")) {
            m_error = failCode;
            m_strLastResponse = replyText(reply);
        }
    } else {
        m_error = stateCode;
    }
}

void Vantor::SetCurrentMsg(qint16& intMsgNumber) {
    CallGuard guard(this);
    runGuarded([&] { setCurrentMsgImpl(intMsgNumber); });
}

void Vantor::setCurrentMsgImpl(qint16& intMsgNumber) {
    subWriteDebug(QStringLiteral("start setcurrentmsg"));
    m_msgContents.clear();
    m_listedSize = -1;
    const qint16 saved = m_msgNumber;
    m_error = 0;
    if (m_status != 1) {
        m_error = 19;
        subWriteDebug(QStringLiteral("end setcurrentmsg"));
        return;
    }
    if (intMsgNumber != 0) m_msgNumber = intMsgNumber;
    else intMsgNumber = m_msgNumber;

    // A reply about one message names that message first.
    auto namesMessage = [this](const QList<QByteArray>& fields) {
        qint64 n = 0;
        return !fields.isEmpty() && readNumber(fields.at(0), 32767, &n) && n == m_msgNumber;
    };
    auto notTheMessage = [this](const QByteArray& reply) {
        return numberFault(QStringLiteral("The message number is not %1").arg(m_msgNumber), reply);
    };
    // A reply that broke the protocol: the server is not asked anything more.
    bool brokeProtocol = false;

    if (intMsgNumber <= 0 || intMsgNumber > m_msgCount) {
        m_error = 20;
        m_msgNumber = saved;
    } else {
        const QByteArray number = QByteArray::number(m_msgNumber);
        QByteArray reply = funSendDataForSingleLineResponse("UIDL " + number);
        const QList<QByteArray> uidl = replyFields(reply);
        // The unique id is all that follows the number and its blank: 1 to
        // kMaxUniqueId characters from 0x21 to 0x7E (RFC 1939), so it holds
        // no blank.
        const QByteArray uid = uidl.mid(1).join(' ');
        const bool uidPrintable = !uid.isEmpty() && uid.size() <= kMaxUniqueId &&
                                  std::all_of(uid.begin(), uid.end(), [](char c) { return uchar(c) >= 0x21 && uchar(c) <= 0x7E; });
        qint64 size = 0;
        if (!reply.startsWith("+OK")) {
            m_error = 21;
            m_strLastResponse = replyText(reply);
        } else if (!namesMessage(uidl)) {
            m_error = 21;
            m_strLastResponse = notTheMessage(reply);
            brokeProtocol = true;
        } else if (!uidPrintable) {
            m_error = 21;
            m_strLastResponse = numberFault(
                QStringLiteral("The unique id is empty, too long or holds a blank or a character that is not printable"),
                reply);
            brokeProtocol = true;
        } else {
            m_msgUniqueID = latin1(uid);
            reply = funSendDataForSingleLineResponse("LIST " + number);
            const QList<QByteArray> list = replyFields(reply);
            if (!reply.startsWith("+OK")) {
                m_error = 30;
                m_strLastResponse = replyText(reply);
            } else if (!namesMessage(list)) {
                m_error = 30;
                m_strLastResponse = notTheMessage(reply);
            } else if (list.size() < 2 || !readNumber(list.at(1), kMaxMessageSize, &size)) {
                m_error = 30;
                m_strLastResponse = numberFault(QStringLiteral("The message size is not a whole number in range"), reply);
            } else {
                m_lngMsgSize = static_cast<qint32>(size);
                m_msgSizeInK = m_lngMsgSize / 1024 + 1;
                m_listedSize = m_lngMsgSize;
                reply = funSendDataForMultiLineResponse("TOP " + number + " 0");
                if (!reply.startsWith("+OK")) reply = funSendDataForMultiLineResponse("TOP " + number);
                if (!reply.startsWith("+OK")) {
                    m_error = 22;
                    m_strLastResponse = replyText(reply);
                } else {
                    const QString t = latin1(reply);
                    m_msgHeaders = Vb::Trim(Vb::Mid(t, Vb::InStr(t, kCrLf) + 2));
                }
            }
        }
    }

    // A server that cannot give the id or the header block is asked for the
    // whole message instead, unless it broke the protocol or is gone.
    if ((m_error == 21 || m_error == 22) && !brokeProtocol && m_socket->state() == VantorSocket::Connected) {
        m_error = 0;
        m_msgUniqueID = kUnableToRetrieve;
        m_msgHeaders = kUnableToRetrieve;
        retrieveCurrentMsgImpl(true);
    } else if (m_error != 0 && !(m_error == 30 && refusedByServer())) {
        subCloseConnection();
    }
    subWriteDebug(QStringLiteral("end setcurrentmsg"));
}

void Vantor::RetrieveCurrentMsg() {
    CallGuard guard(this);
    runGuarded([this] { retrieveCurrentMsgImpl(); });
}

// A "-ERR" line the server sent while the session stays open: the answer
// about one message (gone, expunged by another client), not a broken session.
bool Vantor::refusedByServer() const {
    return m_status == 1 && m_strLastResponse.startsWith(QLatin1String("-ERR"));
}

void Vantor::retrieveCurrentMsgImpl(bool keepSessionOnRefusal) {
    subWriteDebug(QStringLiteral("start retrievecurrentmsg"));
    m_error = 0;
    if (m_status != 1) {
        m_error = 23;
    } else if (m_msgNumber == 0) {
        m_error = 24;
    } else if (m_msgSizeInK > 64) {
        m_msgContents = QStringLiteral("This message is too large (>64K) to retrieve, consider using the WriteCurrentMsgToFile method");
    } else {
        const QByteArray reply = funSendDataForMultiLineResponse("RETR " + QByteArray::number(m_msgNumber));
        if (!reply.startsWith("+OK")) {
            m_error = 25;
            m_strLastResponse = replyText(reply);
        } else {
            const QString r = latin1(reply);
            QString t = Vb::Mid(r, Vb::InStr(r, kCrLf) + 2);
            const qsizetype q = Vb::InStr(t, QStringLiteral("\r\n\r\n"));
            if (q != 0) {
                if (m_msgHeaders == kUnableToRetrieve) m_msgHeaders = t.left(q + 1);
                t = Vb::Mid(t, q + 4);
            }
            m_msgContents = t;
        }
    }
    if (m_error == 23 || m_error == 24 || (m_error == 25 && !(keepSessionOnRefusal && refusedByServer())))
        subCloseConnection();
    subWriteDebug(QStringLiteral("end retrievecurrentmsg"));
}

void Vantor::WriteCurrentMsgToFile(QString& strFileToWriteTo) {
    CallGuard guard(this);
    runGuarded([&] { writeCurrentMsgToFileImpl(strFileToWriteTo); });
}

void Vantor::writeCurrentMsgToFileImpl(const QString& path) {
    subWriteDebug(QStringLiteral("start WriteCurrentMsgToFile"));
    m_targetErrno = 0;
    const QString check = funCheckFileName(path);
    if (!check.isEmpty()) {
        m_error = 31;
        m_strLastResponse = check;
        subWriteDebug(QStringLiteral("end WriteCurrentMsgToFile"));
        return;
    }
    m_error = 0;
    if (m_status != 1) {
        m_error = 23;
    } else if (m_msgNumber == 0) {
        m_error = 24;
    } else {
        m_strTargetFile = path;
        m_targetError.clear();
        m_targetErrno = 0;
        m_targetWritten = false;
        m_target.reset();
        // The content is written under a temporary name and takes the target's
        // name only when it is whole, so a download that does not complete (a
        // time-out, a lost connection, Disconnect, a failure raised out of the
        // wait, a kill) never leaves a file under that name.
        const std::weak_ptr<int> life = m_life;
        const auto dropUnfinished = qScopeGuard([&] {
            if (!life.expired()) discardTarget();
        });
        const QString status = funSendDataForStreamingToAFile("RETR " + QByteArray::number(m_msgNumber));
        if (status.startsWith(QLatin1String("+OK"))) {
            const qint64 arrived = m_target ? m_target->size() : 0;
            // The file lacks the line end before the terminating line, and
            // doubled dots only add: fewer bytes than the server said is a
            // cut message.
            if (m_targetError.isEmpty() && m_listedSize > 2 && arrived + 2 < m_listedSize) {
                m_targetError = QStringLiteral("Message incomplete: %1 of %2 bytes arrived").arg(arrived).arg(m_listedSize);
            }
            if (m_targetError.isEmpty() && commitTarget()) {
                m_msgContents = QStringLiteral("Contents written to file: ") + path;
            } else {
                // A short file is never reported as written.
                m_error = 31;
                m_strLastResponse = m_targetError;
            }
        } else {
            m_error = 25;
            m_strLastResponse = status;
        }
    }
    if (m_error == 23 || m_error == 24 || m_error == 25) subCloseConnection();
    subWriteDebug(QStringLiteral("end WriteCurrentMsgToFile"));
}

// ---------------------------------------------------------------------------
// Headers and property texts.

QString Vantor::GetOtherHeader(QString& strHeaderToSearchFor) { return getOtherHeader(strHeaderToSearchFor, true); }

QString Vantor::getOtherHeader(QString& name, bool) {
    subWriteDebug(QStringLiteral("start getotherheader"));
    m_error = 0;
    name = Vb::Trim(name);
    if (!name.endsWith(QLatin1Char(':'))) name = kCrLf + name + QLatin1Char(':');
    const QString block = kCrLf + m_msgHeaders;
    const qsizetype p = Vb::InStr(upperSameLength(block), upperSameLength(name));
    QString result;
    if (p == 0) {
        result = kNotFound;
    } else {
        QString rest = Vb::Mid(block, p + 2);
        // The field ends at the first line end that no blank or tab follows;
        // the line ends inside it are folds and go.
        qsizetype q = 0;
        for (qsizetype from = 1;;) {
            q = Vb::InStr(from, rest, kCrLf);
            if (q == 0 || q + 2 > rest.size() || (rest.at(q + 1) != QLatin1Char(' ') && rest.at(q + 1) != QLatin1Char('\t')))
                break;
            from = q + 2;
        }
        if (q > 0) {
            if (debugOn()) {
                subWriteDebug(QStringLiteral("intposition:") + QString::number(q));
                subWriteDebug(QStringLiteral("strtemp:") + rest);
            }
            rest = rest.left(q - 1);
        }
        rest.remove(kCrLf);
        const qsizetype colon = Vb::InStr(rest, QStringLiteral(":"));
        result = textOfHeaderBytes(Vb::Trim(Vb::Mid(rest, colon + 1)));
    }
    subWriteDebug(QStringLiteral("end getotherheader"));
    return result;
}

QString Vantor::funGetHeader(const QString& headerName) {
    subWriteDebug(QStringLiteral("start fungetheader:") + headerName);
    // Matched as a header name at the start of a line, so "date:" is not
    // found inside "Delivery-date:" nor inside a value.
    QString name = headerName;
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    QString result = getOtherHeader(name, true);
    if (result == kNotFound) result.clear();
    subWriteDebug(QStringLiteral("end fungetheader"));
    return result;
}

QString Vantor::GetStringValueOfProperty(QString& strPropertyToReturn) {
    const QString wanted = upperSameLength(Vb::Trim(strPropertyToReturn));
    QString value;
    for (const Member& m : Members()) {
        if (!m.byText || wanted != QLatin1String(m.name).toString().toUpper()) continue;
        value = textOfValue(m.get(*this));
        break;
    }
    subWriteDebug(QStringLiteral("start GetStringValueOfProperty"));
    m_error = 0;
    subWriteDebug(QStringLiteral("end GetStringValueOfProperty"));
    return value;
}

// ---------------------------------------------------------------------------
// Readers.

QString Vantor::waitEndText() const { return m_abort ? kAbortText : kTimeoutText; }

void Vantor::sendCommand(const QByteArray& command) {
    m_dtmLastActivity = clockMs();
    m_bytesSinceProgress = 0;
    m_fault.clear();
    if (debugOn()) {
        const QString shown = command.startsWith("PASS ") ? QStringLiteral("PASS ********") : latin1(command);
        subWriteDebug(QStringLiteral("Sending command:") + shown);
    }
    m_socket->sendText(command + "\r\n");
    m_replyAwaited = true;
}

QByteArray Vantor::funSendDataForSingleLineResponse(const QByteArray& command) {
    subWriteDebug(QStringLiteral("start funSendDataForSingleLineResponse"));
    QByteArray result;
    if (m_abort) {
        result = bytes(kAbortText);
    } else if (connectionEnded()) {
        result = bytes(connectionEndedText());
    } else {
        m_blnStreaming = false;
        sendCommand(command);
        for (;;) {
            cycle();
            // A complete reply is taken before the clock is read: the arrival
            // that completed it has just restarted the idle clock.
            if (m_strDataBuffer.endsWith("\r\n")) break;
            if (!m_abort && connectionEnded()) {
                m_strDataBuffer = bytes(connectionEndedText());
                break;
            }
            if (idleTimedOut()) {
                if (!m_abort) markStale(false, m_strDataBuffer);
                m_strDataBuffer = bytes(waitEndText());
                subWriteDebug(QStringLiteral("timeout in funSendDataForSingleLineResponse"));
                break;
            }
        }
        result = m_strDataBuffer;
        subFlushData();
    }
    subWriteDebug(QStringLiteral("end funSendDataForSingleLineResponse"));
    return result;
}

QByteArray Vantor::funSendDataForMultiLineResponse(const QByteArray& command) {
    subWriteDebug(QStringLiteral("start funSendDataForMultiLineResponse"));
    QByteArray result;
    if (m_abort) {
        result = bytes(kAbortText);
    } else if (connectionEnded()) {
        result = bytes(connectionEndedText());
    } else {
        m_blnStreaming = false;
        bool firstLinePhase = true;
        sendCommand(command);
        for (;;) {
            cycle();
            if (firstLinePhase && greaterThanBlank(m_strDataBuffer) && m_strDataBuffer.contains("\r\n")) {
                if (m_strDataBuffer.startsWith("-ERR")) {
                    result = m_strDataBuffer;
                    break;
                }
                firstLinePhase = false;
            }
            if (!firstLinePhase) {
                if (debugOn()) subWriteDebug(QStringLiteral("funSendDataForMultiLineResponse: (1)"));
                if (m_strDataBuffer.endsWith("\r\n.\r\n")) {
                    result = unstuff(m_strDataBuffer.chopped(5));
                    break;
                }
            }
            if (!m_abort && connectionEnded()) {
                result = bytes(connectionEndedText());
                break;
            }
            if (idleTimedOut()) {
                if (!m_abort) markStale(true, m_strDataBuffer);
                result = bytes(waitEndText());
                subWriteDebug(QStringLiteral("timeout in funSendDataForMultiLineResponse"));
                break;
            }
            if (debugOn() && !firstLinePhase) subWriteDebug(QStringLiteral("funSendDataForMultiLineResponse: (2)"));
        }
        subFlushData();
    }
    subWriteDebug(QStringLiteral("end funSendDataForMultiLineResponse"));
    return result;
}

QString Vantor::funSendDataForStreamingToAFile(const QByteArray& command) {
    subWriteDebug(QStringLiteral("start funSendDataForStreamingToAFile"));
    QString result;
    if (m_abort) {
        result = kAbortText;
    } else if (connectionEnded()) {
        result = connectionEndedText();
    } else {
        m_blnStreaming = true;
        m_blnFirstLine = true;
        m_strFirstLine.clear();
        m_firstLineBytes.clear();
        sendCommand(command);
        for (;;) {
            cycle();
            if (!m_blnStreaming) break;
            if (!m_abort && connectionEnded()) {
                m_blnStreaming = false;
                m_strFirstLine = connectionEndedText();
                break;
            }
            if (idleTimedOut()) {
                if (!m_abort) markStreamStale();
                m_blnStreaming = false;
                m_strFirstLine = waitEndText();
                subWriteDebug(QStringLiteral("timeout in funSendDataForStreamingToAFile"));
                break;
            }
        }
        result = m_fault.isEmpty() ? m_strFirstLine : m_fault;
        subFlushData();
    }
    subWriteDebug(QStringLiteral("end funSendDataForStreamingToAFile"));
    return result;
}

void Vantor::subFlushData() {
    subWriteDebug(QStringLiteral("in subflushdata"));
    m_strDataBuffer.clear();
    m_lineStart = 0;
}

// ---------------------------------------------------------------------------
// Late replies.

void Vantor::markStale(bool multiLine, const QByteArray& arrived) {
    auto stale = std::make_unique<StaleReply>(multiLine);
    stale->feed(arrived);
    if (!stale->done()) m_stale.push_back(std::move(stale));
}

void Vantor::markStreamStale() {
    if (!m_blnStreaming) return;
    if (m_blnFirstLine) {
        markStale(true, m_firstLineBytes);
        return;
    }
    QByteArray tail;
    switch (m_scan) {
        case Scan::Text: break;
        case Scan::CR: tail = "\r"; break;
        case Scan::LineStart: tail = "\r\n"; break;
        case Scan::Dot: tail = "\r\n."; break;
        case Scan::DotCR: tail = "\r\n.\r"; break;
    }
    m_stale.push_back(StaleReply::inData(tail));
}

QByteArray Vantor::skipStale(QByteArray in) {
    while (!m_stale.empty() && !in.isEmpty()) {
        in = m_stale.front()->feed(in);
        if (!m_stale.front()->done()) return {};
        m_stale.pop_front();
    }
    return in;
}

// ---------------------------------------------------------------------------
// Socket events.

void Vantor::wsk1_DataArrival(qint64 bytesTotal) {
    if (m_blnInDataArrival) return;
    m_blnInDataArrival = true;
    subWriteDebug(QStringLiteral("start wsk1_dataarrival"));
    if (m_socket->state() != VantorSocket::Closed) {
        if (!m_blnStreaming) {
            const QByteArray raw = m_socket->getData();
            noteProgress(raw);
            QByteArray reading = skipStale(raw);
            if (m_discardArrivals) {
                // Only the answer to QUIT is kept; it says whether the
                // deletions of the session were committed.
                if (m_quitReply.size() < 512) m_quitReply += reading;
                reading.clear();
            }
            if (debugOn()) {
                subWriteDebug(QStringLiteral("GetData:") + latin1(reading));
                subWriteDebug(QStringLiteral("wsk1_dataarrival: len(strDataBuffer)=") + QString::number(m_strDataBuffer.size()));
            }
            appendBounded(reading);
            if (debugOn())
                subWriteDebug(QStringLiteral("wsk1_dataarrival: len(strReading)=") + QString::number(reading.size()) +
                              QStringLiteral("bytesTotal=") + QString::number(bytesTotal));
        } else {
            while (m_blnStreaming && m_socket->bytesReceived() > 0) {
                const QByteArray raw = m_socket->getData();
                noteProgress(raw);
                const QByteArray chunk = skipStale(raw);
                if (!chunk.isEmpty()) streamScan(chunk);
            }
        }
    }
    m_blnInDataArrival = false;
    subWriteDebug(QStringLiteral("end wsk1_dataarrival"));
}

void Vantor::wsk1_Close() {
    subWriteDebug(QStringLiteral("start wsk1_close"));
    if (m_socket->state() == VantorSocket::Closing) m_socket->close();
    subResetValuesOnDisconnect();
    m_error = 0;
    m_connectResponse.clear();
    subWriteDebug(QStringLiteral("end wsk1_close"));
}

void Vantor::wsk1_Error(int number, const QString& description) {
    subWriteDebug(QStringLiteral("start wsk1_error: ") + QString::number(number) + QLatin1Char(' ') + description);
    m_strSocketErrorText = description;
    m_error = static_cast<qint16>(number);
    subWriteDebug(QStringLiteral("error:") + QString::number(number) + QLatin1Char(':') + description);
    subWriteDebug(QStringLiteral("end wsk1_error"));
}

// ---------------------------------------------------------------------------
// The stream scan. The reply after its status line is the message, each line
// that begins with "." carrying one added dot, and ends with CR LF "." CR LF
// (the status line's CR LF counts as the first two of those bytes). The line
// end before a line that might be the terminator is held back until the
// following bytes decide, whatever the sizes of the arrivals.

void Vantor::streamScan(const QByteArray& in) {
    const char* d = in.constData();
    const qsizetype n = in.size();
    qsizetype i = 0;
    if (m_blnFirstLine) {
        const qsizetype before = m_firstLineBytes.size();
        m_firstLineBytes += in;
        const qsizetype end = m_firstLineBytes.indexOf("\r\n", before > 0 ? before - 1 : 0);
        if (end < 0) {
            if (m_firstLineBytes.size() > kStatusLineMax) failConnection(tooLongText(kStatusLineMax));
            return;
        }
        i = end + 2 - before;
        m_strFirstLine = latin1(m_firstLineBytes.left(end));
        m_firstLineBytes.clear();
        m_blnFirstLine = false;
        m_streamFirstPacket = true;
        subWriteDebug(QStringLiteral("firstline=") + m_strFirstLine + QLatin1Char('*'));
        if (m_strFirstLine.startsWith(QLatin1String("-ERR"))) {
            m_blnStreaming = false;
            return;
        }
        m_scan = Scan::LineStart;
        m_heldLineEnd = false;
        m_streamLine = 0;
    } else {
        m_streamFirstPacket = false;
    }

    // A line that does not end within kLineMax is not a message's.
    if (i < n) {
        const qsizetype lastEnd = in.lastIndexOf('\n');
        m_streamLine = lastEnd >= i ? n - lastEnd - 1 : m_streamLine + (n - i);
        if (m_streamLine > kLineMax) {
            failConnection(tooLongText(kLineMax));
            return;
        }
    }

    auto releaseHeldLineEnd = [this] {
        if (m_heldLineEnd) writeTarget("\r\n", 2);
        m_heldLineEnd = false;
    };

    while (i < n) {
        switch (m_scan) {
            case Scan::Text: {
                const qsizetype p = in.indexOf("\r\n.", i);
                if (p >= 0) {
                    writeTarget(d + i, p - i);
                    m_heldLineEnd = true;
                    m_scan = Scan::Dot;
                    i = p + 3;
                } else if (n - i >= 2 && d[n - 2] == '\r' && d[n - 1] == '\n') {
                    writeTarget(d + i, n - 2 - i);
                    m_heldLineEnd = true;
                    m_scan = Scan::LineStart;
                    i = n;
                } else if (d[n - 1] == '\r') {
                    writeTarget(d + i, n - 1 - i);
                    m_scan = Scan::CR;
                    i = n;
                } else {
                    writeTarget(d + i, n - i);
                    i = n;
                }
                break;
            }
            case Scan::CR:
                if (d[i] == '\n') {
                    ++i;
                    m_heldLineEnd = true;
                    m_scan = Scan::LineStart;
                } else {
                    writeTarget("\r", 1);
                    m_scan = Scan::Text;
                }
                break;
            case Scan::LineStart:
                if (d[i] == '.') {
                    ++i;
                    m_scan = Scan::Dot;
                } else {
                    releaseHeldLineEnd();
                    m_scan = Scan::Text;
                }
                break;
            case Scan::Dot:
                if (d[i] == '\r') {
                    ++i;
                    m_scan = Scan::DotCR;
                } else {
                    // A line the server dot-stuffed: its added dot is dropped.
                    releaseHeldLineEnd();
                    m_scan = Scan::Text;
                }
                break;
            case Scan::DotCR:
                if (d[i] == '\n') {
                    // CR LF "." CR LF: the end of the reply. Anything after it
                    // in this arrival does not belong to the message.
                    m_blnStreaming = false;
                    m_heldLineEnd = false;
                    subWriteDebug(m_streamFirstPacket ? QStringLiteral("found end of stream in first packet")
                                                      : QStringLiteral("found end of stream"));
                    return;
                }
                releaseHeldLineEnd();
                writeTarget("\r", 1);
                m_scan = Scan::Text;
                break;
        }
    }
}

void Vantor::writeTarget(const char* data, qsizetype length) {
    if (length <= 0 || !m_targetError.isEmpty()) return;
    if (!m_target) {
        m_target = std::make_unique<AtomicFile>(m_strTargetFile);
        if (!m_target->open()) {
            m_targetError = QStringLiteral("Error attempting to open file");
            m_targetErrno = m_target->error();
            m_target.reset();
            return;
        }
    }
    m_targetWritten = true;
    if (!m_target->write(data, length)) {
        m_targetError = QStringLiteral("Error writing to file");
        m_targetErrno = m_target->error();
    }
}

bool Vantor::commitTarget() {
    // An empty message leaves no file: an earlier one under the name goes.
    if (!m_target) {
        if (::unlink(QFile::encodeName(m_strTargetFile).constData()) != 0 && errno != ENOENT) {
            m_targetError = QStringLiteral("Error attempting to delete file");
            m_targetErrno = errno;
            return false;
        }
        return true;
    }
    const bool done = m_target->commit(AtomicFile::Sync::Durable);
    if (!done) {
        m_targetError = QStringLiteral("Error writing to file");
        m_targetErrno = m_target->error();
    }
    m_target.reset();
    return done;
}

void Vantor::discardTarget() { m_target.reset(); }

// ---------------------------------------------------------------------------
// Files.

// The folder of the path must take a new file: a probe is written beside the
// path under a temporary name of its own and removed again. The path itself
// is never touched, so a kill during the check leaves nothing that looks like
// a message, and an earlier file of that name stays until a whole message
// replaces it. A failure keeps its errno (WriteFailure), so the host can say
// why the folder cannot be written.
QString Vantor::funCheckFileName(const QString& path) {
    if (!greaterThanBlank(path)) return QStringLiteral("Filename cannot be empty");
    AtomicFile probe(path);
    if (!probe.open()) {
        m_targetErrno = probe.error();
        return QStringLiteral("Error attempting to open file");
    }
    if (!probe.write("x", 1)) {
        m_targetErrno = probe.error();
        return QStringLiteral("Error writing to file");
    }
    probe.discard();
    return QString();
}

// ---------------------------------------------------------------------------
// Closing.

void Vantor::subCloseConnection() {
    subWriteDebug(QStringLiteral("start subcloseconnection"));
    const qint16 saved = m_error;
    endSessionWithQuit();
    if (m_socket->state() != VantorSocket::Closed) m_socket->close();
    const qint64 start = clockMs();
    for (;;) {
        const int st = m_socket->state();
        if (st == VantorSocket::Closed || st == VantorSocket::Error) break;
        if (timedOutSince(start)) break;
        cycle();
    }
    subResetValuesOnDisconnect();
    m_error = saved;
    subWriteDebug(QStringLiteral("end subcloseconnection"));
}

// A logged-in session that the control closes itself first ends with QUIT, so
// that deletions the host was told about are committed, not rolled back.
// Something has already failed, so the wait for the server's answer and close
// is short and fixed, whatever the time-out; what arrives meanwhile is not a
// reply to anything the host asked for.
void Vantor::endSessionWithQuit() {
    if (!m_loggedIn || m_abort || m_socket->state() != VantorSocket::Connected) return;
    m_loggedIn = false;
    m_blnStreaming = false;
    m_discardArrivals = true;
    m_quitReply.clear();
    subFlushData();
    try {
        if (debugOn()) subWriteDebug(QStringLiteral("Sending command:QUIT"));
        m_socket->sendText("QUIT\r\n");
        const qint64 start = clockMs();
        while (m_socket->state() == VantorSocket::Connected && !waitedSince(start, kQuitWaitMs) &&
               !m_quitReply.contains("\r\n"))
            cycle();
        // The server closes once it has answered.
        while (m_socket->state() == VantorSocket::Connected && !waitedSince(start, kQuitWaitMs)) cycle();
    } catch (const RuntimeError& e) {
        m_discardArrivals = false;
        if (e.Number() == kVantorErrDestroyed) throw;
    }
    m_discardArrivals = false;
    m_quitAccepted = m_quitReply.startsWith("+OK") && m_quitReply.contains("\r\n");
    m_quitReply.clear();
    subFlushData();
}

void Vantor::quitWithoutWaiting() {
    // The answer is never read: nothing says the deletions were committed.
    m_quitAccepted = false;
    if (m_socket->state() == VantorSocket::Connected) {
        if (m_loggedIn) {
            try {
                if (debugOn()) subWriteDebug(QStringLiteral("Sending command:QUIT"));
                m_socket->sendText("QUIT\r\n");
            } catch (const RuntimeError&) {
            }
        }
        m_socket->flushAndClose();
    } else if (m_socket->state() != VantorSocket::Closed) {
        m_socket->close();
    }
}

void Vantor::subResetValuesOnDisconnect() {
    subWriteDebug(QStringLiteral("start subresetvaluesondisconnect"));
    m_status = 0;
    m_connectResponse.clear();
    subResetMsgValues();
    m_socket->setRemoteHost(QString());
    m_socket->setRemotePort(0);
    m_loggedIn = false;
    m_stale.clear();
    subWriteDebug(QStringLiteral("end subresetvaluesondisconnect"));
}

void Vantor::subResetMsgValues() {
    subWriteDebug(QStringLiteral("start subresetmsgvalues"));
    m_msgCount = 0;
    m_msgNumber = 0;
    m_msgUniqueID.clear();
    m_msgHeaders.clear();
    m_msgContents.clear();
    subWriteDebug(QStringLiteral("end subresetmsgvalues"));
}

// ---------------------------------------------------------------------------
// Debug log.

QString Vantor::funWinsockStateText() const {
    return QStringLiteral("State:") + QString::number(m_socket->state()) + QStringLiteral(" RemHost:") +
           m_socket->remoteHost() + QStringLiteral(" RemIP:") + m_socket->remoteHostIP() + QStringLiteral(" RemPort:") +
           QString::number(m_socket->remotePort());
}

void Vantor::subWriteDebug(const QString& entry) {
    if (!m_debugMode) return;
    // Every failure is passed over: the session never depends on the log.
    try {
        QFile f(m_debugFile);
        const bool open = !m_debugFile.isEmpty() &&
                          f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QByteArray out;
        if (!m_blnDebugHeaderWritten) {
            out += bytes(QStringLiteral("Vantor version:") + Version() + QStringLiteral(" at:") + FormatGeneralDate(Now())) + "\r\n";
            m_blnDebugHeaderWritten = true;
        }
        out += "   " + bytes(funWinsockStateText()) + "\r\n" + bytes(entry) + "\r\n+\r\n";
        if (open) f.write(out);
    } catch (...) {
    }
}
