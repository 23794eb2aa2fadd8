/*
 * Builds the throwaway state a test runs on and takes the process-wide parts down again. SQL
 * passes through withConnection, which opens a connection for the length of one call, and run,
 * which turns a failed prepare or exec into an exception. ProgramFolder sets the application path
 * and MsgBoxRecorder the message box handler in their constructors, and their destructors clear
 * them, so keep one of each alive at a time. The free functions at the end hold no state.
 */
#include "TestSupport.h"

#include "MsgBox.h"
#include "Runtime.h"
#include "RuntimeError.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <stdexcept>

namespace testsupport {

namespace {
// Gives each connection a name of its own, because addDatabase with a name already in use replaces
// that connection.
std::atomic<int> g_counter{0};

template <class F>
void withConnection(const QString& path, F&& f) {
    const QString name = QStringLiteral("testsupport-%1").arg(++g_counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) throw std::runtime_error("cannot open test database");
        f(db);
        db.close();
    }
    // Qt wants no database or query object on the connection alive here, so db ends with the inner
    // block and callers keep their queries inside f.
    QSqlDatabase::removeDatabase(name);
}

// Values bind by position, the first to the first "?". The returned query stands before its first
// row, so a reader calls next() first.
QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) throw std::runtime_error(("prepare failed: " + sql + " " + q.lastError().text()).toStdString());
    for (const QVariant& v : binds) q.addBindValue(v);
    if (!q.exec()) throw std::runtime_error(("exec failed: " + sql + " " + q.lastError().text()).toStdString());
    return q;
}
}  // namespace

void MakeDatabase(const QString& sqlScript, const QString& target) {
    QFile f(sqlScript);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read SQL script");
    QString script;
    // Comment lines go before the split, or a ";" in one would cut it: "-- a; b" would leave " b"
    // to run as a statement.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--"))) script += line + QLatin1Char('\n');
    withConnection(target, [&](QSqlDatabase& db) {
        // The split knows nothing of quotes, so a script must not hold ";" inside a string or a
        // trigger body. The blank rest after the last ";" is skipped.
        for (const QString& statement : script.split(QLatin1Char(';')))
            if (!statement.trimmed().isEmpty()) run(db, statement, {});
    });
}

ProgramFolder::ProgramFolder(bool withDatabase, bool withFolders) {
    if (withDatabase) MakeDatabase(QStringLiteral(ORV_MAIL_SQL), databasePath());
    if (withFolders)
        for (const char* folder : {"Inbox", "SentItems", "Outbox", "DeletedItems", "Attachments", "Downloads"})
            QDir(path()).mkdir(QLatin1String(folder));
    SetAppPathForTesting(path());
}

// Clears the path while the folder still exists; m_dir removes it after this body has run.
ProgramFolder::~ProgramFolder() { SetAppPathForTesting(QString()); }

void ProgramFolder::exec(const QString& sql, const QVariantList& binds) const {
    withConnection(databasePath(), [&](QSqlDatabase& db) { run(db, sql, binds); });
}

// Gives the first column of the first row, or an invalid QVariant when there is no row.
QVariant ProgramFolder::scalar(const QString& sql, const QVariantList& binds) const {
    QVariant result;
    withConnection(databasePath(), [&](QSqlDatabase& db) {
        QSqlQuery q = run(db, sql, binds);
        if (q.next()) result = q.value(0);
    });
    return result;
}

QStringList ProgramFolder::listing() const {
    QStringList out;
    QDirIterator it(path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(path()).relativeFilePath(it.next());
    // The iterator promises no order, so the sort is what makes two listings comparable.
    out.sort();
    return out;
}

MsgBoxRecorder::MsgBoxRecorder() {
    // The handler keeps this, so the recorder must stay at its address until the destructor clears
    // the handler.
    SetMsgBoxHandler([this](const QString& prompt, int style, const QString& title) {
        m_shown.push_back({prompt, style, title});
        if (!m_answers.empty()) {
            const int a = m_answers.front();
            m_answers.erase(m_answers.begin());
            return a;
        }
        // The low three bits of style name the button set. Style 36 gives 36 & 7 = 4 and so 6
        // (Yes); style 64 gives 0 and so 1.
        switch (style & 7) {
            case 3:
            case 4: return 6;
            default: return 1;
        }
    });
}

MsgBoxRecorder::~MsgBoxRecorder() { SetMsgBoxHandler({}); }

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any events.
    while (!condition()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Exceptions of other types pass through to the caller.
int ErrorNumber(const std::function<void()>& call) {
    try {
        call();
    } catch (const RuntimeError& e) {
        return e.Number();
    }
    return 0;
}

QByteArray RandomBytes(qsizetype n, quint32 seed) {
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < n; ++i) out[i] = static_cast<char>(gen.bounded(256));
    return out;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(bytes);
}

// Lengths count UTF-16 units, so an emoji takes two, and trimming can leave a text shorter than
// its name says.
std::vector<std::pair<std::string, QString>> HeaderSubjects() {
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    const std::pair<const char*, QString> seeds[] = {
        {"hebrew", u("שלום עולם זה נושא ארוך בעברית ")},
        {"arabic", u("مَرْحَبًا بِكُمْ فِي الْعَالَمِ ")},
        {"emoji", u("😀🎉🚀👍🏽")},
        {"latin", u("Café crème à l'été, naïve façade ")},
        {"mixed", u("Re: report 2024 — שלום 😀 done ")},
    };
    std::vector<std::pair<std::string, QString>> out;
    for (const auto& [name, seed] : seeds)
        for (const int length : {1, 20, 75, 76, 200, 900}) {
            QString text;
            while (text.size() < length) text += seed;
            text.truncate(length);
            // A cut can split a surrogate pair. The emoji seed has 10 units, so at 75 the last
            // unit is a high surrogate and the text ends at 74.
            if (text.back().isHighSurrogate()) text.chop(1);
            text = text.trimmed();
            // At length 1 the emoji text has just lost its only unit, so it becomes one whole
            // emoji of two units.
            if (text.isEmpty()) text = seed.left(seed.at(0).isHighSurrogate() ? 2 : 1);
            out.emplace_back(std::string(name) + " " + std::to_string(length), text);
        }
    out.emplace_back("hebrew word", QString(300, QChar(0x05D0)));
    return out;
}

}  // namespace testsupport
