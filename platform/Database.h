#pragma once

// The database layer: an existing SQLite file opened for one operation or one
// dialog, statements with bound parameters, and snapshot recordsets.

#include "Export.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

// A read-only copy of a query's rows with a current-row cursor.
class ORV_PLATFORM_API Recordset {
public:
    Recordset() = default;
    Recordset(QStringList names, std::vector<QVector<QVariant>> rows);

    bool Eof() const { return m_pos >= static_cast<int>(m_rows.size()); }
    bool Bof() const { return m_pos < 0 || m_rows.empty(); }
    bool IsEmpty() const { return m_rows.empty(); }
    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    int AbsolutePosition() const { return m_pos; }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    // The value of a column of the current row. Raises RuntimeError 3265 for a
    // column the query does not have and 3021 when there is no current row.
    QVariant Field(const QString& name) const;
    bool HasField(const QString& name) const;
    const QStringList& FieldNames() const { return m_names; }

private:
    int indexOf(const QString& name) const;

    QStringList m_names;
    std::vector<QVector<QVariant>> m_rows;
    int m_pos = 0;
};

class ORV_PLATFORM_API Database {
public:
    enum class Mode { ReadWrite, ReadOnly };

    // Opens an existing database file; never creates one. Raises RuntimeError
    // 3024 when the file does not exist, cannot be opened or was refused.
    static std::unique_ptr<Database> Open(const QString& path, Mode mode = Mode::ReadWrite);

    // Why the file cannot serve as a database holding these tables (it is not
    // a file, cannot be read, is empty, is no SQLite database, is damaged or
    // lacks a table), or an empty text when it can. Only reads the file.
    static QString Check(const QString& path, const QStringList& tables);
    // A file found unusable is refused for the rest of the process: every
    // later Open raises 3024 with this reason, so nothing writes over it.
    static void Refuse(const QString& path, const QString& reason);
    static bool IsRefused(const QString& path);
    static void ClearRefusedForTesting();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs a statement; every outside value goes in through binds ("?" marks).
    // Raises RuntimeError on failure; returns the number of rows affected.
    int Execute(const QString& sql, const QVariantList& binds = {});
    // Runs one statement for each list of binds, prepared once; raises
    // RuntimeError at the first that fails. Returns the rows affected in all.
    int ExecuteEach(const QString& sql, const std::vector<QVariantList>& bindRows);
    // Runs a query and copies its rows.
    Recordset OpenRecordset(const QString& sql, const QVariantList& binds = {});

    void BeginTrans();
    void CommitTrans();
    void Rollback();

    const QString& Path() const { return m_path; }
    QSqlDatabase Connection() const;

    // A table or column name quoted for SQL ("Order" -> "\"Order\"").
    static QString QuoteName(const QString& name);

private:
    Database(QString path, QString connectionName);

    QString m_path;
    QString m_connectionName;
};
