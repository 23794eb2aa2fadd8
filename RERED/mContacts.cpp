/*
 * Reads the whole Contacts table into memory once and moves a cursor over those rows. m_pos and
 * m_currentDeleted together describe the cursor, and every read of the current row goes through
 * current(). A write collects its values in m_buffer: AddNew or Edit opens it, SetField fills it,
 * and Update sends it to the database and then copies it into the rows held here.
 */
#include "mContacts.h"

#include "Database.h"
#include "RuntimeError.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Raised for reading a row just deleted through this set, and for an update that matched no row in
// the table.
constexpr int kRecordDeleted = 3167;
constexpr int kUpdateWithoutAddNew = 3020;

[[noreturn]] void noCurrentRecord() {
    throw RuntimeError(Err::DbNoCurrentRecord, QStringLiteral("No current record."));
}

// Keeps the order of Columns(), so in a SELECT that puts rowid first, column i is result value i +
// 1.
QString columnList() { return ContactsRecordset::Columns().join(QLatin1Char(',')); }

}  // namespace

const QStringList& ContactsRecordset::Columns() {
    static const QStringList columns = {
        QStringLiteral("ID"),     QStringLiteral("Name"),     QStringLiteral("Address"),
        QStringLiteral("City"),   QStringLiteral("Phone1"),   QStringLiteral("Phone2"),
        QStringLiteral("Comments"), QStringLiteral("EmailAddress1"), QStringLiteral("EmailAddress2"),
    };
    return columns;
}

ContactsRecordset::ContactsRecordset(Database& db) : m_db(db) {
    // Read straight into the rows: the address book may be large.
    const QString sql = QStringLiteral("SELECT rowid,%1 FROM Contacts ORDER BY rowid").arg(columnList());
    QSqlQuery q(m_db.Connection());
    // The result is walked once from front to back, so the query need not keep rows already
    // passed.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw RuntimeError(Err::DbStatementFailed, q.lastError().text().trimmed() + QStringLiteral(" (") + sql + QLatin1Char(')'));
    // Each Row holds a fixed array of kColumnCount values. A column added to Columns() needs that
    // constant raised too, or the copies in Update would run past the array.
    Q_ASSERT(Columns().size() == kColumnCount);
    while (q.next()) {
        Row& row = m_rows.emplace_back();
        row.rowid = q.value(0).toLongLong();
        for (int i = 0; i < kColumnCount; ++i) row.values[static_cast<size_t>(i)] = q.value(i + 1);
    }
}

// Position -1 is reached by MovePrevious from the first row.
bool ContactsRecordset::Bof() const { return m_rows.empty() || m_pos < 0; }

// Right after a delete of the last row the set is not yet past its end: the
// deleted row is still the (unreadable) current one.
bool ContactsRecordset::Eof() const {
    return m_rows.empty() || (m_pos >= static_cast<int>(m_rows.size()) && !m_currentDeleted);
}

void ContactsRecordset::MoveFirst() {
    if (m_rows.empty()) noCurrentRecord();
    m_pos = 0;
    m_currentDeleted = false;
}

void ContactsRecordset::MoveLast() {
    if (m_rows.empty()) noCurrentRecord();
    m_pos = static_cast<int>(m_rows.size()) - 1;
    m_currentDeleted = false;
}

void ContactsRecordset::MoveNext() {
    // After deleting the last of 3 rows, m_pos is 2 and the size is 2, yet Eof() is still false,
    // so this move is allowed. It only clears the flag, and from then on Eof() is true.
    if (Eof()) noCurrentRecord();
    // After a delete the position already names the row that followed.
    if (m_currentDeleted)
        m_currentDeleted = false;
    else
        ++m_pos;
}

void ContactsRecordset::MovePrevious() {
    if (Bof()) noCurrentRecord();
    m_currentDeleted = false;
    // This step also holds after a delete: the erased row's place was taken by its follower, so
    // m_pos - 1 names the row before the deleted one.
    --m_pos;
}

const ContactsRecordset::Row& ContactsRecordset::current() const {
    // Tested first, because after a delete m_pos already names the following row, or lies past the
    // end, and would give the wrong record.
    if (m_currentDeleted) throw RuntimeError(kRecordDeleted, QStringLiteral("Record is deleted."));
    if (Bof() || Eof()) noCurrentRecord();
    return m_rows[static_cast<size_t>(m_pos)];
}

int ContactsRecordset::columnIndex(const QString& column) const {
    // The exact spelling is tried first; the loop below accepts any letter case.
    const int i = static_cast<int>(Columns().indexOf(column, 0));
    if (i >= 0) return i;
    for (int j = 0; j < Columns().size(); ++j)
        if (Columns().at(j).compare(column, Qt::CaseInsensitive) == 0) return j;
    throw RuntimeError(Err::DbItemNotFound, QStringLiteral("Item not found in this collection."));
}

int ContactsRecordset::indexOfRowid(qint64 rowid) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].rowid == rowid) return static_cast<int>(i);
    return -1;
}

QVariant ContactsRecordset::Field(const QString& column) const {
    // The column is looked up before the row, so an unknown name is reported even when no row is
    // current.
    const int i = columnIndex(column);
    return current().values.at(static_cast<size_t>(i));
}

void ContactsRecordset::FindFirst(std::int32_t id) {
    // Set before the query, so a query that raises leaves NoMatch() true and the position
    // untouched.
    m_noMatch = true;
    Recordset found = m_db.OpenRecordset(
        QStringLiteral("SELECT rowid AS orv_rowid,%1 FROM Contacts WHERE ID=? ORDER BY rowid").arg(columnList()),
        {QVariant(id)});
    if (found.IsEmpty()) return;
    for (found.MoveFirst(); !found.Eof(); found.MoveNext()) {
        const int index = indexOfRowid(found.Field(QStringLiteral("orv_rowid")).toLongLong());
        if (index < 0) continue;  // added by someone else: not part of this set
        Row& row = m_rows[static_cast<size_t>(index)];
        // The row held in memory takes the values just read, so Field() then shows the table's
        // present state.
        for (int i = 0; i < kColumnCount; ++i) row.values[static_cast<size_t>(i)] = found.Field(Columns().at(i));
        m_pos = index;
        m_currentDeleted = false;
        m_noMatch = false;
        return;
    }
}

void ContactsRecordset::AddNew() {
    m_writing = Writing::New;
    // Every column starts as an empty variant; those that SetField does not reach are written that
    // way.
    m_buffer = QVector<QVariant>(static_cast<int>(Columns().size()));
}

void ContactsRecordset::Edit() {
    // current() raises before anything is changed, so a failed Edit leaves an earlier buffer and
    // writing state alone.
    const Row& row = current();
    m_buffer = QVector<QVariant>(row.values.begin(), row.values.end());
    m_writing = Writing::Existing;
}

void ContactsRecordset::SetField(const QString& column, const QVariant& value) {
    if (m_writing == Writing::None)
        throw RuntimeError(kUpdateWithoutAddNew, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    m_buffer[columnIndex(column)] = value;
}

void ContactsRecordset::Update() {
    const Writing writing = m_writing;
    if (writing == Writing::None)
        throw RuntimeError(kUpdateWithoutAddNew, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    // Cleared before the statement runs: after a failed Update, a new AddNew or Edit must come
    // first.
    m_writing = Writing::None;
    QVariantList binds(m_buffer.begin(), m_buffer.end());
    if (writing == Writing::New) {
        QStringList marks;
        for (int i = 0; i < Columns().size(); ++i) marks << QStringLiteral("?");
        m_db.Execute(QStringLiteral("INSERT INTO Contacts (%1) VALUES (%2)").arg(columnList(), marks.join(QLatin1Char(','))),
                     binds);
        // SQLite keeps this value per connection, so it is asked for through the same m_db right
        // after the insert.
        Recordset last = m_db.OpenRecordset(QStringLiteral("SELECT last_insert_rowid() AS orv_rowid"));
        Row row;
        row.rowid = last.Field(QStringLiteral("orv_rowid")).toLongLong();
        std::copy(m_buffer.begin(), m_buffer.end(), row.values.begin());
        m_rows.push_back(std::move(row));
        return;
    }
    // The row is found by the present position, not by one remembered in Edit, so no move, find or
    // delete may come between Edit and Update.
    Row& row = m_rows[static_cast<size_t>(m_pos)];
    QStringList sets;
    for (const QString& c : Columns()) sets << c + QStringLiteral("=?");
    // The rowid is bound last because its mark stands last, in the WHERE clause.
    binds << QVariant(row.rowid);
    // No row changed means the row has left the table since it was read; the copy in memory then
    // stays as it was.
    if (m_db.Execute(QStringLiteral("UPDATE Contacts SET %1 WHERE rowid=?").arg(sets.join(QLatin1Char(','))), binds) == 0)
        throw RuntimeError(kRecordDeleted, QStringLiteral("Record is deleted."));
    std::copy(m_buffer.begin(), m_buffer.end(), row.values.begin());
}

void ContactsRecordset::Delete() {
    const Row& row = current();
    // The table comes first: if the statement raises, the rows and the position here are
    // unchanged.
    m_db.Execute(QStringLiteral("DELETE FROM Contacts WHERE rowid=?"), {QVariant(row.rowid)});
    m_rows.erase(m_rows.begin() + m_pos);
    // With no rows left there is no deleted row to step away from; the set is simply empty, at Bof
    // and Eof at once.
    m_currentDeleted = !m_rows.empty();
}

qint64 ContactsRecordset::Bookmark() const { return current().rowid; }

void ContactsRecordset::SetBookmark(qint64 bookmark) {
    // A bookmark is a rowid, not a position, so it still finds its row after deletes have shifted
    // the others.
    const int index = indexOfRowid(bookmark);
    if (index < 0) noCurrentRecord();
    m_pos = index;
    m_currentDeleted = false;
}

std::int32_t ContactsRecordset::NextID() const {
    // Asks the table rather than the rows in memory, so contacts stored elsewhere since the set
    // was opened count too. MAX over an empty table gives one row holding Null, which leads to 1;
    // a highest ID of 41 gives 42.
    Recordset top = m_db.OpenRecordset(QStringLiteral("SELECT MAX(ID) AS orv_top FROM Contacts"));
    const QVariant highest = top.Field(QStringLiteral("orv_top"));
    if (highest.isNull() || !highest.isValid()) return 1;
    return static_cast<std::int32_t>(highest.toLongLong()) + 1;
}
