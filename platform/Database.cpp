#include "Database.h"

#include "RuntimeError.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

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

void Recordset::MoveNext() {
    if (Eof()) throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
    ++m_pos;
}

void Recordset::MovePrevious() {
    if (m_pos < 0) throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
    --m_pos;
}

int Recordset::indexOf(const QString& name) const {
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool Recordset::HasField(const QString& name) const { return indexOf(name) >= 0; }

QVariant Recordset::Field(const QString& name) const {
    const int i = indexOf(name);
    if (i < 0) throw RuntimeError(Err::DbItemNotFound, QStringLiteral("Item not found in this collection."));
    if (m_pos < 0 || Eof()) throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
    return m_rows[m_pos].at(i);
}

namespace {
std::atomic<int> g_connectionCounter{0};

[[noreturn]] void raiseSql(const QSqlError& e, const QString& sql) {
    QString text = e.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("The statement could not be run");
    throw RuntimeError(Err::DbStatementFailed, text + QStringLiteral(" (") + sql.simplified() + QLatin1Char(')'));
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
    QSqlQuery q(db);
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
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw RuntimeError(Err::DbCannotOpen, QStringLiteral("Could not find file '%1'.").arg(path));
    const QString name = QStringLiteral("orvdb-%1").arg(++g_connectionCounter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        if (mode == Mode::ReadOnly) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            const QString why = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw RuntimeError(Err::DbCannotOpen, QStringLiteral("Could not open '%1': %2").arg(path, why));
        }
    }
    return std::unique_ptr<Database>(new Database(path, name));
}

Database::~Database() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::Connection() const { return QSqlDatabase::database(m_connectionName, false); }

int Database::Execute(const QString& sql, const QVariantList& binds) { return ExecuteEach(sql, {binds}); }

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

void Database::Rollback() { Connection().rollback(); }

QString Database::QuoteName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
