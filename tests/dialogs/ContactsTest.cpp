// The contacts picker and the contact editor on a real "Mail.Mdb", driven
// through their buttons and lists.

#include "DialogsFixture.h"

#include "Database.h"
#include "Runtime.h"
#include "MimeMessage.h"
#include "Servers.h"
#include "Smtp.h"
#include "cMail.h"
#include "mMailStore.h"
#include "ListBox.h"
#include "ThreeDCommand.h"
#include "Vb.h"
#include "fContactProps.h"
#include "fContacts.h"
#include "mContacts.h"
#include "mMailAddress.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using dialogstest::OnModal;

// Fixture for the picker tests. Rows are written and counted with direct SQL through pf, so what a
// dialog shows or stores is checked against the table itself rather than against the dialog's own
// view of it. The editor tests further down build on the same helpers.
class Contacts : public dialogstest::DialogTest {
protected:
    // Arguments left out are bound as default QVariants, the Null case, so add(3, "Cy") makes a
    // contact with neither address nor city. IDs need not be unique: several tests add the same ID
    // twice to get twin rows.
    void add(const QVariant& id, const QVariant& name, const QVariant& email1 = QVariant(), const QVariant& city = QVariant()) {
        pf.exec(QStringLiteral("INSERT INTO Contacts (ID, Name, EmailAddress1, City) VALUES (?,?,?,?)"),
                {id, name, email1, city});
    }
    // Counts every row of the table, including contacts without a name, which the picker's list
    // leaves out.
    int rows() const { return pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(); }
    static QStringList texts(const ListBox* l) {
        QStringList t;
        for (int i = 0; i < l->ListCount(); ++i) t << l->List(i);
        return t;
    }
    // Exact, case-sensitive match on the row text. With equal texts the first row wins, and -1
    // means not found, which choose() turns into a test failure.
    static int rowOf(const ListBox* l, const QString& text) {
        for (int i = 0; i < l->ListCount(); ++i)
            if (l->List(i) == text) return i;
        return -1;
    }
    // Selects the rows of these names in a list, as Ctrl+clicks do.
    static void choose(ListBox* l, const QStringList& names) {
        // A Ctrl+click toggles a row, so leftovers of an earlier selection have to go first: a row
        // that was already selected would be switched off instead of on. For the same reason a
        // name given twice in names would end up unselected.
        l->clearSelection();
        for (const QString& n : names) {
            const int row = rowOf(l, n);
            // The ASSERT leaves only choose(). The calling action runs on with the rows clicked so
            // far, and the test is marked as failed.
            ASSERT_GE(row, 0) << n.toStdString();
            // The click is sent to the viewport because visualItemRect() gives viewport
            // coordinates. The row has to be within the visible part of the list for the click to
            // land on it.
            QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier, l->visualItemRect(l->item(row)).center());
        }
    }
};

// Shows the picker with the given arguments and runs action in it.
void pick(fContacts& picker, const std::function<void(fContacts*)>& action, const QString& optional = QString(),
          const QString& selected = QString()) {
    // The action has to be registered before mShow, which comes back only when the dialog has
    // closed. For that reason each action must end by closing the picker, through OK, Cancel or a
    // key.
    auto ran = OnModal<fContacts>(action);
    picker.mShow(optional, selected);
    // The expectations inside action count only if it ran. Without this check, a picker that never
    // appeared would pass them all unnoticed.
    EXPECT_TRUE(*ran);
}

TEST_F(Contacts, AnEmptyTableGivesNothingToChooseAndOkConfirmsNothing) {
    fContacts picker;
    pick(picker, [&](fContacts* w) {
        EXPECT_EQ(w->lstOptional->ListCount(), 0);
        w->btnProps->click();
        w->btnDel->click();
        w->btnOK->click();
    });
    // Props and Delete without a focused contact each give the same hint. OK adds no third
    // message: an empty selection closes the picker without confirming.
    EXPECT_EQ(prompts(), QStringList({QStringLiteral("Focus first on a contact"), QStringLiteral("Focus first on a contact")}));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_FALSE(picker.bConfirm());
    EXPECT_EQ(picker.sOutputNames(), QString());
    EXPECT_EQ(picker.sOutputAddresses(), QString());
    EXPECT_EQ(picker.sOutputID(), QString());
}

TEST_F(Contacts, ListsFillFromTheTableAndFromTheArguments) {
    add(3, QStringLiteral("dana"), QStringLiteral("d@x"));
    add(4, QString(), QStringLiteral("nameless@x"));
    add(5, QVariant(), QStringLiteral("null@x"));
    add(6, QStringLiteral("Bea"), QStringLiteral("b@x"));
    fContacts picker;
    // Pairs stop at an empty ID piece; preselected IDs stop at 0.
    pick(picker, [&](fContacts* w) {
        // Ann comes from the argument, Bea and dana from the table. IDs 4 and 5 are missing
        // because their names are empty and Null.
        EXPECT_EQ(texts(w->lstOptional), QStringList({QStringLiteral("Ann"), QStringLiteral("Bea"), QStringLiteral("dana")}));
        EXPECT_EQ(w->lstOptional->ItemData(0), 7);
        // In "7;0;6;" the 7 selects Ann, and the 0 ends the reading, so Bea with ID 6 is not taken
        // over. A preselected contact is copied, not moved: Ann is still in lstOptional, where her
        // row is marked as selected.
        EXPECT_EQ(texts(w->lstSelected), QStringList({QStringLiteral("Ann")}));
        EXPECT_TRUE(w->lstOptional->Selected(0));
        w->btnCancel->click();
    }, QStringLiteral("Ann;7;Bob;;Cy;9;"), QStringLiteral("7;0;6;"));
    EXPECT_FALSE(picker.bConfirm());
}

// Names and addresses go out paired one to one: a contact without an address
// is refused at OK with a message, and the picker stays open.
TEST_F(Contacts, OkPairsEveryNameWithItsAddressAndRefusesAContactWithout) {
    // IDs, insertion order and alphabetical order all differ in these rows, so a name paired with
    // the address or ID of another row shows up in the results.
    add(4, QStringLiteral("Dana"), QStringLiteral("a1@x"));
    add(9, QStringLiteral("Lee"), QVariant());
    add(2, QStringLiteral("Ann"), QVariant());
    add(8, QStringLiteral("Zoe"), QStringLiteral("z@x"));
    add(6, QStringLiteral("Max"), QStringLiteral("  "));
    // Fields that hold no address: blanks of other kinds, no "@".
    add(10, QStringLiteral("Nia"), QStringLiteral("\u00A0"));
    add(11, QStringLiteral("Tab"), QStringLiteral("\t"));
    add(12, QStringLiteral("Weird"), QStringLiteral("bob at y.test"));
    add(13, QStringLiteral("Word"), QStringLiteral("friends"));
    // There is text in this field, even a pair of angle brackets, but only an ideographic space
    // between them.
    add(14, QStringLiteral("Ideo"), QStringLiteral("\u3000<\u3000>"));
    // Each case is one round of the picker. The three outputs have different separators: for Dana
    // (4) and Zoe (8) the names are "Dana;Zoe" with nothing at the end, the addresses "a1@x; z@x"
    // with a blank after the semicolon, and the IDs "4;8;" with a semicolon after each one, the
    // form mShow takes for its preselection.
    const struct {
        QStringList chosen;
        const char* refused;  // the contact the message names, or nothing
        const char* names;
        const char* addresses;
        const char* ids;
    } cases[] = {
        {{QStringLiteral("Dana"), QStringLiteral("Zoe")}, nullptr, "Dana;Zoe", "a1@x; z@x", "4;8;"},
        // Without an address first, last, and a blank one.
        {{QStringLiteral("Ann"), QStringLiteral("Dana")}, "Ann", "", "", ""},
        {{QStringLiteral("Dana"), QStringLiteral("Lee")}, "Lee", "", "", ""},
        {{QStringLiteral("Max"), QStringLiteral("Zoe")}, "Max", "", "", ""},
        {{QStringLiteral("Nia"), QStringLiteral("Zoe")}, "Nia", "", "", ""},
        {{QStringLiteral("Dana"), QStringLiteral("Tab")}, "Tab", "", "", ""},
        {{QStringLiteral("Weird"), QStringLiteral("Zoe")}, "Weird", "", "", ""},
        {{QStringLiteral("Word")}, "Word", "", "", ""},
        {{QStringLiteral("Ideo"), QStringLiteral("Zoe")}, "Ideo", "", "", ""},
    };
    for (const auto& c : cases) {
        // The recorded prompts pile up over the cases, so the count at the start marks where the
        // messages of this case begin.
        const qsizetype before = prompts().size();
        fContacts picker;
        pick(picker, [&](fContacts* w) {
            choose(w->lstOptional, c.chosen);
            w->btnOptAdd->click();
            w->btnOK->click();
            if (c.refused) {
                EXPECT_TRUE(w->isVisible()) << c.refused;
                // After a refusal the picker is still open and mShow still waiting, so the action
                // has to close it itself.
                w->btnCancel->click();
            }
        });
        if (c.refused) {
            EXPECT_EQ(prompts().mid(before), QStringList{QStringLiteral("The contact \"%1\" has no e-mail address. Remove it from the "
                                                            "selected contacts.").arg(QLatin1String(c.refused))});
            EXPECT_FALSE(picker.bConfirm());
        } else {
            EXPECT_EQ(prompts().size(), before);
            EXPECT_TRUE(picker.bConfirm());
        }
        // Checked for refused cases too: an OK that fails leaves no partial result. With Dana and
        // Lee chosen, Dana's valid address is not handed out either, and all three strings stay
        // empty.
        EXPECT_EQ(picker.sOutputNames(), QLatin1String(c.names));
        EXPECT_EQ(picker.sOutputAddresses(), QLatin1String(c.addresses));
        EXPECT_EQ(picker.sOutputID(), QLatin1String(c.ids));
    }
}

TEST_F(Contacts, MovesKeepTextAndIdAndBothListsStaySorted) {
    add(1, QStringLiteral("Cy"));
    add(2, QStringLiteral("ann"));
    add(3, QStringLiteral("Bob"));
    fContacts picker;
    pick(picker, [&](fContacts* w) {
        w->btnOptAddAll->click();
        EXPECT_EQ(w->lstOptional->ListCount(), 0);
        // The order ignores case. Sorting by character codes would put "ann" last, after "Bob" and
        // "Cy".
        EXPECT_EQ(texts(w->lstSelected), QStringList({QStringLiteral("ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}));
        choose(w->lstSelected, {QStringLiteral("Bob")});
        w->btnOptRemove->click();
        EXPECT_EQ(texts(w->lstOptional), QStringList({QStringLiteral("Bob")}));
        // Bob went to the other list and back, and the row still carries his ID 3, not just his
        // text.
        EXPECT_EQ(w->lstOptional->ItemData(0), 3);
        // A double click moves the selected rows as well.
        const QRect r = w->lstOptional->visualItemRect(w->lstOptional->item(0));
        // The single click makes Bob the selected row first, since the double click moves whatever
        // is selected.
        QTest::mouseClick(w->lstOptional->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(w->lstOptional->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(texts(w->lstSelected), QStringList({QStringLiteral("ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}));
        w->btnOptRemoveAll->click();
        EXPECT_EQ(w->lstSelected->ListCount(), 0);
        EXPECT_EQ(w->lstOptional->ListCount(), 3);
        // Escape is Cancel.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(picker.bConfirm());
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(Contacts, DeletingSelectedContactsAsksOnceAndRemovesOneRowEach) {
    // Five contacts, then a twin that shares ID 3 with C3 under another name: six rows in all.
    for (int i = 1; i <= 5; ++i) add(i, QStringLiteral("C%1").arg(i));
    add(3, QStringLiteral("Twin of C3"));
    fContacts picker;
    pick(picker, [&](fContacts* w) {
        choose(w->lstOptional, {QStringLiteral("C1"), QStringLiteral("C3"), QStringLiteral("C5")});
        w->btnDel->click();
        EXPECT_EQ(texts(w->lstOptional), QStringList({QStringLiteral("C2"), QStringLiteral("C4"), QStringLiteral("Twin of C3")}));
        w->btnCancel->click();
    });
    // Three contacts went, yet there is one question before and one notice after, not a pair for
    // each contact.
    EXPECT_EQ(prompts(), QStringList({QStringLiteral("Are you sure you want to delete this contact ?"),
                                      QStringLiteral("The contact deleted")}));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    // The first row of ID 3 went; its twin stayed.
    EXPECT_EQ(rows(), 3);
    // Six rows less three leaves three. A delete by ID alone would have taken both rows of ID 3
    // and left only two.
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT Name FROM Contacts WHERE ID=3")).toString(), QStringLiteral("Twin of C3"));

    // No: nothing goes.
    boxes.answerWith({7});
    fContacts again;
    pick(again, [&](fContacts* w) {
        choose(w->lstOptional, {QStringLiteral("C2")});
        w->btnDel->click();
        w->btnCancel->click();
    });
    EXPECT_EQ(rows(), 3);
}

TEST_F(Contacts, ARowDeletedBehindThePickerStopsDeleteAndGivesNoAddress) {
    add(1, QStringLiteral("Ann"), QStringLiteral("ann@x"));
    add(2, QStringLiteral("Bob"), QStringLiteral("bob@x"));
    add(3, QStringLiteral("Cy"), QStringLiteral("cy@x"));
    fContacts picker;
    pick(picker, [&](fContacts* w) {
        // The row is removed after the picker has filled its lists, so Cy is still shown there and
        // can still be chosen.
        pf.exec(QStringLiteral("DELETE FROM Contacts WHERE ID=3"));
        // The walk runs from the last row: Cy is gone, so nothing is deleted.
        choose(w->lstOptional, {QStringLiteral("Ann"), QStringLiteral("Cy")});
        w->btnDel->click();
        // Ann was chosen too, but the walk met the missing Cy first and ended there, so Ann stays
        // in the table and the list keeps all its rows, including the stale one for Cy.
        EXPECT_EQ(w->lstOptional->ListCount(), 3);
        choose(w->lstOptional, {QStringLiteral("Bob"), QStringLiteral("Cy")});
        w->btnOptAdd->click();
        // Cy has no address any more: refused until taken out.
        w->btnOK->click();
        EXPECT_TRUE(w->isVisible());
        choose(w->lstSelected, {QStringLiteral("Cy")});
        w->btnOptRemove->click();
        w->btnOK->click();
    });
    // The question was asked, but no "The contact deleted" follows it. The second message comes
    // from the first OK, and the second OK goes through without one.
    EXPECT_EQ(prompts(), QStringList({QStringLiteral("Are you sure you want to delete this contact ?"),
                                      QStringLiteral("The contact \"Cy\" has no e-mail address. Remove it from the "
                                                     "selected contacts.")}));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(picker.sOutputNames(), QStringLiteral("Bob"));
    EXPECT_EQ(picker.sOutputAddresses(), QStringLiteral("bob@x"));
    EXPECT_EQ(picker.sOutputID(), QStringLiteral("2;"));
}

TEST_F(Contacts, AContactAddedInTheEditorAndConfirmedIsChosen) {
    add(1, QStringLiteral("Ann"), QStringLiteral("ann@x"));
    add(7, QStringLiteral("Bob"), QStringLiteral("bob@x"));
    add(3, QStringLiteral("Cy"), QStringLiteral("cy@x"));
    fContacts picker;
    pick(picker, [&](fContacts* w) {
        choose(w->lstOptional, {QStringLiteral("Ann")});
        w->btnOptAdd->click();
        // A second modal dialog opens from inside the picker's action, so its own action is
        // registered here, before the click on btnAdd that opens it.
        auto edited = OnModal<fContactProps>([](fContactProps* e) {
            // IDs 1, 7 and 3: the new one follows the highest.
            EXPECT_EQ(e->lblID->text(), QStringLiteral("8"));
            // While the new contact is not saved yet, neither another new one nor a delete is
            // offered.
            EXPECT_FALSE(e->btnNew->isEnabled());
            EXPECT_FALSE(e->btnDelete->isEnabled());
            QTest::keyClicks(e->txtName, QStringLiteral("Dora"));
            QTest::keyClicks(e->txtEmail1, QStringLiteral("dora@x"));
            e->btnSave->click();
            EXPECT_FALSE(e->btnSave->isEnabled());
            e->btnOK->click();
        });
        // This click returns only after the editor has closed, so the lists can be checked right
        // below.
        w->btnAdd->click();
        EXPECT_TRUE(*edited);
        // Ann is in both lists now; Dora was chosen.
        EXPECT_EQ(texts(w->lstOptional), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}));
        // Ann had been moved out of lstOptional before the editor opened, so her return there
        // shows that list filled again from the table. lstSelected keeps what it had and gains
        // Dora, who is left out of the refilled list.
        EXPECT_EQ(texts(w->lstSelected), QStringList({QStringLiteral("Ann"), QStringLiteral("Dora")}));
        w->btnOK->click();
    });
    EXPECT_EQ(picker.sOutputNames(), QStringLiteral("Ann;Dora"));
    EXPECT_EQ(picker.sOutputAddresses(), QStringLiteral("ann@x; dora@x"));
    EXPECT_EQ(picker.sOutputID(), QStringLiteral("1;8;"));
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE ID=8 AND Name='Dora'")).toInt(), 1);
}

TEST_F(Contacts, PropsEditsTheFocusedContactByItsRow) {
    // Two rows share ID 5 and stand before Six, so neither the ID nor the number of distinct IDs
    // gives the position of a row.
    add(5, QStringLiteral("First five"), QStringLiteral("f@x"));
    add(5, QStringLiteral("Second five"), QStringLiteral("s@x"));
    add(6, QStringLiteral("Six"), QVariant(), QVariant());
    fContacts picker;
    pick(picker, [&](fContacts* w) {
        // Props without a selection asks for one.
        w->lstOptional->clearSelection();
        w->btnProps->click();
        EXPECT_EQ(prompts().size(), 1);
        choose(w->lstOptional, {QStringLiteral("Six")});
        auto edited = OnModal<fContactProps>([](fContactProps* e) {
            EXPECT_EQ(e->lblID->text(), QStringLiteral("6"));
            EXPECT_EQ(e->txtCity->text(), QString());  // Null shows as empty
            e->txtCity->setText(QStringLiteral("Haifa"));
            // Save writes to the table at once. The Exit that follows does not take it back; it
            // only closes the editor without choosing the contact.
            e->btnSave->click();
            e->btnExit->click();
        });
        w->btnProps->click();
        EXPECT_TRUE(*edited);
        // Exit chose nothing.
        EXPECT_EQ(w->lstSelected->ListCount(), 0);
        w->btnCancel->click();
    });
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT City FROM Contacts WHERE ID=6")).toString(), QStringLiteral("Haifa"));
    // Every column is written: Null became an empty text.
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE ID=6 AND Phone1 = ''")).toInt(), 1);
    // The save changed the existing row and added none.
    EXPECT_EQ(rows(), 3);
}

TEST_F(Contacts, ACancelledPickerLoadsAgainAtTheNextPick) {
    add(1, QStringLiteral("Ann"), QStringLiteral("ann@x"));
    // ContactsPick gets its picker from this factory. It is a global setting, so the test clears
    // it again at its end; otherwise later tests would inherit it.
    mMail::ContactsPickerFactorySet([] { return std::make_unique<fContacts>(); });
    QString names = QStringLiteral("kept");
    QString addresses = QStringLiteral("kept");
    auto first = OnModal<fContacts>([&](fContacts* w) {
        EXPECT_EQ(w->lstOptional->ListCount(), 1);
        choose(w->lstOptional, {QStringLiteral("Ann")});
        w->btnOptAdd->click();
        w->btnCancel->click();
    });
    // A cancelled pick returns false and leaves both strings as the caller passed them in, here
    // "kept".
    EXPECT_FALSE(mMail::ContactsPick(names, addresses));
    EXPECT_TRUE(*first);
    EXPECT_EQ(names, QStringLiteral("kept"));
    // The picker outlives a cancelled pick, while after a confirmed one the instance is null, as
    // the end of this test checks. The second pick therefore has to show fresh lists although a
    // picker is still around.
    ASSERT_NE(mMail::ContactsPickerInstance(), nullptr);

    // Added between the two picks, so Bob can appear only if the table is read again.
    add(2, QStringLiteral("Bob"), QStringLiteral("bob@x"));
    auto second = OnModal<fContacts>([&](fContacts* w) {
        // The table as it is now, and nothing chosen from before.
        EXPECT_EQ(texts(w->lstOptional), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")}));
        EXPECT_EQ(w->lstSelected->ListCount(), 0);
        w->btnOptAddAll->click();
        // Return confirms in the same way as the OK button.
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(mMail::ContactsPick(names, addresses));
    EXPECT_TRUE(*second);
    EXPECT_EQ(names, QStringLiteral("Ann;Bob"));
    EXPECT_EQ(addresses, QStringLiteral("ann@x; bob@x"));
    EXPECT_EQ(mMail::ContactsPickerInstance(), nullptr);
    mMail::ContactsPickerFactorySet({});
}

TEST_F(Contacts, AMissingTableIsReportedAndNothingIsShown) {
    pf.exec(QStringLiteral("DROP TABLE Contacts"));
    fContacts picker;
    // No action is registered here: mShow must report the error and come back by itself, without
    // opening a dialog that would wait for input.
    picker.mShow(QString(), QString());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QLatin1String("Contacts"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_FALSE(picker.bConfirm());
    // After the failed load the picker holds no recordset.
    EXPECT_EQ(picker.Records(), nullptr);

    // Now the whole database file is missing, not just the table. The same picker object is used
    // again, and its second failure adds one more message to the first.
    QFile::remove(pf.databasePath());
    picker.mShow(QString(), QString());
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_FALSE(picker.bConfirm());
}

TEST_F(Contacts, ChosenContactsAreEveryRecipientOfTheMessageSent) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    add(1, QStringLiteral("Ann"), QVariant());
    add(2, QStringLiteral("Bob"), QStringLiteral("bob@y.test"));
    add(3, QStringLiteral("Cy"), QString());
    add(4, QStringLiteral("Dee"), QStringLiteral("dee@z.test"));
    add(5, QStringLiteral("Eve"), QStringLiteral("Eve <eve@w.test>"));
    mMail::ContactsPickerFactorySet([] { return std::make_unique<fContacts>(); });
    QString names;
    QString addresses;
    // All five contacts are sorted as Ann, Bob, Cy, Dee, Eve. The first OK stops at Ann, the
    // second at Cy, and the third goes through with Bob, Dee and Eve. Ann and Cy both lack an
    // address from the start, but each OK names only the first one it meets, which makes two
    // messages in all.
    OnModal<fContacts>([&](fContacts* w) {
        w->btnOptAddAll->click();
        w->btnOK->click();
        // Ann has no address: refused until she is taken out; Cy next.
        choose(w->lstSelected, {QStringLiteral("Ann")});
        w->btnOptRemove->click();
        w->btnOK->click();
        choose(w->lstSelected, {QStringLiteral("Cy")});
        w->btnOptRemove->click();
        w->btnOK->click();
    });
    ASSERT_TRUE(mMail::ContactsPick(names, addresses));
    EXPECT_EQ(names, QStringLiteral("Bob;Dee;Eve"));
    EXPECT_EQ(prompts().size(), 2);
    mMail::ContactsPickerFactorySet({});

    // Sender, login and server reach the upload as mMail globals, not as arguments. User name and
    // password have to match the ones the test server was created with.
    mMail::EmailAddress = QStringLiteral("me@orvane.test");
    mMail::MailUserName = QStringLiteral("bob");
    mMail::MailUserPassword = QStringLiteral("s3cret");
    // Host and port go in as one string, with the port taken from the running test server.
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    MimeMessage mime;
    Smtp smtp;
    cMail mail;
    // The mail object only gets raw pointers to the two builders. They are declared before it, so
    // they are destroyed after it.
    mail.oMailBuilderMIME = &mime;
    mail.oMailBuilderSMTP = &smtp;
    const QString file = mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"), Now());
    // The address list is passed on exactly as the picker returned it, joined with "; ".
    ASSERT_TRUE(mail.EmailUploadGeneralDART(QStringLiteral("Hello"), QStringLiteral("To all"),
                                            {QStringList{QString()}, QStringList{QString()}}, true, addresses, file,
                                            QString()));
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].rcptTo,
              (QList<QByteArray>{"bob@y.test", "dee@z.test", "eve@w.test"}));
}

// The editor on a recordset of its own, as the picker hands it over.
class Editor : public Contacts {
protected:
    // The tests add their rows first, then call this, and then place rs on the contact the editor
    // is to start with.
    void open() {
        db = Database::Open(pf.databasePath());
        rs = std::make_unique<ContactsRecordset>(*db);
    }
    // Shows the editor on the current row (or a new contact) and runs action.
    bool edit(bool isNew, const std::function<void(fContactProps*)>& action) {
        fContactProps e;
        // The editor works on the caller's recordset through a raw pointer. Its moves therefore
        // stay in effect after it closes, and a test can see where it left rs.
        e.oRS = rs.get();
        e.bAddNew = isNew;
        auto ran = OnModal<fContactProps>(action);
        e.exec();
        // True only if the action ran and the editor was left with OK. The flag is read here,
        // before e goes out of scope.
        return *ran && e.bConfirm;
    }
    // rs is built on *db, so db is declared first and destroyed last.
    std::unique_ptr<Database> db;
    std::unique_ptr<ContactsRecordset> rs;
};

TEST_F(Editor, TwinIdsEditAndDeleteOnlyTheRowShown) {
    add(4, QStringLiteral("Four"));
    add(5, QStringLiteral("First five"));
    add(5, QStringLiteral("Second five"));
    open();
    // The recordset follows the order of insertion here, so the last row is the second contact
    // with ID 5. Looking for ID 5 would find the first one.
    rs->MoveLast();
    edit(false, [](fContactProps* e) {
        EXPECT_EQ(e->txtName->text(), QStringLiteral("Second five"));
        e->txtName->setText(QStringLiteral("Second five, edited"));
        e->btnSave->click();
        e->btnExit->click();
    });
    // Both rows have ID 5, and the save changed only the one on show.
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Name='First five'")).toInt(), 1);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Name='Second five, edited'")).toInt(), 1);

    rs->MoveLast();
    edit(false, [](fContactProps* e) {
        // After a delete the editor looks for the ID one below: 5 - 1 = 4, which is Four. The
        // other row of ID 5 is passed over, though it is still in the table.
        e->btnDelete->click();
        // ID 5 gone: the contact of ID 4 is shown.
        EXPECT_EQ(e->lblID->text(), QStringLiteral("4"));
        EXPECT_EQ(e->txtName->text(), QStringLiteral("Four"));
        e->btnExit->click();
    });
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Name='First five'")).toInt(), 1);
}

TEST_F(Editor, DeletingShowsThePreviousIdElseTheFirstAndAnEmptyFormAtTheEnd) {
    // Nine has the higher ID but is stored first, so "the first contact" further down means the
    // first row, not the lowest ID.
    add(9, QStringLiteral("Nine"));
    add(5, QStringLiteral("Five"));
    open();
    rs->FindFirst(5);
    edit(false, [](fContactProps* e) {
        e->btnDelete->click();
        // No ID 4: the first contact.
        EXPECT_EQ(e->txtName->text(), QStringLiteral("Nine"));
        // This deletes Nine, the last row left. With nothing more to show, the form goes blank and
        // New is the only one of Save, Delete and New still enabled.
        e->btnDelete->click();
        EXPECT_EQ(e->lblID->text(), QString());
        EXPECT_EQ(e->txtName->text(), QString());
        EXPECT_FALSE(e->btnSave->isEnabled());
        EXPECT_FALSE(e->btnDelete->isEnabled());
        EXPECT_TRUE(e->btnNew->isEnabled());
        // Moves on an empty table change nothing and do not fail.
        e->btnRecNext->click();
        e->btnRecFirst->click();
        EXPECT_EQ(e->lblID->text(), QString());
        // A new contact starts again at 1.
        e->btnNew->click();
        // A new ID is the highest one plus 1, and an empty table counts as 0.
        EXPECT_EQ(e->lblID->text(), QStringLiteral("1"));
        e->btnExit->click();
    });
    // The new contact with ID 1 was only on the form: Exit without Save stores nothing.
    EXPECT_EQ(rows(), 0);
    // Two messages in all for the two deletes; the moves, New and Exit add none.
    EXPECT_EQ(prompts().size(), 2);
}

TEST_F(Editor, MovesStopAtTheEndsAndSaveFollowsTheButtonStates) {
    add(1, QStringLiteral("Ann"));
    add(2, QStringLiteral("Bob"));
    add(3, QStringLiteral("Cy"));
    open();
    rs->MoveFirst();
    edit(false, [&](fContactProps* e) {
        EXPECT_TRUE(e->btnSave->isEnabled());
        e->btnRecPrev->click();
        EXPECT_EQ(e->txtName->text(), QStringLiteral("Ann"));
        // Save was enabled when the editor opened. Even a move that has nowhere to go, such as
        // Previous on the first contact, turns it off.
        EXPECT_FALSE(e->btnSave->isEnabled());
        e->btnRecNext->click();
        EXPECT_EQ(e->txtName->text(), QStringLiteral("Bob"));
        e->btnRecLast->click();
        // Already on the last contact, so Next stays on Cy instead of running past the end.
        e->btnRecNext->click();
        EXPECT_EQ(e->txtName->text(), QStringLiteral("Cy"));
        e->btnRecFirst->click();
        EXPECT_EQ(e->txtName->text(), QStringLiteral("Ann"));
        // A new contact saved once; the second save needs New again.
        e->btnNew->click();
        e->txtName->setText(QStringLiteral("Dan"));
        e->btnSave->click();
        EXPECT_FALSE(e->btnSave->isEnabled());
        // IDs 1 to 3 are taken, so Dan gets 3 + 1 = 4. The form stays on him after the save.
        EXPECT_EQ(e->lblID->text(), QStringLiteral("4"));
        // A new contact dropped by a move is not stored.
        e->btnNew->click();
        e->txtName->setText(QStringLiteral("Never"));
        // The move drops the unsaved contact without a question and goes to the first row.
        e->btnRecFirst->click();
        EXPECT_EQ(e->txtName->text(), QStringLiteral("Ann"));
        e->btnOK->click();
    });
    // Three contacts from the start plus Dan. Nothing was stored for "Never".
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(pf.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Name='Never'")).toInt(), 0);
    // OK leaves the recordset on the contact shown last.
    EXPECT_EQ(rs->Field(QStringLiteral("Name")).toString(), QStringLiteral("Ann"));
}

}  // namespace
