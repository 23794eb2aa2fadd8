#pragma once

// An SMTP server for faults a real server does not make on request. It takes
// the first message (EHLO, AUTH PLAIN in one or two steps, MAIL, RCPT, DATA)
// and then, at the next MAIL FROM, either never answers (an upload that waits
// until it is stopped) or drops the connection; or it takes the next
// message's whole text and then, instead of answering its final dot, falls
// silent or closes the connection (still taking new connections, so a test
// sees every one the client opens). It runs on a thread of its own, as a
// server in another process would: libcurl waits for an answer without
// returning to the caller's event loop.

#include "ScriptedLineServer.h"

#include <QByteArray>
#include <QString>
#include <atomic>

namespace testsupport {

class ScriptedSmtpServer {
public:
    enum class AfterFirstMessage { Stall, Drop, StallAfterNextDot, CloseAfterNextDot };
    using Session = ScriptedLineServer::Session;

    explicit ScriptedSmtpServer(AfterFirstMessage after) : m_after(after), m_server(ScriptedLineServer::Thread::Own) {
        m_server.onConnect = [](Session& s) { s.reply("220 scripted ESMTP"); };
        m_server.onLine = [this](Session& s, const QByteArray& line) { serve(s, line); };
    }
    quint16 port() const { return m_server.port(); }
    QString address() const { return m_server.address(); }

    std::atomic<int> messages{0};
    std::atomic<bool> quitSeen{false};
    // The final dot of the message left unanswered came.
    std::atomic<bool> cutAfterDot{false};
    // The whole conversation (ScriptedLineServer::transcriptText).
    QByteArray transcriptText() const { return m_server.transcriptText(); }

private:
    void serve(Session& s, const QByteArray& line) {
        const QByteArray upper = line.toUpper();
        if (m_inData) {
            if (line == ".") {
                m_inData = false;
                if (messages >= 1 && (m_after == AfterFirstMessage::StallAfterNextDot ||
                                      m_after == AfterFirstMessage::CloseAfterNextDot)) {
                    cutAfterDot = true;
                    if (m_after == AfterFirstMessage::CloseAfterNextDot) s.close();
                    return;
                }
                ++messages;
                s.reply("250 queued");
            }
            return;
        }
        if (upper.startsWith("EHLO")) {
            s.send("250-scripted\r\n250 AUTH PLAIN\r\n");
        } else if (upper.startsWith("AUTH PLAIN")) {
            if (line.trimmed().size() > 10) {
                s.reply("235 ok");
            } else {
                s.reply("334 ");
                m_awaitingAuth = true;
            }
        } else if (m_awaitingAuth) {
            m_awaitingAuth = false;
            s.reply("235 ok");
        } else if (upper.startsWith("MAIL FROM") && messages >= 1 &&
                   (m_after == AfterFirstMessage::Stall || m_after == AfterFirstMessage::Drop)) {
            if (m_after == AfterFirstMessage::Drop) {
                m_server.stopListening();
                s.abort();
            }
            // Stall: no answer at all.
        } else if (upper.startsWith("DATA")) {
            m_inData = true;
            s.reply("354 go on");
        } else if (upper.startsWith("QUIT")) {
            quitSeen = true;
            s.reply("221 bye");
        } else {
            s.reply("250 ok");
        }
    }

    const AfterFirstMessage m_after;
    bool m_inData = false;
    bool m_awaitingAuth = false;
    ScriptedLineServer m_server;
};

}  // namespace testsupport
