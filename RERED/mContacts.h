#pragma once

// The address book: the rows of the table Contacts of "Mail.Mdb" in their
// natural (stored) order, with a current row that the contacts picker and the
// contact editor move and write through together.
//
// A contact's ID is not a key: two rows may carry the same ID. FindFirst makes
// the first row of an ID current, and every write or delete then addresses
// that very row (by its rowid), so one delete never removes two contacts.
//
// Each find reads the table again for its ID, so a row deleted or changed by
// someone else since the set was opened is seen as it is now. Failures of the
// database raise RuntimeError.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <cstdint>
#include <vector>

class Database;

class ContactsRecordset {
public:
    // The columns in the order every save writes them.
    static const QStringList& Columns();

    // Reads every row of Contacts; raises when the table cannot be read.
    explicit ContactsRecordset(Database& db);

    // Before the first row / past the last one (both on an empty set). Named
    // like the database layer's Recordset (EOF is a C macro).
    bool Bof() const;
    bool Eof() const;
    int RecordCount() const { return static_cast<int>(m_rows.size()); }

    // Moves raise RuntimeError 3021 on an empty set, and MoveNext at the end
    // or MovePrevious before the start as well.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    // A column of the current row (Null for a Null column). Raises 3021 with
    // no current row, 3167 when the current row was deleted, 3265 for a
    // column the table does not have.
    QVariant Field(const QString& column) const;

    // Makes the first row (natural order) whose ID equals id current. With no
    // such row NoMatch() is True and the current row stays as it was.
    void FindFirst(std::int32_t id);
    bool NoMatch() const { return m_noMatch; }

    // AddNew starts a new row, Edit the editing of the current one; SetField
    // sets a column of the row being written; Update stores it. A stored new
    // row goes to the end and does not become current.
    void AddNew();
    void Edit();
    void SetField(const QString& column, const QVariant& value);
    void Update();
    // Deletes the current row from the table. Afterwards no row is current
    // until the next move or find; MoveNext goes to the row after it.
    void Delete();

    // The current row's identity, and a way back to it (3021 when it is gone).
    qint64 Bookmark() const;
    void SetBookmark(qint64 bookmark);

    // The ID a new contact gets: the highest ID in the table plus 1, or 1.
    std::int32_t NextID() const;

private:
    // The columns of Columns(), in its order.
    static constexpr int kColumnCount = 9;
    struct Row {
        qint64 rowid = 0;
        std::array<QVariant, kColumnCount> values;
    };
    enum class Writing { None, New, Existing };

    const Row& current() const;
    int columnIndex(const QString& column) const;
    int indexOfRowid(qint64 rowid) const;

    Database& m_db;
    std::vector<Row> m_rows;
    int m_pos = 0;
    bool m_currentDeleted = false;
    bool m_noMatch = false;
    Writing m_writing = Writing::None;
    QVector<QVariant> m_buffer;
};
