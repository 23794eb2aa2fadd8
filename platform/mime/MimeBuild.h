#pragma once

// The building side of the MIME control: the recipients, sender, subject and
// parts of a new message, and its encoding into a file.

#include "MimeExport.h"

#include <QString>
#include <QStringList>
#include <deque>

// Addresses of one recipient field, in the order they were added. An entry is
// a bare address or a display name with the address in "<" and ">".
class ORV_MIME_API MimeAddressList {
public:
    void Clear() { m_items.clear(); }
    // Each line of the text (CR or LF ends one) is an entry of its own; blank
    // lines are not added.
    void Add(const QString& address);
    int Count() const { return static_cast<int>(m_items.size()); }
    // 1-based; RuntimeError 9 out of range.
    const QString& Item(int index) const;
    const QStringList& Items() const { return m_items; }

private:
    QStringList m_items;
};

// One part of a message being built: a text (ContentData) or a file (ContentFile).
class ORV_MIME_API MimeSubPart {
public:
    const QString& ContentData() const { return m_contentData; }
    void SetContentData(const QString& text) { m_contentData = text; }
    const QString& ContentFile() const { return m_contentFile; }
    void SetContentFile(const QString& path) { m_contentFile = path; }

private:
    QString m_contentData;
    QString m_contentFile;
};

class ORV_MIME_API MimeSubParts {
public:
    // A new empty part at the end; the reference stays valid until Clear.
    MimeSubPart& Add() { return m_parts.emplace_back(); }
    int Count() const { return static_cast<int>(m_parts.size()); }
    // 1-based; RuntimeError 9 out of range.
    MimeSubPart& Item(int index);
    const MimeSubPart& Item(int index) const;
    void Clear() { m_parts.clear(); }
    auto begin() const { return m_parts.begin(); }
    auto end() const { return m_parts.end(); }

private:
    std::deque<MimeSubPart> m_parts;
};

// Everything of a message being built.
struct ORV_MIME_API MimeBuild {
    MimeAddressList to;
    MimeAddressList cc;
    QString from;
    QString subject;
    MimeSubParts subParts;

    void Clear() {
        to.Clear();
        cc.Clear();
        from.clear();
        subject.clear();
        subParts.Clear();
    }

    // Writes the message as RFC 822 text with CR LF line ends: Date, From, To,
    // Cc, Subject, Message-ID and MIME-Version come before the first
    // Content-Type line; texts outside ASCII are encoded (RFC 2047 in fields,
    // quoted-printable or base64 in bodies). The first text part is the body;
    // every file part is attached under its file name (base64). With no file
    // part the message is one text/plain part; otherwise multipart/mixed.
    // The file is replaced only when the whole message was written. Raises
    // RuntimeError when a part's file cannot be read or the file cannot be
    // written. Returns True.
    bool Encode(const QString& file) const;
};
