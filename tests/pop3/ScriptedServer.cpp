/*
 * Plays the server's side of a POP3 session so that tests can steer what the client receives. The
 * two callbacks set in the constructor note the calling session in m_current and then pass the
 * event to the test's own hook or, without one, to the greeting or answer(). Sending and closing
 * act on that one session and do nothing before a client has connected. The built-in answers are
 * worked out from messages, listedSizes and the supports flags at the moment a command arrives.
 */
#include "ScriptedServer.h"

#include "Vantor.h"
#include "VantorSocket.h"

#include <QMetaObject>

ScriptedServer::ScriptedServer() {
    // What the script sends goes to the connection it last heard from.
    m_server.onConnect = [this](testsupport::ScriptedLineServer::Session& s) {
        // Set before the hook runs, because the hook may call send(), which goes to m_current.
        m_current = &s;
        if (onConnect) onConnect();
        else send(greeting);
    };
    m_server.onLine = [this](testsupport::ScriptedLineServer::Session& s, const QByteArray& line) {
        m_current = &s;
        if (onCommand) onCommand(line);
        else answer(line);
    };
}

bool ScriptedServer::clientConnected() const { return m_current && m_current->connected(); }

void ScriptedServer::send(const QByteArray& bytes) {
    if (m_current) m_current->send(bytes);
}

// Sends the first chunk now and one more at each dataArrival of the client's socket. With three
// chunks, the first two arrivals send the second and third, and the next arrival finds the list
// empty and disconnects.
void ScriptedServer::sendPaced(const QList<QByteArray>& chunks, Vantor& client) {
    if (chunks.isEmpty()) return;
    auto rest = std::make_shared<QList<QByteArray>>(chunks.mid(1));
    // Shared, because the handler outlives this call and needs the connection, which is only known
    // once connect() has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto* socket = const_cast<VantorSocket*>(&client.socket());
    *connection = QObject::connect(socket, &VantorSocket::dataArrival, socket, [this, rest, connection](qint64) {
        if (rest->isEmpty()) {
            QObject::disconnect(*connection);
            return;
        }
        send(rest->takeFirst());
    }, Qt::QueuedConnection);
    // Sent after connecting, so the arrival of the first chunk cannot be missed.
    send(chunks.first());
}

void ScriptedServer::closeClient() {
    if (m_current) m_current->close();
}

// Builds a multi-line reply body. A line that starts with a dot gets a second one, so ".x" goes
// out as "..x" and cannot be taken for the closing dot. A message without a final line break gets
// one, which puts the closing dot on its own line; an empty message gives just ".\r\n".
QByteArray ScriptedServer::retrReply(const QByteArray& message) {
    QByteArray body = message;
    if (!body.isEmpty() && !body.endsWith("\r\n")) body += "\r\n";
    QByteArray out;
    out.reserve(body.size() + 64);
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = body.indexOf("\r\n", start);
        end = end < 0 ? body.size() : end + 2;
        if (body.at(start) == '.') out += '.';
        out.append(body.constData() + start, end - start);
        start = end;
    }
    return out + ".\r\n";
}

void ScriptedServer::answer(const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    const QByteArray cmd = words.value(0).toUpper();
    const int n = words.value(1).toInt();
    // A missing or unreadable number becomes 0, which is not valid, since messages count from 1.
    const bool valid = n >= 1 && n <= messages.size();
    // A size in listedSizes wins over the real one, so STAT, LIST and RETR can announce a size
    // that differs from the bytes sent.
    auto size = [&](int k) { return listedSizes.contains(k) ? listedSizes.value(k) : qint64(messages.at(k - 1).size()); };
    if (cmd == "USER") send("+OK\r\n");
    else if (cmd == "PASS") send("+OK Logged in.\r\n");
    else if (cmd == "STAT") {
        qint64 total = 0;
        for (int k = 1; k <= messages.size(); ++k) total += size(k);
        send("+OK " + QByteArray::number(messages.size()) + ' ' + QByteArray::number(total) + "\r\n");
    } else if (cmd == "UIDL" && supportsUidl && valid) send("+OK " + QByteArray::number(n) + " uid-" + QByteArray::number(n) + "\r\n");
    else if (cmd == "LIST" && valid) send("+OK " + QByteArray::number(n) + ' ' + QByteArray::number(size(n)) + "\r\n");
    else if (cmd == "TOP" && valid && ((words.size() == 3 && supportsTopZero) || (words.size() == 2 && supportsTop))) {
        const QByteArray& m = messages.at(n - 1);
        const qsizetype blank = m.indexOf("\r\n\r\n");
        // With a line count, whatever its value, only the headers and the blank line after them
        // are sent; without one, the whole message.
        QByteArray top = words.size() == 3 ? (blank < 0 ? m : m.left(blank + 4)) : m;
        send("+OK\r\n" + retrReply(top));
    } else if (cmd == "RETR" && valid) send("+OK " + QByteArray::number(size(n)) + " octets\r\n" + retrReply(messages.at(n - 1)));
    else if (cmd == "DELE" || cmd == "RSET" || cmd == "NOOP") send(valid || cmd != "DELE" ? "+OK\r\n" : "-ERR No such message\r\n");
    else if (cmd == "QUIT") {
        // The reply goes out before the connection is closed.
        send("+OK Logging out\r\n");
        closeClient();
    } else send("-ERR Unknown command\r\n");
}
