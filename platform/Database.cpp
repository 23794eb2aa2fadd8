/*
 * Opens SQLite files through Qt's SQL module and turns failed opens and statements into
 * RuntimeError. Each Database owns one uniquely named Qt connection, which it looks up by name
 * when needed and removes in its destructor. Queries are prepared, bound and run, and their rows
 * are copied into a Recordset that no longer needs the connection. A process-wide table of refused
 * files, guarded by a mutex, is consulted before every open. Check reports problems as text
 * instead of throwing.
 */
#include "Database.h"

#include "RuntimeError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

// The cursor starts at 0, so the first row is current without MoveFirst, and an empty result is at
// Eof at once. Each row needs as many values as there are names.
Recordset::Recordset(QStringList names, std::vector<QVector<QVariant>> rows)
    : m_names(std::move(names)), m_rows(std::move(rows)) {}

void Recordset::MoveFirst() {
    if (m_rows.empty()) throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
    m_pos = 0;
}

void Recordset::MoveLast() {
    if (m_rows.empty()) throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
    m_pos = static_cast<int>(m_rows.size()) - 1;
}

// May step one place past the last row, which is the Eof state: with three rows, 2 goes to 3, and
// the next call throws.
void Recordset::MoveNext() {
    if (Eof()) throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
    ++m_pos;
}

// Mirrors MoveNext: from row 0 it goes to -1, the Bof state, and a further call throws.
void Recordset::MovePrevious() {
    if (m_pos < 0) throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
    --m_pos;
}

// If a query returns two columns of the same name, the first one is found.
int Recordset::indexOf(const QString& name) const {
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool Recordset::HasField(const QString& name) const { return indexOf(name) >= 0; }

QVariant Recordset::Field(const QString& name) const {
    const int i = indexOf(name);
    // The column is checked before the row, so a wrong name is reported even when there is no
    // current row.
    if (i < 0) throw RuntimeError(Err::DbItemNotFound, QStringLiteral("Item not found in this collection."));
    if (m_pos < 0 || Eof()) throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
    return m_rows[m_pos].at(i);
}

namespace {
// Atomic, so opens on different threads never share a name; addDatabase would replace an existing
// connection of the same name.
std::atomic<int> g_connectionCounter{0};

// Files refused for the rest of the process, by absolute path, with the reason.
QMutex g_refusedLock;
// Callers must hold g_refusedLock for as long as they use the returned reference.
QHash<QString, QString>& refused() {
    static QHash<QString, QString> files;
    return files;
}
// A relative path and its absolute form lead to the same entry.
QString refusedKey(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// The statement is added with its whitespace collapsed; bound values do not appear, only their
// placeholders.
[[noreturn]] void raiseSql(const QSqlError& e, const QString& sql) {
    QString text = e.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("The statement could not be run");
    throw RuntimeError(Err::DbStatementFailed, text + QStringLiteral(" (") + sql.simplified() + QLatin1Char(')'));
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
    QSqlQuery q(db);
    // Has to be set before the query runs. It spares the driver from caching rows for backward
    // moves, which the single pass in OpenRecordset does not need.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) raiseSql(q.lastError(), sql);
    for (const QVariant& v : binds) q.addBindValue(v);
    if (!q.exec()) raiseSql(q.lastError(), sql);
    return q;
}
}  // namespace

Database::Database(QString path, QString connectionName)
    : m_path(std::move(path)), m_connectionName(std::move(connectionName)) {}

std::unique_ptr<Database> Database::Open(const QString& path, Mode mode) {
    {
        QMutexLocker lock(&g_refusedLock);
        const auto it = refused().constFind(refusedKey(path));
        if (it != refused().constEnd()) throw RuntimeError(Err::DbCannotOpen, it.value());
    }
    const QFileInfo info(path);
    // SQLite creates a missing file when opened for writing, so existence is tested first.
    if (!info.exists() || !info.isFile())
        throw RuntimeError(Err::DbCannotOpen, QStringLiteral("Could not find file '%1'.").arg(path));
    const QString name = QStringLiteral("orvdb-%1").arg(++g_connectionCounter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
        // Connection options take effect only if set before open().
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        if (mode == Mode::ReadOnly) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            const QString why = db.lastError().text();
            // Qt wants no handle left when a connection is removed, so this one is emptied first;
            // the error text was copied beforehand because it goes with the handle.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw RuntimeError(Err::DbCannotOpen, QStringLiteral("Could not open '%1': %2").arg(path, why));
        }
    }
    return std::unique_ptr<Database>(new Database(path, name));
}

Database::~Database() {
    {
        // The false keeps the lookup from opening a closed connection. The inner block ends the
        // handle before removeDatabase; queries and copies from Connection() should likewise be
        // gone before the Database is.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::Connection() const { return QSqlDatabase::database(m_connectionName, false); }

int Database::Execute(const QString& sql, const QVariantList& binds) { return ExecuteEach(sql, {binds}); }

// Preparing once saves parsing for each row. An empty list of rows runs nothing and returns 0.
// Rows run before a failure are not undone here, so callers that need all or nothing wrap the call
// in BeginTrans and CommitTrans.
int Database::ExecuteEach(const QString& sql, const std::vector<QVariantList>& bindRows) {
    QSqlQuery q(Connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) raiseSql(q.lastError(), sql);
    int affected = 0;
    for (const QVariantList& binds : bindRows) {
        for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds.at(i));
        if (!q.exec()) raiseSql(q.lastError(), sql);
        affected += q.numRowsAffected();
    }
    return affected;
}

Recordset Database::OpenRecordset(const QString& sql, const QVariantList& binds) {
    QSqlQuery q = prepared(Connection(), sql, binds);
    // Column names are taken before reading rows, so an empty result still knows its fields.
    const QSqlRecord rec = q.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    std::vector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(rec.count());
        for (int i = 0; i < rec.count(); ++i) row[i] = q.value(i);
        rows.push_back(std::move(row));
    }
    return Recordset(std::move(names), std::move(rows));
}

void Database::BeginTrans() {
    if (!Connection().transaction()) raiseSql(Connection().lastError(), QStringLiteral("BEGIN"));
}

void Database::CommitTrans() {
    if (!Connection().commit()) raiseSql(Connection().lastError(), QStringLiteral("COMMIT"));
}

// Does not throw, so it can be called while another error is being handled.
void Database::Rollback() { Connection().rollback(); }

// Names cannot be bound as parameters, so they are quoted instead; an inner quote is doubled,
// making a"b into "a""b".
QString Database::QuoteName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Tests run from cheap to costly and stop at the first problem. The texts start with "it" so that
// a caller can put them into a sentence.
QString Database::Check(const QString& path, const QStringList& tables) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("it does not exist");
    if (!info.isFile()) return QStringLiteral("it is not a file");
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        if (file.size() == 0) return QStringLiteral("it is empty (0 bytes)");
        // The length is explicit because the header's 16th byte is a NUL, at which the constructor
        // would otherwise stop. A file shorter than 16 bytes fails the comparison too.
        static const QByteArray kMagic("SQLite format 3\0", 16);
        if (file.read(kMagic.size()) != kMagic) return QStringLiteral("it is not a database of this program");
    }
    std::unique_ptr<Database> db;
    // Open also throws for a refused file, so its stored reason comes back inside this text.
    try {
        // A connection of its own that only reads; SQLite may roll back a
        // journal left by a write that was cut off, as any first read does.
        db = Open(path, Mode::ReadWrite);
    } catch (const RuntimeError& e) {
        return QStringLiteral("it cannot be opened (%1)").arg(e.Description());
    }
    // SQLite's own words for what is wrong, without the statement.
    const auto damaged = [](const QSqlQuery& q) {
        QString why = q.lastError().databaseText().trimmed();
        if (why.isEmpty()) why = q.lastError().text().trimmed();
        return QStringLiteral("it is damaged (%1)").arg(why);
    };
    // Declared after db, so this query is destroyed before the connection is removed.
    QSqlQuery check(db->Connection());
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) return damaged(check);
    // A sound file yields the single row "ok"; no row at all leaves an empty verdict, which counts
    // as damage.
    const QString verdict = check.next() ? check.value(0).toString() : QString();
    if (verdict != QLatin1String("ok"))
        return QStringLiteral("it is damaged (%1)").arg(verdict.section(QLatin1Char('\n'), 0, 0));
    QSqlQuery names(db->Connection());
    // Only the tables asked for must exist; additional ones are no obstacle.
    if (!names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) return damaged(names);
    QStringList present;
    while (names.next()) present << names.value(0).toString();
    for (const QString& table : tables)
        if (!present.contains(table, Qt::CaseInsensitive))
            return QStringLiteral("it is not a database of this program (it has no table %1)").arg(table);
    return QString();
}

// A second refusal of the same file replaces the reason. Connections already open are not
// affected.
void Database::Refuse(const QString& path, const QString& reason) {
    QMutexLocker lock(&g_refusedLock);
    refused().insert(refusedKey(path), reason);
}

bool Database::IsRefused(const QString& path) {
    QMutexLocker lock(&g_refusedLock);
    return refused().contains(refusedKey(path));
}

void Database::ClearRefusedForTesting() {
    QMutexLocker lock(&g_refusedLock);
    refused().clear();
}
