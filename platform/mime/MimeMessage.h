#pragma once

// The MIME control: loads a stored message (RFC 822 and MIME text), lists its
// leaf parts in order, gives the decoded text of its text parts and writes
// every other part as a file into the attachment folder.

#include "MimeBuild.h"

#include <QObject>
#include "MimeExport.h"

#include <QString>
#include <QStringList>
#include <vector>


class ORV_MIME_API MimePart {
public:
    // The part's text, decoded from its transfer encoding and its charset;
    // empty for a part written as a file.
    const QString& ContentData() const { return m_contentData; }
    // Full path of the file this part was written to; empty when none.
    const QString& ContentFile() const { return m_contentFile; }
    // "type/subtype", lower case.
    const QString& ContentType() const { return m_contentType; }

private:
    friend class MimeMessage;
    QString m_contentData;
    QString m_contentFile;
    QString m_contentType;
};

class ORV_MIME_API MimeParts {
public:
    int Count() const { return static_cast<int>(m_parts.size()); }
    // 1-based; RuntimeError 9 out of range.
    const MimePart& Item(int index) const;
    auto begin() const { return m_parts.begin(); }
    auto end() const { return m_parts.end(); }

private:
    friend class MimeMessage;
    std::vector<MimePart> m_parts;
};

class ORV_MIME_API MimeMessage : public QObject {
    Q_OBJECT
public:
    explicit MimeMessage(QObject* parent = nullptr);
    ~MimeMessage() override;

    // The folder that attachment files are written into; empty writes none.
    QString AttachmentDir() const { return m_attachmentDir; }
    void SetAttachmentDir(const QString& folder) { m_attachmentDir = folder; }
    // True replaces a file of the same name; False picks a free name "name (2).ext".
    bool Overwrite() const { return m_overwrite; }
    void SetOverwrite(bool overwrite) { m_overwrite = overwrite; }

    // Parses the file. True when it holds a message (at least one header
    // field). A file that begins with the 4-byte text prefix of the store's
    // writer is read after those bytes, and its parts are never written as
    // files (it is a stored header text). Attachment names are reduced to one
    // safe file name inside AttachmentDir.
    bool Load(const QString& file);
    // Whether Load would take a file with these bytes: the same rule applied
    // to bytes already read (a regular file's whole content), without
    // extracting or keeping anything.
    static bool Loads(const QByteArray& fileBytes);
    // Forgets the loaded message (the folder and overwrite settings stay).
    void Reset();

    // Leaf parts of a multipart message in order (nested multiparts walked
    // depth first); none for a single-part message. At most 10,000 parts,
    // from multiparts nested at most 100 deep: what lies past that is not
    // loaded, and PartsCut says so.
    const MimeParts& Parts() const { return m_parts; }
    // True when the loaded message holds more parts, or deeper nesting, than
    // Parts gives; PartsLeftOut counts the leaf parts it left out.
    bool PartsCut() const { return m_partsCut; }
    int PartsLeftOut() const { return m_partsLeftOut; }
    // The message's Content-Type as a list: entry 0 "type/subtype", then one
    // entry per parameter as name="value". When the message itself was
    // written as a file, entry 1 is name="the file's name".
    QString ContentTypeList(int index) const;
    // The entry whose type (entry 0) or parameter name equals key, ignoring
    // case; "" when there is none.
    QString ContentTypeList(const QString& key) const;
    // The text of a single-part text message (also when it was written as a
    // file); empty otherwise.
    const QString& ContentData() const { return m_contentData; }
    // Full path of the file a single-part message was written to.
    const QString& ContentFile() const { return m_contentFile; }

    // ---- Building a new message (MimeBuild.cpp); Reset clears it too ----
    MimeAddressList& ToList() { return m_build.to; }
    MimeAddressList& CcList() { return m_build.cc; }
    const QString& From() const { return m_build.from; }
    void SetFrom(const QString& address) { m_build.from = address; }
    const QString& Subject() const { return m_build.subject; }
    void SetSubject(const QString& subject) { m_build.subject = subject; }
    // After a Load, the loaded message's values are on this side too: From and
    // Subject decoded, To and Cc entries in order ("Name <addr>" or the bare
    // address, groups given as their members), and Date() its raw value. Each
    // is one line: control characters become blanks, and display names lose
    // "<" and ">".
    const QString& Date() const { return m_date; }
    // Reading stops after kMaxAddresses entries of To and of Cc; true when a
    // loaded message had more.
    static constexpr int kMaxAddresses = 1000;
    bool AddressesCut() const { return m_addressesCut; }
    // The parts of the new message: the first text is its body, every part
    // with a ContentFile an attachment.
    MimeSubParts& SubParts() { return m_build.subParts; }
    // Encodes the new message into the file (see MimeBuild::Encode). Raises
    // RuntimeError when a part's file cannot be read or the file not written.
    bool Encode(const QString& file);

Q_SIGNALS:
    // Raised while a message is loaded: the share done, status 0 working and
    // 1 finished, and the 1-based number of the part just handled (0 for the
    // message itself).
    void OnProgress(int nPercentComplete, int nStatus, int nPart);

private:
    struct Loader;
    QString m_attachmentDir;
    bool m_overwrite = false;
    MimeParts m_parts;
    int m_partsLeftOut = 0;
    bool m_partsCut = false;
    QStringList m_contentTypeList;
    QString m_contentData;
    QString m_contentFile;
    MimeBuild m_build;
    QString m_date;
    bool m_addressesCut = false;
};
