#pragma once

// The program folder of a benchmark's run: a temporary folder holding the
// shipped "Toolbars.Mdb" (and "Mail.Mdb" when asked), the six mail folders
// and any further folders named, taken as the program folder and as the mail
// folders' base until it goes. A main window opened on it finds its toolbar
// layouts, as an installed program does, and asks nobody anything.
//
// A folder of tens of thousands of files is made InMemory where there is a
// memory file system: on a disk that discards the blocks of deleted files,
// making and removing them takes minutes when the machine is busy, far
// longer than the work timed on them.

#include "Runtime.h"
#include "mMail.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <initializer_list>

namespace bench {

class ProgramFolder {
public:
    enum Place { OnDisk, InMemory };

    explicit ProgramFolder(std::initializer_list<const char*> more = {}, bool mailDatabase = false,
                           Place place = OnDisk)
        : m_dir(base(place) + QStringLiteral("/orvane-bench-XXXXXX")) {
        m_ok = m_dir.isValid() && copyShipped("Toolbars.Mdb") && (!mailDatabase || copyShipped("Mail.Mdb"));
        for (const char* sub : {"Inbox", "SentItems", "Outbox", "DeletedItems", "Attachments", "Downloads"})
            m_ok = QDir(m_dir.path()).mkdir(QLatin1String(sub)) && m_ok;
        for (const char* sub : more) m_ok = QDir(m_dir.path()).mkdir(QLatin1String(sub)) && m_ok;
        if (!m_ok) std::fprintf(stderr, "the program folder could not be made in %s\n", qPrintable(m_dir.path()));
        SetAppPathForTesting(m_dir.path());
        mMail::MailFoldersSet(m_dir.path());
    }
    ~ProgramFolder() { SetAppPathForTesting(QString()); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // False when a file or folder could not be made.
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    // A folder in it, ending in "/".
    QString sub(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/'); }

private:
    static QString base(Place place) {
        const QString memory = QStringLiteral("/dev/shm");
        return place == InMemory && QDir(memory).exists() ? memory : QDir::tempPath();
    }
    bool copyShipped(const char* name) {
        return QFile::copy(QStringLiteral(ORV_BIN_DIR "/") + QLatin1String(name), m_dir.filePath(QLatin1String(name)));
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
};

}  // namespace bench
