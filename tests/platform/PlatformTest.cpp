// The database layer and the file-system component.

#include "Database.h"
#include "FileSystemAccess.h"
#include "RuntimeError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

using testsupport::ErrorNumber;

TEST(DatabaseLayer, OpensOnlyExistingFilesAndBindsEveryValue) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("Mail.Mdb"));
    // Opening must fail without leaving a new, empty file behind, hence the check for the file
    // straight after.
    EXPECT_EQ(ErrorNumber([&] { Database::Open(missing); }), Err::DbCannotOpen);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // The database is now created under the same path, so from here on the name "missing" refers
    // to a file that exists.
    testsupport::MakeDatabase(QStringLiteral(ORV_MAIL_SQL), missing);
    auto db = Database::Open(missing);
    // Pasted into the statement, the quote and bracket would end the VALUES list and the rest
    // would drop the table. Bound to a question mark it is just a name, and the query finds it
    // again unchanged.
    const QString hostile = QStringLiteral("x'); DROP TABLE Contacts; --");
    db->Execute(QStringLiteral("INSERT INTO Contacts (ID, Name) VALUES (?, ?)"), {1, hostile});
    Recordset rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Contacts WHERE Name=?"), {hostile});
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Field(QStringLiteral("name")).toString(), hostile);  // column names ignore case
    // An unknown column on a current row and a known column past the last row are different
    // errors; the second is tested after MoveNext.
    EXPECT_EQ(ErrorNumber([&] { rs.Field(QStringLiteral("Nope")); }), Err::DbItemNotFound);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(ErrorNumber([&] { rs.Field(QStringLiteral("Name")); }), Err::DbNoCurrentRecord);
    EXPECT_EQ(ErrorNumber([&] { db->Execute(QStringLiteral("SELECT * FROM NoTable")); }), Err::DbStatementFailed);
    // Gives up the writable handle before the same file is opened read-only.
    db.reset();

    auto ro = Database::Open(missing, Database::Mode::ReadOnly);
    // COUNT(*) yields one row even for an empty table, so the field can be read without testing
    // Eof first. The count is 1 for the single insert above.
    EXPECT_EQ(ro->OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM Contacts")).Field(QStringLiteral("n")).toInt(), 1);
    EXPECT_NE(ErrorNumber([&] { ro->Execute(QStringLiteral("DELETE FROM Contacts")); }), 0);
}

TEST(DatabaseLayer, ATransactionRollsBackAsAWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mail.Mdb"));
    testsupport::MakeDatabase(QStringLiteral(ORV_MAIL_SQL), path);
    auto db = Database::Open(path);
    // Written before BeginTrans, so the rollback must not touch it.
    db->Execute(QStringLiteral("INSERT INTO FavoritesSites (SiteAddress) VALUES ('a')"));
    db->BeginTrans();
    db->Execute(QStringLiteral("DELETE FROM FavoritesSites"));
    db->Execute(QStringLiteral("INSERT INTO FavoritesSites (SiteAddress) VALUES ('b')"));
    // Both steps have to be undone: if the deletion stayed, 'a' could not be read back, and 'b'
    // must not take its place.
    db->Rollback();
    EXPECT_EQ(db->OpenRecordset(QStringLiteral("SELECT SiteAddress FROM FavoritesSites")).Field(QStringLiteral("SiteAddress")).toString(),
              QStringLiteral("a"));
}

TEST(FileSystem, AttributesFollowTheOwnerWriteBit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("INBX_H_x.822"));
    // Six bytes, which is the size expected below.
    WriteFile(path, "header");
    FileSystemAccess fs;
    FileEntry f = fs.GetFile(path);
    EXPECT_EQ(f.Attributes(), FileAttr::Archive);
    f.SetAttributes(FileAttr::ReadOnly);
    EXPECT_EQ(f.Attributes(), FileAttr::ReadOnly);
    // Reads the permissions from the disk with a fresh QFileInfo, so the change must have reached
    // the file and not just the entry object.
    EXPECT_FALSE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    f.SetAttributes(FileAttr::Archive);
    EXPECT_EQ(f.Attributes(), FileAttr::Archive);
    EXPECT_EQ(f.Size(), 6);
    EXPECT_EQ(f.Name(), QStringLiteral("INBX_H_x.822"));
    EXPECT_EQ(f.Path(), path);
    EXPECT_FALSE(f.TypeText().isEmpty());
    EXPECT_EQ(ErrorNumber([&] { fs.GetFile(dir.filePath(QStringLiteral("none"))); }), Err::FileNotFound);
}

TEST(FileSystem, FilesMatchingLookAlikeNames) {
    QTemporaryDir dir;
    // Only some of these fit SENT*.822. The others differ in one way each: lower case, a longer
    // ending, a letter in front, or a further suffix. SENT.822 does fit, since the star may stand
    // for nothing.
    for (const char* name : {"SENT_B.822", "SENT_A.822", "SENT_H_A.822", "sent_c.822", "SENT_D.8220", "XSENT_E.822",
                             "SENT_F.822.bak", "SENT.822"})
        WriteFile(dir.filePath(QLatin1String(name)), "x");
    // A folder whose name fits the pattern, which must not be listed among the files.
    QDir(dir.path()).mkdir(QStringLiteral("SENT_dir.822"));
    FileSystemAccess fs;
    const FileCollection files = fs.FilesMatching(dir.path() + QStringLiteral("/SENT*.822"));
    QStringList names;
    for (const FileEntry& e : files) names << e.Name();
    // The order is by character code, not by creation: the dot in SENT.822 sorts before the
    // underscore in the others.
    EXPECT_EQ(names, (QStringList{QStringLiteral("SENT.822"), QStringLiteral("SENT_A.822"), QStringLiteral("SENT_B.822"),
                                  QStringLiteral("SENT_H_A.822")}));
    // Positions count from 1.
    EXPECT_EQ(files.Item(1).Path(), dir.path() + QStringLiteral("/SENT.822"));

    FileCollection copy = files;
    // Entries are removed by their full path; four less one leaves three, and an unknown key
    // raises an error.
    copy.Remove(dir.path() + QStringLiteral("/SENT_H_A.822"));
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_NE(ErrorNumber([&] { copy.Remove(QStringLiteral("nope")); }), 0);
    // The question mark stands for exactly one character, so A and B fit but H_A does not.
    EXPECT_EQ(fs.FilesMatching(dir.path() + QStringLiteral("/SENT_?.822")).Count(), 2);
    // No match and a missing folder both give an empty collection, whereas GetFile raises an error
    // for a missing file.
    EXPECT_EQ(fs.FilesMatching(dir.path() + QStringLiteral("/none*")).Count(), 0);
    EXPECT_EQ(fs.FilesMatching(dir.path() + QStringLiteral("/missing/*.822")).Count(), 0);
}

TEST(FileSystem, FolderCleanUpRemovesOnlyExtractedAttachments) {
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("report.pdf"));
    const QString users = dir.filePath(QStringLiteral("keep.txt"));
    QTemporaryDir other;
    const QString elsewhere = other.filePath(QStringLiteral("x.bin"));
    for (const QString& p : {ours, users, elsewhere}) WriteFile(p, "x");
    QFile::setPermissions(ours, QFileDevice::ReadOwner);  // read-only files go too
    // A file goes only if it was noted and lies in the folder being cleaned. "users" fails the
    // first condition and "elsewhere" the second, so both stay. The notes are static, made before
    // any FileSystemAccess object exists, and the object created below still sees them.
    FileSystemAccess::NoteExtractedFile(ours);
    FileSystemAccess::NoteExtractedFile(elsewhere);
    FileSystemAccess fs;
    // The folder is given with a trailing slash, while the noted paths were built from the plain
    // folder name; they must still be matched.
    fs.GetFolder(dir.path() + QLatin1Char('/')).FolderAction(QString(), true, true);
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(users));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

}  // namespace

// A name handed to the system calls reads as QFile would hand it over, short
// or long, plain or not; a file with such a name opens through it.
TEST(FileSystem, NativeNamesAreTheEncodedNames) {
    // The names lie on both sides of 256 bytes: 255 characters and the closing zero fill 256
    // exactly, and 256 characters need one more.
    const QString longName = QString(300, QLatin1Char('n'));
    for (const QString& name : {QString(), QStringLiteral("INBX_H_bob_1.txt"), QStringLiteral("caf\u00e9 \u00fc.txt"),
                                longName, longName + QStringLiteral("\u00e9"), QString(255, QLatin1Char('a')),
                                QString(256, QLatin1Char('a'))})
        EXPECT_EQ(QByteArray(NativeFileName(name).get()), QFile::encodeName(name)) << name.size();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r\u00e9sum\u00e9.txt"));
    WriteFile(path, "x");
    // The temporary that owns the encoded name lives until the end of the full expression, so the
    // pointer from get() is valid during the call.
    EXPECT_EQ(::access(NativeFileName(path).get(), R_OK), 0);
}
