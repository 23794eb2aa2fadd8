// Settings and current account: loading, defaults, saving, protected passwords.

#include "Database.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "Secrets.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "WindowServices.h"
#include "mMail.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <functional>

using testsupport::MsgBoxRecorder;
using testsupport::ProgramFolder;

namespace {

// Runs the settings code in mMail against a program folder made for each test and checks three
// places: the mMail variables, the rows in the database and the message boxes. A typical test
// stores a Globals row, calls GlobalsLoad, changes a variable, calls GlobalsSave and queries the
// table again. The variables are static and outlive a test, so they are reset before and after
// each one, and again within a test before a second load that must not see the first one's values.
// Later tests replace the windows with a recording double and spoil or lock the database file.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { mMail::ResetForTesting(); }
    void TearDown() override { mMail::ResetForTesting(); }

    // One Globals row with the given columns set (the rest Null).
    static void storeRow(const ProgramFolder& pf, const QString& column, const QVariant& value) {
        // A placeholder can stand only for a value, so the column name is put into the SQL text
        // itself and must be a plain name from the test. An empty QVariant stores Null.
        pf.exec(QStringLiteral("INSERT INTO Globals (%1) VALUES (?)").arg(column), {value});
    }
    // The password is stored exactly as given, so the caller decides whether it is protected.
    // FTPPassword is left Null for the check that Null reads as an empty string.
    static void storeAccount(const ProgramFolder& pf, int id, const QString& userName, const QString& password) {
        pf.exec(QStringLiteral("INSERT INTO Accounts (ID, Name, EmailAddress, MailUserName, MailUserPassword, "
                               "MailServerAddres, SMTPServerAddress, FTPAddress, FTPInitFolder, FTPUserName, "
                               "FTPPassword, PortNumber) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                {id, QStringLiteral("Home"), QStringLiteral("me@example.org"), userName, password,
                 QStringLiteral("pop.example.org"), QStringLiteral("smtp.example.org"), QStringLiteral("ftp.example.org"),
                 QStringLiteral("/pub"), QStringLiteral("ftpuser"), QVariant(), 21.0});
    }
};

TEST_F(Settings, NoDatabaseRunsOnTheDefaultsAndCreatesNothing) {
    ProgramFolder pf(/*withDatabase=*/false, /*withFolders=*/false);
    MsgBoxRecorder boxes;
    EXPECT_TRUE(mMail::GlobalsLoad());
    EXPECT_EQ(mMail::InboxFolder, pf.path() + QStringLiteral("/Inbox/"));
    EXPECT_EQ(mMail::DeletedFolder, pf.path() + QStringLiteral("/DeletedItems/"));
    EXPECT_EQ(mMail::TimeOutMails, 20);
    EXPECT_TRUE(boxes.shown().empty());
    // Loading without a database must leave the folder empty: neither a new database nor the
    // default mail folders may appear.
    EXPECT_TRUE(pf.listing().isEmpty()) << pf.listing().join(QLatin1Char(' ')).toStdString();
}

TEST_F(Settings, DefaultFoldersKeepTheProgramFolderCase) {
    QTemporaryDir parent;
    const QString mixed = parent.path() + QStringLiteral("/Orvane Mail");
    QDir().mkpath(mixed);
    // The override only has to last while GlobalsDefaults builds the paths. It is taken back
    // before the checks, which compare the finished strings, so that a failing check cannot leave
    // it set for later tests.
    SetAppPathForTesting(mixed);
    mMail::GlobalsDefaults();
    SetAppPathForTesting(QString());
    EXPECT_EQ(mMail::InboxFolder, mixed + QStringLiteral("/Inbox/"));
    EXPECT_EQ(mMail::SentItemsFolder, mixed + QStringLiteral("/SentItems/"));
    EXPECT_EQ(mMail::OutboxFolder, mixed + QStringLiteral("/Outbox/"));
    EXPECT_EQ(mMail::AttachmentsFolder, mixed + QStringLiteral("/Attachments/"));
    EXPECT_EQ(mMail::DownloadFolder, mixed + QStringLiteral("/Downloads/"));
}

TEST_F(Settings, AnEmptyTableReceivesExactlyTheDefaults) {
    ProgramFolder pf;
    MsgBoxRecorder boxes;
    mMail::SendImmediately = true;  // not a default: kept as the process had it
    EXPECT_TRUE(mMail::GlobalsLoad());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Globals")).toInt(), 1);
    // These are the values the newly added row must hold. Both sides are compared as text, so the
    // storage type does not matter: a 20 matches whether it is kept as an integer or a real.
    const struct { const char* column; QVariant value; } expected[] = {
        {"ServerDeleteMessageDefault", 0},
        {"InboxFolder", pf.path() + QStringLiteral("/Inbox/")},
        {"SentItemsFolder", pf.path() + QStringLiteral("/SentItems/")},
        {"OutboxFolder", pf.path() + QStringLiteral("/Outbox/")},
        {"DeletedFolder", pf.path() + QStringLiteral("/DeletedItems/")},
        {"AttachmentsFolder", pf.path() + QStringLiteral("/Attachments/")},
        {"DownloadFolder", pf.path() + QStringLiteral("/Downloads/")},
        {"SendImmediately", 1},
        {"TimeOutMails", 20},
        {"TimeOutFTP", 25},
        {"gSilent", 0},
        {"DownloadMessageType", 2},
        {"DialUpUserName", QString()},
        {"DialUpPassword", QString()},
        {"DialUpAutoConnect", 1},
        {"DialUpPhoneEntryIndex", 0},
        {"DialUpSource", 1},
        {"AcountDefaultID", 0},
        {"ProfileName", QStringLiteral("MS Exchange Settings")},
        {"CheckMailInterval", 0},
        {"SoundFileEmailCome", QString()},
        {"AutoSignatureMode", 3},
    };
    for (const auto& e : expected) {
        const QVariant stored = pf.scalar(QStringLiteral("SELECT %1 FROM Globals").arg(QLatin1String(e.column)));
        EXPECT_EQ(stored.toString(), e.value.toString()) << e.column;
    }
    // The stored default account is 0, which names no account, so the account's variables stay
    // empty.
    EXPECT_TRUE(mMail::Name.isEmpty());
}

TEST_F(Settings, StoredValuesConvertOrKeepTheirDefaults) {
    // Each case stores one value and reads back the variable it ends up in. Halves round to the
    // even number, so 2.5 gives 2 and 3.5 gives 4. TimeOutMails keeps its 20 for Null and for
    // "abc", and numbers too large for their variable keep the default too, such as 1e12 for
    // TimeOutFTP. AutoSignatureMode differs: Null gives 0, not its default 3, and "2 bits" gives
    // the leading 2. For gSilent any nonzero value, here -1, counts as true.
    const struct {
        const char* column;
        QVariant stored;
        std::function<QString()> read;
        const char* expected;
    } cases[] = {
        {"TimeOutMails", QVariant(), [] { return QString::number(mMail::TimeOutMails); }, "20"},
        {"TimeOutMails", 45, [] { return QString::number(mMail::TimeOutMails); }, "45"},
        {"TimeOutMails", QStringLiteral("abc"), [] { return QString::number(mMail::TimeOutMails); }, "20"},
        {"TimeOutMails", 2.5, [] { return QString::number(mMail::TimeOutMails); }, "2"},
        {"TimeOutMails", 3.5, [] { return QString::number(mMail::TimeOutMails); }, "4"},
        {"TimeOutFTP", 1e12, [] { return QString::number(mMail::TimeOutFTP); }, "25"},
        {"AutoSignatureMode", QVariant(), [] { return QString::number(mMail::AutoSignatureMode); }, "0"},
        {"AutoSignatureMode", 300, [] { return QString::number(mMail::AutoSignatureMode); }, "3"},
        {"AutoSignatureMode", 1, [] { return QString::number(mMail::AutoSignatureMode); }, "1"},
        {"AutoSignatureMode", QStringLiteral("2 bits"), [] { return QString::number(mMail::AutoSignatureMode); }, "2"},
        {"CheckMailInterval", QStringLiteral("abc"), [] { return QString::number(mMail::CheckMailInterval); }, "0"},
        {"CheckMailInterval", QStringLiteral("12 ticks"), [] { return QString::number(mMail::CheckMailInterval); }, "12"},
        {"DialUpPhoneEntryIndex", 40000, [] { return QString::number(mMail::DialUpPhoneEntryIndex); }, "0"},
        {"DialUpAutoConnect", 0, [] { return QString::number(mMail::DialUpAutoConnect); }, "0"},
        {"DialUpAutoConnect", QVariant(), [] { return QString::number(mMail::DialUpAutoConnect); }, "1"},
        {"gSilent", -1, [] { return QString::number(UtilsMdl::gSilent); }, "1"},
        {"ProfileName", QVariant(), [] { return mMail::ProfileName; }, ""},
        {"ProfileName", QStringLiteral("Work"), [] { return mMail::ProfileName; }, "Work"},
        {"SoundFileEmailCome", 300, [] { return mMail::SoundFileEmailCome; }, "300"},
        {"DownloadMessageType", QStringLiteral("4"), [] { return QString::number(mMail::DownloadMessageType); }, "4"},
    };
    for (const auto& c : cases) {
        // Without a reset the value loaded by the previous case would still be in place and could
        // pass for a kept default.
        mMail::ResetForTesting();
        ProgramFolder pf;
        MsgBoxRecorder boxes;
        storeRow(pf, QLatin1String(c.column), c.stored);
        // The row must exist first, since an UPDATE on an empty table changes nothing. It gives
        // the row the two folders that would otherwise be Null and be reported as not set.
        pf.exec(QStringLiteral("UPDATE Globals SET InboxFolder=?, SentItemsFolder=?"),
                {pf.path() + QStringLiteral("/Inbox/"), pf.path() + QStringLiteral("/SentItems/")});
        EXPECT_TRUE(mMail::GlobalsLoad()) << c.column;
        EXPECT_EQ(c.read(), QLatin1String(c.expected)) << c.column << " stored " << c.stored.toString().toStdString();
    }
}

TEST_F(Settings, AMissingInboxFolderIsReportedOnceAndStillUsed) {
    ProgramFolder pf;
    MsgBoxRecorder boxes;
    pf.exec(QStringLiteral("INSERT INTO Globals (InboxFolder, SentItemsFolder) VALUES (?, ?)"),
            {QStringLiteral("/nonexistent/Inbox/"), pf.path() + QStringLiteral("/SentItems/")});
    // A bad folder does not fail the load: the result is still True and the stored path is taken
    // over unchanged.
    EXPECT_TRUE(mMail::GlobalsLoad());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("Global Properties are Not Correct. Go to menu 'View/Options' to set them\r\n\r\n"
                             "InboxFolder: \"/nonexistent/Inbox/\" does not exist"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Orvane"));
    EXPECT_EQ(mMail::InboxFolder, QStringLiteral("/nonexistent/Inbox/"));

    // A Null folder keeps the default and is reported as well.
    mMail::ResetForTesting();
    pf.exec(QStringLiteral("UPDATE Globals SET InboxFolder=NULL"));
    EXPECT_TRUE(mMail::GlobalsLoad());
    // The recorder is the same one as above, so the second load's message is the second entry and
    // not the first.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.shown()[1].prompt.endsWith(QStringLiteral("\r\n\r\nInboxFolder: not set")));
    EXPECT_EQ(mMail::InboxFolder, pf.path() + QStringLiteral("/Inbox/"));
}

TEST_F(Settings, TheDefaultAccountLoadsAndAMissingOneFailsTheLoad) {
    ProgramFolder pf;
    MsgBoxRecorder boxes;
    storeRow(pf, QStringLiteral("AcountDefaultID"), 7);
    pf.exec(QStringLiteral("UPDATE Globals SET InboxFolder=?, SentItemsFolder=?"),
            {pf.path() + QStringLiteral("/Inbox/"), pf.path() + QStringLiteral("/SentItems/")});
    // The password goes in protected and is expected back as plain text, so the load has to undo
    // the protection.
    storeAccount(pf, 7, QStringLiteral("alice"), ProtectSecret(QStringLiteral("s3cret")));
    EXPECT_TRUE(mMail::GlobalsLoad());
    EXPECT_EQ(mMail::MailUserName, QStringLiteral("alice"));
    EXPECT_EQ(mMail::MailUserPassword, QStringLiteral("s3cret"));
    EXPECT_EQ(mMail::FTPPassword, QString());  // Null reads as ""
    EXPECT_EQ(mMail::MailServerAddres, QStringLiteral("pop.example.org"));
    EXPECT_EQ(mMail::PortNumber, 21);
    EXPECT_EQ(mMail::Name, QStringLiteral("Home"));

    mMail::ResetForTesting();
    // The settings row still names account 7, which now has no row. That fails the load, unlike
    // the cases below.
    pf.exec(QStringLiteral("DELETE FROM Accounts"));
    EXPECT_FALSE(mMail::GlobalsLoad());

    // A negative or zero id reads no account.
    mMail::ResetForTesting();
    pf.exec(QStringLiteral("UPDATE Globals SET AcountDefaultID=-3"));
    EXPECT_TRUE(mMail::GlobalsLoad());
    EXPECT_TRUE(mMail::MailUserName.isEmpty());

    // An account query that cannot run leaves the result True.
    mMail::ResetForTesting();
    // The id has to be positive again. With -3 the load would not query the accounts at all, and
    // dropping the table would show nothing.
    pf.exec(QStringLiteral("UPDATE Globals SET AcountDefaultID=7"));
    pf.exec(QStringLiteral("DROP TABLE Accounts"));
    EXPECT_TRUE(mMail::GlobalsLoad());
}

TEST_F(Settings, OnlyTheFirstRowIsReadAndWritten) {
    ProgramFolder pf;
    MsgBoxRecorder boxes;
    pf.exec(QStringLiteral("INSERT INTO Globals (TimeOutMails, InboxFolder, SentItemsFolder) VALUES (31, ?, ?)"),
            {pf.path() + QStringLiteral("/Inbox/"), pf.path() + QStringLiteral("/SentItems/")});
    pf.exec(QStringLiteral("INSERT INTO Globals (TimeOutMails) VALUES (99)"));
    EXPECT_TRUE(mMail::GlobalsLoad());
    EXPECT_EQ(mMail::TimeOutMails, 31);
    mMail::TimeOutMails = 33;
    mMail::GlobalsSave(QString());
    // The joined column shows both rows at once: the first went from 31 to 33, the second kept its
    // 99, and no third row was added.
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT group_concat(TimeOutMails) FROM Globals")).toString(), QStringLiteral("33,99"));
}

TEST_F(Settings, SavingOneFieldOrAll) {
    ProgramFolder pf;
    // One field on an empty table appends a row with every setting.
    mMail::GlobalsDefaults();
    mMail::AcountDefaultID = 4;
    // Only one column is named, but there is no row to update yet. The appended row must hold the
    // other settings too, which the 25 in TimeOutFTP shows.
    mMail::GlobalsSave(QStringLiteral("AcountDefaultID"), 4);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Globals")).toInt(), 1);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT TimeOutFTP FROM Globals")).toInt(), 25);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT AcountDefaultID FROM Globals")).toInt(), 4);

    // One named column changes only that column.
    mMail::TimeOutFTP = 90;
    // The value written is the argument 9, while the variable still holds 4. TimeOutFTP is 90 in
    // memory but stays 25 in the table, because its column was not named.
    mMail::GlobalsSave(QStringLiteral("AcountDefaultID"), 9);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT AcountDefaultID FROM Globals")).toInt(), 9);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT TimeOutFTP FROM Globals")).toInt(), 25);

    // A name that is not a column (or an attempt to smuggle SQL) changes nothing.
    mMail::GlobalsSave(QStringLiteral("TimeOutFTP=1, AcountDefaultID"), 1);
    mMail::GlobalsSave(QStringLiteral("NoSuchColumn"), 1);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT AcountDefaultID FROM Globals")).toInt(), 9);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT TimeOutFTP FROM Globals")).toInt(), 25);
    // The refused saves just above must also leave the normal mouse pointer behind.
    EXPECT_FALSE(IsHourglass());
}

TEST_F(Settings, APlainPasswordLoadsAndIsStoredProtectedOnTheNextSave) {
    ProgramFolder pf;
    MsgBoxRecorder boxes;
    storeRow(pf, QStringLiteral("DialUpPassword"), QStringLiteral("plain-dial"));
    pf.exec(QStringLiteral("UPDATE Globals SET InboxFolder=?, SentItemsFolder=?"),
            {pf.path() + QStringLiteral("/Inbox/"), pf.path() + QStringLiteral("/SentItems/")});
    EXPECT_TRUE(mMail::GlobalsLoad());
    EXPECT_EQ(mMail::DialUpPassword, QStringLiteral("plain-dial"));
    mMail::GlobalsSave(QString());
    const QString stored = pf.scalar(QStringLiteral("SELECT DialUpPassword FROM Globals")).toString();
    EXPECT_TRUE(IsProtectedSecret(stored));
    // The whole file is searched, not just the column, because SQLite can leave an overwritten
    // value in unused space within its pages.
    EXPECT_FALSE(testsupport::ReadFile(pf.databasePath()).contains("plain-dial"));
    // The reset forgets the password in memory, so the next check can only succeed if the stored
    // form is turned back into the plain text.
    mMail::ResetForTesting();
    EXPECT_TRUE(mMail::GlobalsLoad());
    EXPECT_EQ(mMail::DialUpPassword, QStringLiteral("plain-dial"));

    // Saving the password field alone protects it as well.
    mMail::GlobalsSave(QStringLiteral("DialUpPassword"), QStringLiteral("next-one"));
    EXPECT_TRUE(IsProtectedSecret(pf.scalar(QStringLiteral("SELECT DialUpPassword FROM Globals")).toString()));
}

TEST_F(Settings, DialUpConfigurePushesTheSettings) {
    // DialUpConfigure copies the settings into this object, so it has to exist before the call.
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::DialUpPassword = QStringLiteral("pw");
    mMail::DialUpPhoneNumber = QStringLiteral("555");
    mMail::DialUpUserName = QStringLiteral("u");
    mMail::DialUpSource = 2;
    mMail::DialUpAutoConnect = false;
    mMail::DialUpPhoneEntryIndex = 3;
    mMail::DialUpConfigure();
    EXPECT_EQ(mMail::gDialUp->DialPassword, QStringLiteral("pw"));
    EXPECT_EQ(mMail::gDialUp->DialPhoneNumber, QStringLiteral("555"));
    EXPECT_EQ(mMail::gDialUp->DialUserName, QStringLiteral("u"));
    EXPECT_EQ(mMail::gDialUp->DialSource, 2);
    EXPECT_TRUE(mMail::gDialUp->DialOption);
    EXPECT_FALSE(mMail::gDialUp->DialAutoConnect);
    EXPECT_EQ(mMail::gDialUp->DialPhoneEntryIndex, 3);
    // Nothing has been dialled in this test, yet the connection reports itself as connected, and
    // its list of phone entries is empty.
    EXPECT_TRUE(mMail::gDialUp->IsConnected());
    EXPECT_EQ(mMail::gDialUp->PhoneEntries().Count(), 0);
}

// The start-up and the accounts dialog reach the windows through the
// registered window services.
class WindowsDouble : public WindowServices {
public:
    // The calls go into a list owned by the test, because the double itself is handed over to
    // WindowServicesSet and the test keeps no pointer to it.
    explicit WindowsDouble(QStringList* calls, bool answer) : m_calls(calls), m_answer(answer) {}
    void SplashShow() override { *m_calls << QStringLiteral("SplashShow"); }
    void SplashRelease() override { *m_calls << QStringLiteral("SplashRelease"); }
    void MainWindowShow() override { *m_calls << QStringLiteral("MainWindowShow"); }
    bool AccountsDialogRun() override {
        *m_calls << QStringLiteral("AccountsDialogRun");
        return m_answer;
    }

private:
    // Not owned. The list must outlive the double, so the tests unregister the double before their
    // list goes out of scope.
    QStringList* m_calls;
    bool m_answer;
};

TEST_F(Settings, AccountsDialogShowGivesTheDialogsAnswer) {
    QStringList calls;
    for (bool answer : {true, false}) {
        WindowServicesSet(std::make_unique<WindowsDouble>(&calls, answer));
        EXPECT_EQ(mMail::AccountsDialogShow(), answer);
    }
    // Each of the two questions must run the dialog exactly once; an answer remembered from the
    // first would leave only one entry.
    EXPECT_EQ(calls, QStringList({QStringLiteral("AccountsDialogRun"), QStringLiteral("AccountsDialogRun")}));
    // Without windows there is no dialog to confirm.
    WindowServicesSet(nullptr);
    EXPECT_FALSE(mMail::AccountsDialogShow());
}

TEST_F(Settings, MainShowsTheSplashThenTheMainWindowOrReleasesTheSplash) {
    QStringList calls;
    MsgBoxRecorder boxes;
    // The answer given here plays no part: the expected call lists below contain no
    // AccountsDialogRun.
    WindowServicesSet(std::make_unique<WindowsDouble>(&calls, false));
    {
        // A default account whose row is missing ends the start-up.
        ProgramFolder pf;
        storeRow(pf, QStringLiteral("AcountDefaultID"), 7);
        EXPECT_FALSE(mMail::Main());
        // The missing account stops Main after the splash, so the splash must be released here and
        // the main window must not be asked for.
        EXPECT_EQ(calls, QStringList({QStringLiteral("SplashShow"), QStringLiteral("SplashRelease")}));
    }
    // The second start is judged by its own calls alone, so those of the first are removed and the
    // settings are reset.
    calls.clear();
    mMail::ResetForTesting();
    {
        ProgramFolder pf;
        EXPECT_TRUE(mMail::Main());
        // The main window's load releases the splash, not Main.
        EXPECT_EQ(calls, QStringList({QStringLiteral("SplashShow"), QStringLiteral("MainWindowShow")}));
        EXPECT_NE(mMail::gDialUp, nullptr);
        EXPECT_NE(mMail::gFileSystem, nullptr);
    }
    // The double points to the local list of calls and must be gone before that list is destroyed.
    // The pointer shape is shared by the whole process and is put back as well.
    WindowServicesSet(nullptr);
    SetDefaultPointer();
}

}  // namespace

// ---- A database that cannot serve, and folders that are not there -------------------

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives a marker text instead of an empty array. Otherwise it
    // would look equal to the file of zero bytes used in a case below.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A file the process cannot write, also as root: immutable for root (which
// file modes do not stop), mode 0444 for any other user. Undone at the end.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path) : m_path(path) {
        if (::geteuid() == 0) {
            m_immutable = true;
            m_ok = setImmutable(true);
        } else {
            m_ok = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
    }
    // The lock has to be lifted before the program folder is removed, since not even root can
    // delete an immutable file. An object of this class is therefore declared after its
    // ProgramFolder, so that it is destroyed first.
    ~ReadOnlyFile() {
        if (m_immutable) setImmutable(false);
        else QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // False where the file could not be locked, for example on a file system without the immutable
    // flag; the test is then skipped.
    bool ok() const { return m_ok; }

private:
    bool setImmutable(bool on) {
        // Opening for reading is enough to change the flags, and it is the only way that still
        // works when the flag is to be removed: an immutable file cannot be opened for writing.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // The flags are written back only if they could be read. Otherwise a value built from 0
        // would wipe out the file's other flags.
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QString m_path;
    bool m_immutable = false;
    bool m_ok = false;
};

// A settings database with an account, favourites over many pages and a
// settings row naming existing folders.
void fillDatabase(const ProgramFolder& pf) {
    // The 45 differs from the default 20, so a test can tell a row that was loaded from a fall
    // back to the defaults.
    pf.exec(QStringLiteral("INSERT INTO Globals (InboxFolder, SentItemsFolder, TimeOutMails) VALUES (?, ?, 45)"),
            {pf.path() + QStringLiteral("/Inbox/"), pf.path() + QStringLiteral("/SentItems/")});
    pf.exec(QStringLiteral("INSERT INTO Accounts (ID, Name) VALUES (1, 'Home')"));
    // Adds 400 rows, numbered 0 to 399. hex(zeroblob(75)) gives 150 zeros, which become 150
    // letters in the address, and the title gets 100 in the same way. That is over 100,000 bytes
    // in all, so damage in the middle of the file or the loss of half of it hits pages in use.
    pf.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
                           "INSERT INTO FavoritesSites (SiteAddress, Title, Kept) "
                           "SELECT 'https://example.org/' || i || '/' || replace(hex(zeroblob(75)), '0', 'p'), "
                           "replace(hex(zeroblob(50)), '0', 't'), 0 FROM n"));
}

}  // namespace

// A "Mail.Mdb" that cannot be read as this program's database is named in
// one message at start; the program goes on with the defaults, every later
// save leaves the file alone (and says nothing more), and its bytes stay as
// they were.
TEST_F(Settings, AnUnusableDatabaseIsNamedOnceAndNeverWritten) {
    struct Case {
        const char* name;
        std::function<void(QFile&)> spoil;
    };
    // The first case overwrites bytes 8192 to 16383 and leaves the file's header intact, so the
    // header alone cannot reveal the damage. The empty file matters because SQLite on its own
    // would accept it as a new database.
    const Case cases[] = {
        {"damaged pages", [](QFile& f) { f.seek(8192); f.write(QByteArray(8192, '\xa5')); }},
        {"truncated", [](QFile& f) { f.resize(f.size() / 2); }},
        {"zero bytes", [](QFile& f) { f.resize(0); }},
        {"not a database", [](QFile& f) { f.resize(0); f.write("Accounts and settings\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mMail::ResetForTesting();
        ProgramFolder pf;
        fillDatabase(pf);
        {
            // The inner block closes the file, and so writes out what is still buffered, before
            // its bytes are read and the settings are loaded.
            QFile f(pf.databasePath());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.spoil(f);
        }
        // Taken after the damage: the file must stay exactly as it was found, not be repaired or
        // replaced.
        const QByteArray before = fileBytes(pf.databasePath());
        MsgBoxRecorder boxes;
        EXPECT_TRUE(mMail::GlobalsLoad());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("The settings file \"") + pf.databasePath() +
                                                       QStringLiteral("\" cannot be used: ")))
            << boxes.shown()[0].prompt.toStdString();
        EXPECT_EQ(boxes.shown()[0].style, 48);
        // The default 20 and not the stored 45: nothing from the database is used, even where
        // parts of it might still be readable.
        EXPECT_EQ(mMail::TimeOutMails, 20);
        EXPECT_EQ(mMail::AcountDefaultID, 0);

        mMail::TimeOutMails = 61;
        mMail::GlobalsSave(QString());
        // Saving everything and saving one column are both tried, since neither may touch the file
        // or open a second box.
        mMail::GlobalsSave(QStringLiteral("TimeOutMails"), 62);
        EXPECT_EQ(boxes.shown().size(), 1u);
        EXPECT_THROW(Database::Open(pf.databasePath()), RuntimeError);
        EXPECT_EQ(fileBytes(pf.databasePath()), before);
        QStringList left = pf.listing();
        // The database and the six mail folders belong to the program folder. Whatever remains
        // after removing them was created by the load or the saves, such as a journal or a copy
        // beside the database.
        left.removeAll(QStringLiteral("Mail.Mdb"));
        for (const char* d : {"Inbox", "SentItems", "Outbox", "DeletedItems", "Attachments", "Downloads"}) left.removeAll(QLatin1String(d));
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
}

// A read-only "Mail.Mdb" loads; a save that fails keeps the settings in use
// and tells the user once in the session, naming the file.
TEST_F(Settings, AReadOnlyDatabaseLoadsAndAFailedSaveIsToldOnce) {
    ProgramFolder pf;
    fillDatabase(pf);
    // The lock comes after fillDatabase, which still has to write to the file.
    ReadOnlyFile readOnly(pf.databasePath());
    if (!readOnly.ok()) GTEST_SKIP() << "cannot make a file read-only here";
    const QByteArray before = fileBytes(pf.databasePath());
    MsgBoxRecorder boxes;
    EXPECT_TRUE(mMail::GlobalsLoad());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(mMail::TimeOutMails, 45);

    mMail::TimeOutMails = 70;
    mMail::GlobalsSave(QString());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("The settings could not be stored in \"") +
                                                   pf.databasePath() + QStringLiteral("\": ")))
        << boxes.shown()[0].prompt.toStdString();
    // The failed save does not roll the variable back: the session goes on with 70 although the
    // file still says 45.
    EXPECT_EQ(mMail::TimeOutMails, 70);
    // A second failure, this time for a single column, must not open another box.
    mMail::GlobalsSave(QStringLiteral("TimeOutMails"), 71);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(fileBytes(pf.databasePath()), before);
}

// Store folders that are missing or are files are named in the one message
// at start; the stored values are used anyway.
TEST_F(Settings, StoreFoldersThatAreNotFoldersAreNamedInOneMessage) {
    ProgramFolder pf;
    const QString inboxFile = pf.path() + QStringLiteral("/InboxFile");
    testsupport::WriteFile(inboxFile, "not a folder");
    // rmdir removes only an empty folder, which the Outbox still is at this point.
    QDir(pf.path()).rmdir(QStringLiteral("Outbox"));
    pf.exec(QStringLiteral("INSERT INTO Globals (InboxFolder, SentItemsFolder, OutboxFolder, DeletedFolder, "
                           "AttachmentsFolder, DownloadFolder) VALUES (?, ?, ?, ?, ?, ?)"),
            {inboxFile + QLatin1Char('/'), pf.path() + QStringLiteral("/SentItems/"), pf.path() + QStringLiteral("/Outbox/"),
             pf.path() + QStringLiteral("/DeletedItems/"), pf.path() + QStringLiteral("/Attachments/"),
             pf.path() + QStringLiteral("/Downloads/")});
    MsgBoxRecorder boxes;
    EXPECT_TRUE(mMail::GlobalsLoad());
    ASSERT_EQ(boxes.shown().size(), 1u);
    // Only the two bad folders are listed, one to a line, each with its own reason: a file in the
    // folder's place "is not a folder", a missing one "does not exist". The other four are not
    // mentioned.
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("Global Properties are Not Correct. Go to menu 'View/Options' to set them\r\n\r\n") +
                  QStringLiteral("InboxFolder: \"") + inboxFile + QStringLiteral("/\" is not a folder\r\n") +
                  QStringLiteral("OutboxFolder: \"") + pf.path() + QStringLiteral("/Outbox/\" does not exist"));
    EXPECT_EQ(mMail::InboxFolder, inboxFile + QLatin1Char('/'));
    // Reporting the missing folder must not create it.
    EXPECT_FALSE(QFileInfo::exists(pf.path() + QStringLiteral("/Outbox")));
}
