// The accounts dialog on a real "Mail.Mdb", opened as the program opens it
// (AccountsDialogShow) and driven through its list, boxes and buttons.

#include "DialogsFixture.h"

#include "CopiedProgram.h"
#include "Servers.h"

#include "ListBox.h"
#include "Secrets.h"
#include "fAccountProps.h"
#include "mMail.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using dialogstest::OnModal;

// The helpers write rows straight into the test database, and run() opens the dialog and hands it
// to a callback. The callback has to close the dialog itself, because AccountsDialogShow does not
// return before that. Tests then compare the table with the mMail variables, which hold the
// current account.
class Accounts : public dialogstest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dialogstest::RegisterWindows();
    }
    void account(int id, const QString& name, const QVariant& port = 21, const QVariant& mailPassword = QVariant(),
                 const QVariant& ftpPassword = QVariant()) {
        pf.exec(QStringLiteral("INSERT INTO Accounts (ID, Name, MailUserName, EmailAddress, PortNumber, MailUserPassword, "
                               "FTPPassword) VALUES (?,?,?,?,?,?,?)"),
                {id, name, name.toLower(), name.toLower() + QStringLiteral("@x.test"), port, mailPassword, ftpPassword});
    }
    // The settings row with the folders of this program folder and a default account.
    void settings(int defaultId) {
        // This inserts a row and does not update one. Call it once per test, since storedDefault()
        // reads Globals without a WHERE and could not tell two rows apart.
        pf.exec(QStringLiteral("INSERT INTO Globals (AcountDefaultID, InboxFolder, SentItemsFolder) VALUES (?,?,?)"),
                {defaultId, pf.path() + QStringLiteral("/Inbox/"), pf.path() + QStringLiteral("/SentItems/")});
        // The dialog picks the account to show from this variable and not from the row, so both
        // are set together here. Some tests below change the variable alone.
        mMail::AcountDefaultID = defaultId;
    }
    // Opens the dialog, runs action in it and returns what the opener gets.
    bool run(const std::function<void(fAccountProps*)>& action) {
        // The action must be registered before the dialog opens, because the next call blocks
        // until the dialog is closed.
        auto ran = OnModal<fAccountProps>(action);
        const bool connected = mMail::AccountsDialogShow();
        // Without this check a dialog that never opened would skip all the expectations inside the
        // action and the test could still pass.
        EXPECT_TRUE(*ran);
        // True after OK, false after Cancel or the close box.
        return connected;
    }
    // The column name is pasted into the statement because a placeholder can stand for a value but
    // not for a column. The ID is bound as usual.
    QVariant stored(const QString& column, int id) const {
        return pf.scalar(QStringLiteral("SELECT %1 FROM Accounts WHERE ID=?").arg(column), {id});
    }
    QVariant storedDefault() const { return pf.scalar(QStringLiteral("SELECT AcountDefaultID FROM Globals")); }
    static QStringList rowsOf(const ListBox* l) {
        QStringList t;
        for (int i = 0; i < l->ListCount(); ++i) t << l->List(i);
        return t;
    }
    // A click on a row as the user makes it, once the list has laid out its
    // rows; what the click started has run when it returns.
    static void clickRow(ListBox* l, int row) {
        // Pending layout has to run first, or the rectangle asked for next may be invalid or out
        // of date.
        QApplication::processEvents();
        const QRect r = l->visualItemRect(l->item(row));
        // A failed ASSERT returns from this helper alone: the failure is recorded, but the calling
        // test carries on without the click.
        ASSERT_TRUE(r.isValid()) << row;
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }
    // A press and release, then the double click on the same row.
    static void doubleClickRow(ListBox* l, int row) {
        clickRow(l, row);
        // The rectangle is asked for again because the events handled in clickRow may have moved
        // the rows.
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
        QApplication::processEvents();
    }
    static void typeInto(QLineEdit* box, const QString& text) {
        // With the old text selected, the first key typed replaces it.
        box->selectAll();
        QTest::keyClicks(box, text);
        // An empty string sends no keys, so the selected old text would stay in the box without
        // this.
        if (text.isEmpty()) box->clear();
    }
};

// Default 5 names no account, as the table is empty. OK still succeeds and resets the current
// account and the stored default to 0.
TEST_F(Accounts, OkOnAnEmptyTableMakesAnEmptyCurrentAccount) {
    settings(5);
    // These two values differ from what OK must leave, so the checks below prove that it overwrote
    // them.
    mMail::MailUserName = QStringLiteral("before");
    mMail::PortNumber = 99;
    EXPECT_TRUE(run([](fAccountProps* w) {
        EXPECT_EQ(w->lstAccounts->ListCount(), 0);
        EXPECT_EQ(w->txtName->text(), QString());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Accounts Properties"));
        w->btnConnect->click();
    }));
    // An empty user name is held in memory as "NoName"; the table keeps it empty, as
    // OkSavesUnsavedEditsAndTakesTheBoxes shows.
    EXPECT_EQ(mMail::MailUserName, QStringLiteral("NoName"));
    EXPECT_EQ(mMail::PortNumber, 0);
    EXPECT_EQ(mMail::EmailAddress, QString());
    EXPECT_EQ(mMail::AcountDefaultID, 0);
    EXPECT_EQ(storedDefault().toInt(), 0);
}

// Default 2 is "work", which sorts to row 2 behind Away and Home. IDs 0 and 99 match no account,
// so no row is selected and the name box stays empty.
TEST_F(Accounts, TheDefaultAccountIsShownAndAnUnknownOneShowsNothing) {
    account(1, QStringLiteral("Home"));
    account(2, QStringLiteral("work"));
    account(3, QStringLiteral("Away"));
    const struct {
        int defaultId;
        int row;
        const char* name;
    } cases[] = {{2, 2, "work"}, {0, -1, ""}, {99, -1, ""}};
    for (const auto& c : cases) {
        mMail::AcountDefaultID = c.defaultId;
        EXPECT_FALSE(run([&](fAccountProps* w) {
            // Names sort without regard to case.
            EXPECT_EQ(rowsOf(w->lstAccounts), QStringList({QStringLiteral("Away"), QStringLiteral("Home"), QStringLiteral("work")}));
            EXPECT_EQ(w->lstAccounts->selectedItems().size(), c.row < 0 ? 0 : 1) << c.defaultId;
            // The index is compared just where a row is expected; for an unknown default the empty
            // selection above is the check.
            if (c.row >= 0) EXPECT_EQ(w->lstAccounts->ListIndex(), c.row) << c.defaultId;
            EXPECT_EQ(w->txtName->text(), QLatin1String(c.name));
            w->btnCancel->click();
        }));
    }
}

// Follows the IDs through one table: Zed gets 1, a row with ID 5 is planted, Alpha gets 6 and not
// the free 2. Once Alpha is removed the highest is 5 again, so Again also gets 6.
TEST_F(Accounts, NewAccountsTakeTheNextIdAndComeLast) {
    settings(0);
    // The first account ever gets ID 1.
    run([&](fAccountProps* w) {
        w->btnNew->click();
        EXPECT_EQ(w->txtPortNumber->text(), QStringLiteral("21"));
        // OK, Remove and New are all off while a new account is being typed. Saving ends that mode
        // and turns them back on.
        EXPECT_FALSE(w->btnConnect->isEnabled() || w->btnRemove->isEnabled() || w->btnNew->isEnabled());
        QTest::keyClicks(w->txtName, QStringLiteral("Zed"));
        w->btnSave->click();
        EXPECT_TRUE(w->btnConnect->isEnabled() && w->btnRemove->isEnabled() && w->btnNew->isEnabled());
        // Save has already ended the new-account mode, so this click closes the dialog. The saved
        // row stays.
        w->btnCancel->click();
    });
    EXPECT_EQ(stored(QStringLiteral("Name"), 1).toString(), QStringLiteral("Zed"));

    // Then the highest + 1 across gaps; an added one comes last, a renamed one keeps its place.
    account(5, QStringLiteral("Five"));
    run([&](fAccountProps* w) {
        // Opening sorts by name, so the planted Five comes before Zed although its ID is higher.
        EXPECT_EQ(rowsOf(w->lstAccounts), QStringList({QStringLiteral("Five"), QStringLiteral("Zed")}));
        w->btnNew->click();
        QTest::keyClicks(w->txtName, QStringLiteral("Alpha"));
        w->btnSave->click();
        EXPECT_EQ(rowsOf(w->lstAccounts), QStringList({QStringLiteral("Five"), QStringLiteral("Zed"), QStringLiteral("Alpha")}));
        EXPECT_EQ(w->lstAccounts->ListIndex(), 2);
        // Row 1 is Zed, ID 1. Renamed to Able it would sort first, but the list is sorted on
        // opening and not on saving, so it stays at row 1 until the next run.
        clickRow(w->lstAccounts, 1);
        typeInto(w->txtName, QStringLiteral("Able"));
        w->btnSave->click();
        EXPECT_EQ(rowsOf(w->lstAccounts), QStringList({QStringLiteral("Five"), QStringLiteral("Able"), QStringLiteral("Alpha")}));
        w->btnCancel->click();
    });
    EXPECT_EQ(stored(QStringLiteral("Name"), 6).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(stored(QStringLiteral("Name"), 1).toString(), QStringLiteral("Able"));

    // Removing the top ID frees it for the next account.
    run([&](fAccountProps* w) {
        clickRow(w->lstAccounts, 0);  // Able, Alpha, Five by name now
        EXPECT_EQ(w->txtName->text(), QStringLiteral("Able"));
        // Row 1 is Alpha with ID 6, the highest. After the removal the selection moves to the row
        // before it.
        clickRow(w->lstAccounts, 1);
        w->btnRemove->click();
        EXPECT_EQ(w->lstAccounts->ListIndex(), 0);
        w->btnNew->click();
        QTest::keyClicks(w->txtName, QStringLiteral("Again"));
        w->btnSave->click();
        w->btnCancel->click();
    });
    EXPECT_EQ(stored(QStringLiteral("Name"), 6).toString(), QStringLiteral("Again"));
    EXPECT_EQ(prompts(), QStringList({QStringLiteral("Are you sure you want to delete this account ?")}));
    EXPECT_EQ(boxes.shown()[0].style, 36);
}

// After saving, the list is searched by name, and "  HOME " matches Home at row 0 despite its case
// and outer spaces. The form therefore shows account 1, while the new account is stored under ID 3
// with its own address.
TEST_F(Accounts, SaveSelectsTheFirstAccountOfTheSameName) {
    account(1, QStringLiteral("Home"));
    account(2, QStringLiteral("Work"));
    run([&](fAccountProps* w) {
        w->btnNew->click();
        QTest::keyClicks(w->txtName, QStringLiteral("  HOME "));
        QTest::keyClicks(w->txtEmailAddress, QStringLiteral("second@x.test"));
        w->btnSave->click();
        EXPECT_EQ(w->lstAccounts->ListIndex(), 0);
        EXPECT_EQ(w->txtEmailAddress->text(), QStringLiteral("home@x.test"));
        w->btnCancel->click();
    });
    EXPECT_EQ(stored(QStringLiteral("EmailAddress"), 3).toString(), QStringLiteral("second@x.test"));
}

// Text after the number is dropped and an empty box counts as 0. Values above 65535 are kept. A
// fraction is stored as typed but rounded in memory: 99.5 stays 99.5 in the table and becomes 100
// in mMail::PortNumber.
TEST_F(Accounts, PortsAreStoredAsTheirLeadingNumberWhateverTheirSize) {
    const struct {
        const char* typed;
        double stored;
        int held;
    } cases[] = {{"21", 21, 21}, {"21abc", 21, 21}, {"", 0, 0}, {"2121", 2121, 2121}, {"70000", 70000, 70000}, {"99.5", 99.5, 100}};
    // Runs in step with the IDs the dialog gives out. The table starts empty and each pass adds
    // one account, so the highest ID plus one equals this counter.
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        run([&](fAccountProps* w) {
            w->btnNew->click();
            QTest::keyClicks(w->txtName, QStringLiteral("P%1").arg(id));
            // New fills the port box with 21, so the text has to be replaced; plain typing would
            // add to it.
            typeInto(w->txtPortNumber, QLatin1String(c.typed));
            w->btnSave->click();
            // OK is disabled until the new account is saved. It then makes this account the
            // current one, which loads the port into memory and selects the account in the next
            // run.
            w->btnConnect->click();
        });
        EXPECT_DOUBLE_EQ(stored(QStringLiteral("PortNumber"), id).toDouble(), c.stored) << c.typed;
        EXPECT_EQ(mMail::PortNumber, c.held) << c.typed;
        EXPECT_EQ(mMail::AcountDefaultID, id);
        // A stored port of any size opens the dialog again.
        run([&](fAccountProps* w) {
            // The box shows the rounded number, so 99.5 comes back as "100" even though the table
            // still holds 99.5.
            EXPECT_EQ(w->txtPortNumber->text(), QString::number(c.held)) << c.typed;
            w->btnCancel->click();
        });
    }
}

// Home is the current account at row 0 throughout the first run. Delete, click and double click on
// the list are each tried while a new account is half typed, and none may touch the typed text or
// close the dialog.
TEST_F(Accounts, ANewAccountBeingTypedIgnoresTheListUntilSavedOrCancelled) {
    account(1, QStringLiteral("Home"));
    account(2, QStringLiteral("Work"));
    settings(1);
    EXPECT_FALSE(run([&](fAccountProps* w) {
        w->btnNew->click();
        QTest::keyClicks(w->txtName, QStringLiteral("Typed"));
        // The list gets the focus so that Delete arrives where it would normally ask to remove the
        // selected account.
        w->lstAccounts->setFocus();
        QTest::keyClick(w->lstAccounts, Qt::Key_Delete);
        EXPECT_TRUE(boxes.shown().empty());
        // A click puts the selection back; the typed account stays.
        clickRow(w->lstAccounts, 1);
        EXPECT_EQ(w->lstAccounts->ListIndex(), 0);
        EXPECT_EQ(w->txtName->text(), QStringLiteral("Typed"));
        // Outside the new-account mode a double click means OK and would close the dialog.
        doubleClickRow(w->lstAccounts, 1);
        EXPECT_TRUE(w->isVisible());
        // Escape is Cancel: it leaves the new account and shows Home again.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->txtName->text(), QStringLiteral("Home"));
        // Outside that mode the Delete key asks; No keeps the account.
        boxes.answerWith({7});
        QTest::keyClick(w->lstAccounts, Qt::Key_Delete);
        // Exactly one box in total also confirms that the earlier Delete raised none.
        EXPECT_EQ(boxes.shown().size(), 1u);
        // The new-account mode has already ended, so this second Escape closes the dialog and
        // run() returns false.
        QTest::keyClick(w, Qt::Key_Escape);
    }));
    // Two rows mean that the typed account was not stored and that Home survived the refused
    // removal.
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts")).toInt(), 2);
    EXPECT_EQ(mMail::AcountDefaultID, 1);

    // Enter is OK, a double click is OK too.
    EXPECT_TRUE(run([&](fAccountProps* w) {
        clickRow(w->lstAccounts, 1);
        QTest::keyClick(w, Qt::Key_Return);
    }));
    EXPECT_EQ(mMail::AcountDefaultID, 2);
    // OK changes the default in memory and in the settings row; both have to agree for the next
    // start.
    EXPECT_EQ(storedDefault().toInt(), 2);
    EXPECT_TRUE(run([&](fAccountProps* w) { doubleClickRow(w->lstAccounts, 0); }));
    EXPECT_EQ(mMail::AcountDefaultID, 1);
}

// No Save click happens here: OK itself writes the pending edits to the table before it takes the
// account over.
TEST_F(Accounts, OkSavesUnsavedEditsAndTakesTheBoxes) {
    account(1, QStringLiteral("Home"));
    settings(1);
    EXPECT_TRUE(run([&](fAccountProps* w) {
        typeInto(w->txtEmailUserName, QString());
        typeInto(w->txtFTPAddress, QStringLiteral("127.0.0.1:2121"));
        w->btnConnect->click();
    }));
    EXPECT_EQ(mMail::MailUserName, QStringLiteral("NoName"));
    // A null column also reads as an empty string here, so the check accepts either form.
    EXPECT_EQ(stored(QStringLiteral("MailUserName"), 1).toString(), QString());
    EXPECT_EQ(stored(QStringLiteral("FTPAddress"), 1).toString(), QStringLiteral("127.0.0.1:2121"));
    EXPECT_EQ(mMail::FTPAddress, QStringLiteral("127.0.0.1:2121"));
}

// The row disappears while the dialog still shows it. Saving then finds no ID 1 and reports that
// without adding the account again, so one row remains at the end.
TEST_F(Accounts, AnAccountRemovedBehindTheDialogCannotBeSaved) {
    account(1, QStringLiteral("Home"));
    account(2, QStringLiteral("Work"));
    settings(1);
    run([&](fAccountProps* w) {
        // This has to happen after the dialog has loaded its list, otherwise Home would not be
        // shown at all.
        pf.exec(QStringLiteral("DELETE FROM Accounts WHERE ID=1"));
        typeInto(w->txtEmailAddress, QStringLiteral("new@x.test"));
        w->btnSave->click();
        // A click on another row shows that row after the same message.
        typeInto(w->txtEmailAddress, QStringLiteral("again@x.test"));
        // Leaving a row with unsaved edits saves them first, which raises the second message. The
        // move to Work goes ahead even though that save failed.
        clickRow(w->lstAccounts, 1);
        EXPECT_EQ(w->txtName->text(), QStringLiteral("Work"));
        w->btnCancel->click();
    });
    EXPECT_EQ(prompts(), QStringList({QStringLiteral("Can't Find Record"), QStringLiteral("Can't Find Record")}));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts")).toInt(), 1);
}

// The two faults build on each other: the first pass drops the table, the second removes the whole
// file.
TEST_F(Accounts, AnUnreadableDatabaseIsReportedAndTheDialogDoesNotOpen) {
    for (const char* fault : {"no table", "no file"}) {
        if (QLatin1String(fault) == QLatin1String("no table"))
            pf.exec(QStringLiteral("DROP TABLE Accounts"));
        else
            QFile::remove(pf.databasePath());
        // Boxes add up over both passes, so the count is taken anew to show that each fault raises
        // exactly one.
        const size_t before = boxes.shown().size();
        // Called directly and not through run(), which would fail because its action never gets a
        // dialog.
        EXPECT_FALSE(mMail::AccountsDialogShow()) << fault;
        ASSERT_EQ(boxes.shown().size(), before + 1) << fault;
        EXPECT_EQ(boxes.shown().back().style, 64);
        EXPECT_FALSE(boxes.shown().back().prompt.isEmpty());
    }
}

// Each pass removes the current account and closes the dialog in a different way. Neither way may
// bring the old default back, or the next start would look for an account that is gone.
TEST_F(Accounts, RemovingTheCurrentAccountLetsTheNextStartOpen) {
    account(1, QStringLiteral("Home"));
    account(2, QStringLiteral("Work"));
    settings(2);
    for (const char* closing : {"Cancel", "close box"}) {
        EXPECT_FALSE(run([&](fAccountProps* w) {
            clickRow(w->lstAccounts, rowsOf(w->lstAccounts).indexOf(QStringLiteral("Work")));
            w->btnRemove->click();
            // The current account is gone: the setting follows at once.
            EXPECT_EQ(mMail::AcountDefaultID, 0);
            if (QLatin1String(closing) == QLatin1String("Cancel"))
                w->btnCancel->click();
            else
                w->close();
        })) << closing;
        EXPECT_EQ(storedDefault().toInt(), 0) << closing;
        // Forgetting the state in memory makes GlobalsLoad read everything from the database, as a
        // fresh start does.
        mMail::ResetForTesting();
        EXPECT_TRUE(mMail::GlobalsLoad()) << closing;
        EXPECT_EQ(mMail::AcountDefaultID, 0);
        // The same again for the second way of closing.
        account(2, QStringLiteral("Work"));
        mMail::AcountDefaultID = 2;
        // Calling settings() again would insert a second row. After the last pass this also leaves
        // Work as the current account for the part below.
        mMail::GlobalsSave(QStringLiteral("AcountDefaultID"), 2);
    }
    // Removing another account leaves the setting alone.
    run([&](fAccountProps* w) {
        // Home is ID 1 while the default is 2, so neither the variable nor the row may change.
        clickRow(w->lstAccounts, rowsOf(w->lstAccounts).indexOf(QStringLiteral("Home")));
        w->btnRemove->click();
        w->btnCancel->click();
    });
    EXPECT_EQ(mMail::AcountDefaultID, 2);
    EXPECT_EQ(storedDefault().toInt(), 2);
}

// Repeats the previous case with a separate process: the database left by the dialog is copied
// next to the program, which then has to show its window.
TEST_F(Accounts, AfterRemovingTheCurrentAccountTheRealProgramStillOpens) {
    // Declared before the process and its folder, so it is destroyed after them and the display
    // outlasts the program.
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    account(1, QStringLiteral("Home"));
    settings(1);
    EXPECT_FALSE(run([&](fAccountProps* w) {
        w->btnRemove->click();
        w->btnCancel->click();
    }));
    testsupport::CopiedProgram program;
    // QFile::copy does not overwrite, so this fails if the program folder already holds a
    // database.
    ASSERT_TRUE(QFile::copy(pf.databasePath(), program.file(QStringLiteral("Mail.Mdb"))));
    QProcess p;
    program.start(p, x.display());
    ASSERT_TRUE(p.waitForStarted());
    // The quotes belong to the searched text, so the whole window title has to match and not just
    // a part of a longer one.
    EXPECT_TRUE(testsupport::WaitFor([&] { return testsupport::WindowTree(x.display()).contains(QStringLiteral("\"Orvane\"")); },
                                     std::chrono::seconds(30)))
        << "exit code " << p.exitCode();
    // A program that showed its window and then ended would pass the wait above but not this.
    EXPECT_EQ(p.state(), QProcess::Running);
    testsupport::StopProgram(p);
}

// Covers three kinds of stored password: one sealed by the dialog, a plain one, and a sealed one
// that can no longer be opened.
TEST_F(Accounts, PasswordsAreSealedAtRestAndReadBack) {
    settings(0);
    run([&](fAccountProps* w) {
        w->btnNew->click();
        QTest::keyClicks(w->txtName, QStringLiteral("Sealed"));
        QTest::keyClicks(w->txtEmailPassword, QStringLiteral("MailPw-123"));
        QTest::keyClicks(w->txtFTPPassword, QStringLiteral("FtpPw-456"));
        EXPECT_EQ(w->txtEmailPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(w->txtFTPPassword->echoMode(), QLineEdit::Password);
        w->btnSave->click();
        // OK makes the new account the current one, so that GlobalsLoad below reads this account's
        // passwords.
        w->btnConnect->click();
    });
    // The raw file is searched because a query would show just the columns, not a copy left
    // elsewhere in the database.
    const QByteArray bytes = testsupport::ReadFile(pf.databasePath());
    for (const char* secret : {"MailPw-123", "FtpPw-456"}) EXPECT_FALSE(bytes.contains(secret)) << secret;
    EXPECT_TRUE(stored(QStringLiteral("MailUserPassword"), 1).toString().startsWith(QLatin1String(kProtectedMarker)));
    EXPECT_TRUE(stored(QStringLiteral("FTPPassword"), 1).toString().startsWith(QLatin1String(kProtectedMarker)));
    // The passwords are still in memory after OK; without the reset the checks would not prove
    // that the sealed columns can be read.
    mMail::ResetForTesting();
    ASSERT_TRUE(mMail::GlobalsLoad());
    EXPECT_EQ(mMail::MailUserPassword, QStringLiteral("MailPw-123"));
    EXPECT_EQ(mMail::FTPPassword, QStringLiteral("FtpPw-456"));

    // A plain stored row reads as it is and is sealed by the next save; a
    // damaged sealed value shows empty and survives a save unchanged.
    const QString damaged = QLatin1String(kProtectedMarker) + QStringLiteral("AAAAdamaged");
    account(2, QStringLiteral("Plain"), 21, QStringLiteral("plain-pw"), damaged);
    mMail::AcountDefaultID = 2;
    run([&](fAccountProps* w) {
        EXPECT_EQ(w->txtName->text(), QStringLiteral("Plain"));
        EXPECT_EQ(w->txtEmailPassword->text(), QStringLiteral("plain-pw"));
        EXPECT_EQ(w->txtFTPPassword->text(), QString());
        // Another box is edited on purpose: the save then seals the plain mail password although
        // nobody touched it.
        typeInto(w->txtEmailAddress, QStringLiteral("p@x.test"));
        w->btnSave->click();
        w->btnCancel->click();
    });
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(stored(QStringLiteral("MailUserPassword"), 2).toString().startsWith(QLatin1String(kProtectedMarker)));
    EXPECT_EQ(UnprotectSecret(stored(QStringLiteral("MailUserPassword"), 2).toString()), QStringLiteral("plain-pw"));
    // The FTP box was empty, yet the save must not take that for a new empty password and wipe the
    // stored value.
    EXPECT_EQ(stored(QStringLiteral("FTPPassword"), 2).toString(), damaged);
    EXPECT_EQ(stored(QStringLiteral("EmailAddress"), 2).toString(), QStringLiteral("p@x.test"));
}

}  // namespace
