#pragma once

// What every test program shares: a temporary program folder with its own
// "Mail.Mdb", a recorder that answers message boxes, and waiting helpers.

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <utility>

namespace testsupport {

// A fresh program folder for one test; AppPath() points at it while it lives.
class ProgramFolder {
public:
    // withDatabase: make "Mail.Mdb" from the shipped script; withFolders: the six mail folders.
    explicit ProgramFolder(bool withDatabase = true, bool withFolders = true);
    ~ProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString databasePath() const { return file(QStringLiteral("Mail.Mdb")); }
    // Runs SQL with bound values on this folder's "Mail.Mdb".
    void exec(const QString& sql, const QVariantList& binds = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& binds = {}) const;
    // Every file and folder below the program folder (relative paths, sorted).
    QStringList listing() const;

private:
    QTemporaryDir m_dir;
};

// Makes a database file from an SQL script (statements separated by ";").
void MakeDatabase(const QString& sqlScript, const QString& target);

// Records every message box and answers from a script (default: the first button).
class MsgBoxRecorder {
public:
    struct Shown {
        QString prompt;
        int style;
        QString title;
    };
    MsgBoxRecorder();
    ~MsgBoxRecorder();
    void answerWith(std::vector<int> answers) { m_answers = std::move(answers); }
    const std::vector<Shown>& shown() const { return m_shown; }

private:
    std::vector<Shown> m_shown;
    std::vector<int> m_answers;
};

// Runs the event loop until the condition holds or the time runs out.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The number of the RuntimeError the call raises (0 when it raises none).
int ErrorNumber(const std::function<void()>& call);

// Reproducible random bytes.
QByteArray RandomBytes(qsizetype n, quint32 seed);

// Subjects people write, named: Hebrew, Arabic with combining marks, emoji
// (4-byte characters), Latin-1 accents and mixed ASCII, each at 1, 20, 75,
// 76, 200 and 900 characters, and one long word of a script without blanks.
std::vector<std::pair<std::string, QString>> HeaderSubjects();

// Bytes of a file (empty when it does not exist).
QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace testsupport
