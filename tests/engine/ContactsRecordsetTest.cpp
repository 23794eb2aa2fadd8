// The address book's rows: natural order, finds that read the table as it is,
// and writes and deletes that touch exactly the row found.

#include "Database.h"
#include "RuntimeError.h"
#include "TestSupport.h"
#include "mContacts.h"

#include <gtest/gtest.h>

using testsupport::ErrorNumber;
using testsupport::ProgramFolder;

namespace {

class ContactsRows : public ::testing::Test {
protected:
    void add(const QVariant& id, const QString& name) {
        pf.exec(QStringLiteral("INSERT INTO Contacts (ID, Name) VALUES (?, ?)"), {id, name});
    }
    void open() {
        db = Database::Open(pf.databasePath());
        rs = std::make_unique<ContactsRecordset>(*db);
    }
    QString name() const { return rs->Field(QStringLiteral("Name")).toString(); }
    int count() const { return pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(); }

    ProgramFolder pf;
    std::unique_ptr<Database> db;
    std::unique_ptr<ContactsRecordset> rs;
};

TEST_F(ContactsRows, AnEmptyTableIsAtBothEndsAndRefusesMoves) {
    open();
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(ErrorNumber([&] { rs->MoveFirst(); }), 3021);
    EXPECT_EQ(ErrorNumber([&] { rs->Field(QStringLiteral("Name")); }), 3021);
    EXPECT_EQ(rs->NextID(), 1);
    rs->FindFirst(1);
    EXPECT_TRUE(rs->NoMatch());
}

TEST_F(ContactsRows, TwinIdsAreFoundFirstAndTouchedOneAtATime) {
    add(7, QStringLiteral("a"));
    add(5, QStringLiteral("first five"));
    add(5, QStringLiteral("second five"));
    add(QVariant(), QStringLiteral("no id"));
    open();
    rs->MoveFirst();
    EXPECT_EQ(name(), QStringLiteral("a"));  // natural order
    rs->FindFirst(5);
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(name(), QStringLiteral("first five"));
    rs->Edit();
    rs->SetField(QStringLiteral("Name"), QStringLiteral("edited"));
    rs->Update();
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Name='second five'")).toInt(), 1);
    rs->Delete();
    EXPECT_EQ(count(), 3);
    // After a delete no row is current; the next row follows.
    EXPECT_EQ(ErrorNumber([&] { rs->Field(QStringLiteral("Name")); }), 3167);
    EXPECT_FALSE(rs->Bof() || rs->Eof());
    rs->MoveNext();
    EXPECT_EQ(name(), QStringLiteral("second five"));
    EXPECT_EQ(rs->NextID(), 8);
}

TEST_F(ContactsRows, FindsSeeRowsChangedBehindTheSet) {
    add(1, QStringLiteral("one"));
    add(2, QStringLiteral("two"));
    open();
    pf.exec(QStringLiteral("UPDATE Contacts SET Name='renamed' WHERE ID=1"));
    pf.exec(QStringLiteral("DELETE FROM Contacts WHERE ID=2"));
    rs->FindFirst(1);
    EXPECT_EQ(name(), QStringLiteral("renamed"));
    rs->FindFirst(2);
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(name(), QStringLiteral("renamed"));  // the current row stays
    // A row gone behind the set cannot be updated.
    rs->MoveLast();
    rs->Edit();
    rs->SetField(QStringLiteral("Name"), QStringLiteral("x"));
    EXPECT_EQ(ErrorNumber([&] { rs->Update(); }), 3167);
}

TEST_F(ContactsRows, ANewRowGoesLastWithoutBecomingCurrentAndBookmarksLeadBack) {
    add(3, QStringLiteral("three"));
    open();
    rs->MoveFirst();
    const qint64 mark = rs->Bookmark();
    rs->AddNew();
    rs->SetField(QStringLiteral("ID"), 4.0);
    rs->SetField(QStringLiteral("Name"), QStringLiteral("four"));
    rs->Update();
    EXPECT_EQ(name(), QStringLiteral("three"));
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveLast();
    EXPECT_EQ(name(), QStringLiteral("four"));
    rs->SetBookmark(mark);
    EXPECT_EQ(name(), QStringLiteral("three"));
    // Columns not set are written as Null; an unknown column is refused.
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE ID=4 AND City IS NULL")).toInt(), 1);
    rs->Edit();
    EXPECT_EQ(ErrorNumber([&] { rs->SetField(QStringLiteral("Nope"), 1); }), 3265);
    // Deleting the last row leaves an empty set at both ends.
    rs->Delete();
    rs->MoveFirst();
    rs->Delete();
    EXPECT_TRUE(rs->Bof() && rs->Eof());
    EXPECT_EQ(count(), 0);
}

}  // namespace
