#pragma once

// The peer of the Outbox benchmarks: libcurl's easy interface sending message
// files to an SMTP server on loopback over one connection, and the message
// text both sides send.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <curl/curl.h>

namespace bench {

// A message of 30 lines, as the Outbox holds it.
inline QByteArray OutboxMessageText(int n) {
    QByteArray body;
    for (int line = 0; line < 30; ++line)
        body += "Line " + QByteArray::number(line) + " of message " + QByteArray::number(n) +
                ", with some words to make it look like mail.\r\n";
    return "Date: Wed, 16 Dec 2026 10:05:00 +0000\r\n"
           "From: me@orvane.test\r\n"
           "To: Ann Lee <ann@x.org>, bob@y.org\r\n"
           "Subject: Bench " + QByteArray::number(n) + "\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n" + body;
}

// Empties the Sent Items folder (a path ending in "/") between two runs by
// setting it aside under a new name and making it again. Deleting the files
// would make every file created on this file system over the next half minute
// slower (the mail server's stored messages included, whichever side sends
// next); they are deleted with the run's folder at the end.
inline bool SentItemsSetAside(const QString& folder) {
    static int aside = 0;
    QDir dir(folder);
    const QString name = dir.dirName();
    if (!dir.cdUp()) return false;
    const QString moved = name + QStringLiteral(".aside%1").arg(++aside);
    return dir.rename(name, moved) && dir.mkdir(name);
}

// The files sent over one connection by libcurl's easy interface, logged in
// as the Outbox upload is; false when any of them failed.
inline bool SmtpPeerSend(quint16 port, const QStringList& files) {
    CURL* curl = curl_easy_init();
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(port);
    curl_slist* rcpt = curl_slist_append(nullptr, "ann@x.org");
    rcpt = curl_slist_append(rcpt, "bob@y.org");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, "bob");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "s3cret");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "me@orvane.test");
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    bool ok = true;
    for (const QString& name : files) {
        FILE* f = std::fopen(QFile::encodeName(name).constData(), "rb");
        if (!f) return false;
        curl_easy_setopt(curl, CURLOPT_READDATA, f);
        const CURLcode rc = curl_easy_perform(curl);
        std::fclose(f);
        if (rc != CURLE_OK) {
            std::fprintf(stderr, "libcurl failed: %s\n", curl_easy_strerror(rc));
            ok = false;
            break;
        }
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(rcpt);
    return ok;
}

}  // namespace bench
