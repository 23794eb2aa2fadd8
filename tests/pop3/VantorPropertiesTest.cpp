// Settings, persistence, the dispatch interface, headers, the debug log and
// the property page of the POP3 control.

#include "MsgBox.h"
#include "RuntimeError.h"
#include "ScriptedServer.h"
#include "Secrets.h"
#include "TestSupport.h"
#include "Vantor.h"
#include "VantorPropertyBag.h"
#include "Vantor_Property_Page.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::MsgBoxRecorder;
using testsupport::ReadFile;

namespace {

// Runs f and gives back the number of the RuntimeError it raises, or 0 when it returns normally,
// so a test can compare a failure in one expression. Another kind of exception is not caught here
// and fails the test that called it.
int raisedNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.Number();
    }
    return 0;
}

TEST(VantorSettings, NewInstanceDefaultsAndReadOnlyVersion) {
    // The recorder has to exist before the two writes to Version, because their message boxes are
    // counted below.
    MsgBoxRecorder boxes;
    Vantor v;
    EXPECT_EQ(v.POPPort(), 110);
    EXPECT_EQ(v.POPTimeout(), 10);
    EXPECT_EQ(v.POPHostname(), QString());
    EXPECT_EQ(v.Status(), 0);
    EXPECT_EQ(v.StatusText(), QStringLiteral("Disconnected"));
    EXPECT_EQ(v.Error(), 0);
    EXPECT_EQ(v.ErrorText(), QString());
    EXPECT_FALSE(v.DebugMode());
    EXPECT_EQ(v.Version(), QStringLiteral("3.0.1"));

    // Version refuses a write with a message box instead of an error: nothing is raised, Error()
    // stays 0 and the value stays. PutProperty and Qt's setProperty behave alike, so the two
    // writes give two boxes.
    v.PutProperty(QStringLiteral("Version"), QStringLiteral("9.9"));
    v.setProperty("Version", QStringLiteral("8.8"));
    EXPECT_EQ(v.Version(), QStringLiteral("3.0.1"));
    ASSERT_EQ(boxes.shown().size(), 2u);
    for (const auto& shown : boxes.shown()) {
        EXPECT_EQ(shown.prompt, QStringLiteral("Property is Read-only"));
        EXPECT_EQ(shown.style, MsgBoxStyle::OkOnly);
        EXPECT_EQ(shown.title, QString());
    }
    EXPECT_EQ(v.Error(), 0);
}

TEST(VantorSettings, PropertyWritesConvert) {
    Vantor v;
    // PutProperty converts to the type of the property: text with blanks around it becomes a
    // number, the text "True" a boolean and, further down, the number 42 the host name "42".
    v.PutProperty(QStringLiteral("POPPort"), QStringLiteral(" 2110 "));
    EXPECT_EQ(v.POPPort(), 2110);
    v.PutProperty(QStringLiteral("POPTimeout"), 2.5);  // halves round to even
    EXPECT_EQ(v.POPTimeout(), 2);
    v.PutProperty(QStringLiteral("DebugMode"), QStringLiteral("True"));
    EXPECT_TRUE(v.DebugMode());
    v.PutProperty(QStringLiteral("POPHostname"), 42);
    EXPECT_EQ(v.POPHostname(), QStringLiteral("42"));

    EXPECT_EQ(raisedNumber([&] { v.PutProperty(QStringLiteral("POPPort"), QStringLiteral("abc")); }), Err::TypeMismatch);
    // 40000 is above 32767, the top of a signed 16-bit number, so this is an overflow, whereas
    // text that is no number is a type mismatch.
    EXPECT_EQ(raisedNumber([&] { v.PutProperty(QStringLiteral("POPTimeout"), 40000); }), Err::Overflow);
    EXPECT_EQ(raisedNumber([&] { v.PutProperty(QStringLiteral("DebugMode"), QStringLiteral("maybe")); }), Err::TypeMismatch);
    // A failed conversion leaves the earlier value in place, here the 2110 written at the start.
    EXPECT_EQ(v.POPPort(), 2110);
    // MsgCount cannot be written either, but here the write raises 438 instead of showing the
    // message box that Version uses.
    EXPECT_EQ(raisedNumber([&] { v.PutProperty(QStringLiteral("MsgCount"), 3); }), 438);
}

TEST(VantorSettings, BagRoundTripProtectsThePassword) {
    Vantor v;
    v.setPOPHostname(QStringLiteral("mail.example.org"));
    v.setPOPUsername(QStringLiteral("bob"));
    v.setPOPPassword(QStringLiteral("s3cret"));
    v.setPOPTimeout(25);
    VantorPropertyBag bag;
    v.WriteProperties(bag);
    // Exactly these five settings are stored. The debug file, the debug mode and the version are
    // not, so a change to the list changes what a saved control brings back.
    EXPECT_EQ(bag.values().keys(), (QStringList{"POPHostname", "POPPassword", "POPPort", "POPTimeout", "POPUsername"}));
    const QString stored = bag.ReadProperty(QStringLiteral("POPPassword")).toString();
    EXPECT_TRUE(IsProtectedSecret(stored));
    // The check for the protected form alone would pass if the plain text were carried along
    // inside it, so the password is searched for as well.
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));

    // A second instance proves that the values come from the bag. The time-out shows it best,
    // since 25 differs from the default of 10, while port 110 would also be there without reading.
    Vantor back;
    back.ReadProperties(bag);
    EXPECT_EQ(back.POPHostname(), QStringLiteral("mail.example.org"));
    EXPECT_EQ(back.POPPort(), 110);
    EXPECT_EQ(back.POPUsername(), QStringLiteral("bob"));
    EXPECT_EQ(back.POPPassword(), QStringLiteral("s3cret"));
    EXPECT_EQ(back.POPTimeout(), 25);
}

TEST(VantorSettings, OlderBagsReadPlainPasswordsAndMissingKeys) {
    VantorPropertyBag old(QVariantMap{{"POPHostname", "pop.example.org"}, {"POPPassword", "plain pw"}});
    Vantor v;
    v.ReadProperties(old);
    EXPECT_EQ(v.POPPassword(), QStringLiteral("plain pw"));
    // A key missing from the bag reads as 0 or as empty text, not as the default of a new
    // instance, which would be 110 for the port and 10 for the time-out.
    EXPECT_EQ(v.POPPort(), 0);
    EXPECT_EQ(v.POPTimeout(), 0);
    EXPECT_EQ(v.POPUsername(), QString());
    // Reading accepts a plain password, and the next save writes it in protected form, so an older
    // bag is converted by one load and save.
    VantorPropertyBag again;
    v.WriteProperties(again);
    EXPECT_TRUE(IsProtectedSecret(again.ReadProperty(QStringLiteral("POPPassword")).toString()));

    VantorPropertyBag bad(QVariantMap{{"POPPort", "not a number"}});
    // A stored value that does not convert is raised out of ReadProperties to the caller and is
    // not replaced by a default.
    EXPECT_EQ(raisedNumber([&] { v.ReadProperties(bad); }), Err::TypeMismatch);
}

TEST(VantorDispatch, TableIdsAndCallsByIdAndName) {
    const auto& members = Vantor::Members();
    ASSERT_EQ(members.size(), 33u);
    QSet<qint32> ids;
    for (const auto& m : members) ids.insert(m.dispId);
    // The set drops duplicates, so 33 ids from 33 members means that no two members share one.
    EXPECT_EQ(ids.size(), 33);
    EXPECT_EQ(Vantor::FindMember(0x68030017)->name, std::string("Status"));
    EXPECT_EQ(Vantor::FindMember(0x60030025)->name, std::string("WriteCurrentMsgToFile"));
    // The search by name ignores case. The description is compared character by character, with
    // its double blank, so tidying the text in the table breaks this test.
    EXPECT_STREQ(Vantor::FindMember(QStringLiteral("msgreplyto"))->description,
                 "Returns the reply-to  field from the headers of the currently selected message.");

    Vantor v;
    QVariantList none;
    const QVariant port = v.Invoke(0x68030012, Vantor::InvokeKind::Get, none);
    // The type is checked apart from the value, because toInt() would also accept a wider integer
    // or text.
    EXPECT_EQ(port.typeId(), QMetaType::Short);
    EXPECT_EQ(port.toInt(), 110);
    QVariantList put{QStringLiteral("995")};
    v.Invoke(0x68030012, Vantor::InvokeKind::Put, put);
    EXPECT_EQ(v.POPPort(), 995);

    // Arguments are passed by reference.
    QVariantList header{QStringLiteral(" Subject ")};
    // GetOtherHeader rewrites its argument to the form it searches for: the blanks are trimmed, a
    // line break goes in front and a colon behind. Invoke has to put that text back into the list,
    // so " Subject " comes back as "\r\nSubject:".
    EXPECT_EQ(v.Invoke(0x60030021, Vantor::InvokeKind::Call, header).toString(), QStringLiteral("<not found>"));
    EXPECT_EQ(header.at(0).toString(), QStringLiteral("\r\nSubject:"));
    QVariantList number{3};
    v.Invoke(0x60030023, Vantor::InvokeKind::Call, number);
    // A failure inside a member is reported through Error(), here 19 for not being connected.
    // Faults of the call itself are raised instead: 438 for an unknown id and 450 for a missing
    // argument.
    EXPECT_EQ(v.Error(), 19);

    EXPECT_EQ(raisedNumber([&] { v.Invoke(0x12345, Vantor::InvokeKind::Call, none); }), 438);
    EXPECT_EQ(raisedNumber([&] { v.Invoke(0x60030023, Vantor::InvokeKind::Call, none); }), 450);

    // The meta-object offers the table's properties, in its order, with the
    // same access, and reads the same values as Invoke.
    const QMetaObject* meta = v.metaObject();
    QStringList metaNames, tableNames;
    // Counting starts at propertyOffset() to leave out inherited properties, such as objectName of
    // QObject, which the table does not list.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) metaNames << QString::fromLatin1(meta->property(i).name());
    for (const auto& m : members) {
        if (m.kind != Vantor::MemberKind::Property) continue;
        tableNames << QString::fromLatin1(m.name);
        const QMetaProperty p = meta->property(meta->indexOfProperty(m.name));
        EXPECT_EQ(p.isWritable(), m.writable) << m.name;
        EXPECT_EQ(p.read(&v), v.Invoke(m.dispId, Vantor::InvokeKind::Get, none)) << m.name;
    }
    // Both lists are in order of declaration, so a property added to the class needs its table
    // entry at the same position.
    EXPECT_EQ(metaNames, tableNames);

    // By name through the meta-object system.
    EXPECT_EQ(v.property("POPPort").toInt(), 995);
    // setProperty returns true only for a declared property. For an unknown name Qt adds a dynamic
    // property and returns false, so the result matters here.
    EXPECT_TRUE(v.setProperty("POPUsername", QStringLiteral("ann")));
    EXPECT_EQ(v.POPUsername(), QStringLiteral("ann"));
    QString name = QStringLiteral("popusername");
    QString value;
    // The argument type is given as "QString&" because it has to match the parameter of the
    // method, which takes the name by reference.
    EXPECT_TRUE(QMetaObject::invokeMethod(&v, "GetStringValueOfProperty", Q_RETURN_ARG(QString, value), Q_ARG(QString&, name)));
    EXPECT_EQ(value, QStringLiteral("ann"));
}

TEST(VantorDispatch, StringValuesOfProperties) {
    Vantor v;
    qint16 n = 1;
    v.SetCurrentMsg(n);  // 19: not connected
    QString error = QStringLiteral(" error ");
    // Blanks around the name are ignored and, unlike in GetOtherHeader, the argument is not
    // rewritten. After this call Error() is 0, so a caller has to keep the returned "19" if it
    // still needs the code.
    EXPECT_EQ(v.GetStringValueOfProperty(error), QStringLiteral("19"));
    EXPECT_EQ(error, QStringLiteral(" error "));
    EXPECT_EQ(v.Error(), 0);
    // An empty result is ambiguous: an unknown name, a header without a selected message and
    // VERSION, although Version() has a value, give the same empty text.
    const std::vector<std::pair<QString, QString>> cases = {
        {"POPPORT", "110"}, {"statustext", "Disconnected"}, {"DebugMode", "False"}, {"VERSION", ""},
        {"nonsense", ""},   {"MSGSUBJECT", ""},             {"ERRORTEXT", ""},      {"MSGSIZEINK", "0"},
    };
    // The pairs are copied out of the const vector because the method takes its name as a
    // changeable reference.
    for (auto [name, expected] : cases) EXPECT_EQ(v.GetStringValueOfProperty(name), expected) << name.toStdString();
}

// Header lookups on a selected message.
class VantorHeaders : public ::testing::Test {
protected:
    void SetUp() override {
        // The message is laid out to mislead a careless search: X-Subject stands before Subject,
        // Delivery-date before Date, and "date:" also occurs in the middle of the Comment line.
        server.messages = {
            "X-Subject: shadow\r\n"
            "Delivery-date: Mon, 1 Jan 2024 00:00:00 +0000\r\n"
            "Subject:   Folded  \r\n"
            "  second line\r\n"
            "Reply-To: <r@example.org>\r\n"
            "Comment: the date: is not here\r\n"
            "Date: Tue, 2 Jan 2024 10:00:00 +0000\r\n"
            "\r\n"
            "body\r\n"};
        v.setPOPHostname(server.address());
        v.setPOPUsername(QStringLiteral("bob"));
        v.Connect();
        qint16 one = 1;
        v.SetCurrentMsg(one);
        // A fatal failure in SetUp makes the framework skip the test body, so the header tests do
        // not run on a control without a message.
        ASSERT_EQ(v.Error(), 0);
    }
    // The server is declared before the control, so the control is destroyed first, while its
    // server still exists.
    ScriptedServer server;
    Vantor v;
};

TEST_F(VantorHeaders, NamedHeadersMatchAtTheStartOfALine) {
    // Unfolding removes the line break and nothing else: two blanks at the end of the first line
    // and two at the start of the next give the four in the result. The blanks right after the
    // colon are dropped.
    EXPECT_EQ(v.MsgSubject(), QStringLiteral("Folded    second line"));
    EXPECT_EQ(v.MsgDate(), QStringLiteral("Tue, 2 Jan 2024 10:00:00 +0000"));
    EXPECT_EQ(v.MsgReplyTo(), QStringLiteral("<r@example.org>"));
    // A named property gives empty text for a header that is absent, whereas GetOtherHeader gives
    // "<not found>".
    EXPECT_EQ(v.MsgFrom(), QString());
    EXPECT_EQ(v.MsgReturnPath(), QString());
    EXPECT_EQ(v.MsgUniqueID(), QStringLiteral("uid-1"));
}

TEST_F(VantorHeaders, GetOtherHeaderForms) {
    struct Case {
        QString asked;
        QString writtenBack;
        QString result;
    };
    // Without a colon at its end, the name is anchored to the start of a line, so "subject" passes
    // over X-Subject and finds "Folded". With the colon it is used as it stands, and "subject:"
    // already matches inside "X-Subject:", giving "shadow".
    const std::vector<Case> cases = {
        {"  subject ", "\r\nsubject:", "Folded    second line"},
        {"X-SUBJECT", "\r\nX-SUBJECT:", "shadow"},
        {"Delivery-Date", "\r\nDelivery-Date:", "Mon, 1 Jan 2024 00:00:00 +0000"},
        {"Missing", "\r\nMissing:", "<not found>"},
        // A name ending with ":" matches anywhere; its first two characters are skipped.
        {"date:", "date:", "Mon, 1 Jan 2024 00:00:00 +0000"},
        {"subject:", "subject:", "shadow"},
    };
    for (const Case& c : cases) {
        QString name = c.asked;
        EXPECT_EQ(v.GetOtherHeader(name), c.result) << c.asked.toStdString();
        EXPECT_EQ(name, c.writtenBack);
        EXPECT_EQ(v.Error(), 0);
    }
}

TEST(VantorDebugLog, EntriesMaskThePasswordAndEachInstanceWritesItsVersionLine) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("vantor.log"));
    ScriptedServer server;
    {
        Vantor v;
        v.setPOPHostname(server.address());
        v.setPOPUsername(QStringLiteral("bob"));
        v.setPOPPassword(QStringLiteral("Hunter2Secret"));
        v.setDebugFile(log);
        v.setDebugMode(true);
        v.Connect();
        ASSERT_EQ(v.Error(), 0);
        v.Disconnect();
    }
    {
        // The second instance appends to the same log without ever connecting; its Disconnect is
        // enough to write an entry and, before it, its own version line.
        Vantor second;
        second.setDebugFile(log);
        second.setDebugMode(true);
        second.Disconnect();
    }
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The log quotes user names and server replies, so the group and others must have no
    // permission on it at all.
    EXPECT_EQ(QFileInfo(log).permissions() & others, QFileDevice::Permissions());
    const QByteArray text = ReadFile(log);
    EXPECT_FALSE(text.contains("Hunter2Secret"));
    EXPECT_TRUE(text.contains("\r\nSending command:PASS ********\r\n"));
    EXPECT_TRUE(text.contains("\r\nSending command:USER bob\r\n"));
    EXPECT_TRUE(text.contains("\r\nconnectreponse=+OK scripted POP3 ready\r\n"));
    EXPECT_TRUE(text.contains("\r\nconnect:sckConnected\r\n"));

    // Every entry is three lines or more (an entry may quote a reply with its
    // line ends): the state line, the entry, "+". Each instance writes its
    // version line once, before its first entry.
    QList<QByteArray> entries;
    // The separator "\r\n+\r\n" is five bytes long, hence the step of 5 to the start of the next
    // entry.
    for (qsizetype from = 0, end; (end = text.indexOf("\r\n+\r\n", from)) >= 0; from = end + 5)
        entries.append(text.mid(from, end - from));
    // The loop ignores text after the last separator, so this makes sure that no unfinished entry
    // is hiding there.
    ASSERT_TRUE(text.endsWith("\r\n+\r\n"));
    int versions = 0;
    // Each entry is copied so that the version line can be cut off its front; after that, every
    // entry has to begin with its state line.
    for (QByteArray e : entries) {
        if (e.startsWith("Vantor version:3.0.1 at:")) {
            ++versions;
            e = e.mid(e.indexOf("\r\n") + 2);
        }
        EXPECT_TRUE(e.startsWith("   State:")) << e.toStdString();
        const QByteArray state = e.left(e.indexOf("\r\n"));
        EXPECT_TRUE(state.contains(" RemHost:") && state.contains(" RemIP:") && state.contains(" RemPort:"));
        EXPECT_GT(e.indexOf("\r\n"), 0);
    }
    EXPECT_EQ(versions, 2);
    EXPECT_TRUE(entries.first().startsWith("Vantor version:3.0.1 at:"));
    EXPECT_TRUE(entries.first().endsWith("\r\nstart connect"));
}

TEST(VantorDebugLog, NothingWithoutAFileOrWhenOff) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("off.log"));
    Vantor v;
    v.setDebugFile(log);
    v.Disconnect();
    // With the debug mode off, naming a file is not enough to create it.
    EXPECT_FALSE(QFile::exists(log));
    v.setDebugFile(QString());
    v.setDebugMode(true);
    v.Disconnect();
    // An empty file name, or below a folder that does not exist, must not turn into an error of
    // the control: logging is given up silently and Error() stays 0.
    EXPECT_EQ(v.Error(), 0);
    v.setDebugFile(dir.filePath(QStringLiteral("no/such/folder/x.log")));
    v.Disconnect();
    EXPECT_EQ(v.Error(), 0);
}

TEST(VantorPropertyPage, ShowsAndAppliesTheSettings) {
    MsgBoxRecorder boxes;
    Vantor v;
    v.setPOPHostname(QStringLiteral("pop.example.org"));
    v.setPOPUsername(QStringLiteral("bob"));
    v.setPOPPassword(QStringLiteral("pw"));
    Vantor_Property_Page page;
    page.setSelectedControls({&v});
    // The page fills its boxes from the selected control in this call, so the controls have to be
    // set first.
    page.SelectionChanged();
    EXPECT_EQ(page.textBox(QStringLiteral("txtPOPHostname"))->text(), QStringLiteral("pop.example.org"));
    EXPECT_EQ(page.textBox(QStringLiteral("txtPOPPort"))->text(), QStringLiteral("110"));
    EXPECT_EQ(page.textBox(QStringLiteral("txtPOPTimeout"))->text(), QStringLiteral("10"));
    EXPECT_EQ(page.textBox(QStringLiteral("txtVersion"))->text(), QStringLiteral("3.0.1"));
    EXPECT_EQ(page.textBox(QStringLiteral("txtDebugMode"))->text(), QStringLiteral("False"));
    EXPECT_EQ(page.textBox(QStringLiteral("txtPOPPassword"))->echoMode(), QLineEdit::Password);

    // The flag is cleared after filling the boxes, so that only the edit of the port can set it
    // again.
    page.setChanged(false);
    page.textBox(QStringLiteral("txtPOPPort"))->setText(QStringLiteral("1110"));
    EXPECT_TRUE(page.Changed());
    page.textBox(QStringLiteral("txtPOPUsername"))->setText(QStringLiteral("carl"));
    page.ApplyChanges();
    EXPECT_EQ(v.POPPort(), 1110);
    EXPECT_EQ(v.POPUsername(), QStringLiteral("carl"));
    EXPECT_EQ(v.Version(), QStringLiteral("3.0.1"));
    // ApplyChanges writes the version box back too, so each apply shows the read-only message
    // once, even if nobody touched that box.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Property is Read-only"));

    // A time-out that does not convert stops the apply there.
    page.textBox(QStringLiteral("txtDebugFile"))->setText(QStringLiteral("/tmp/x.log"));
    page.textBox(QStringLiteral("txtPOPTimeout"))->setText(QStringLiteral("soon"));
    page.textBox(QStringLiteral("txtPOPUsername"))->setText(QStringLiteral("dora"));
    // Applying is not all or nothing. The new debug file is written before the time-out fails and
    // stays, while the user name comes after it and remains "carl". The second message box shows
    // that the version was handled before the failure as well.
    EXPECT_EQ(raisedNumber([&] { page.ApplyChanges(); }), Err::TypeMismatch);
    EXPECT_EQ(v.DebugFile(), QStringLiteral("/tmp/x.log"));
    EXPECT_EQ(v.POPUsername(), QStringLiteral("carl"));
    EXPECT_EQ(boxes.shown().size(), 2u);

    // The picture is taken only when the variable names a folder, so a normal run shows no window
    // here.
    if (qEnvironmentVariableIsSet("ORV_SHOT_DIR")) {
        page.show();
        page.grab().save(qEnvironmentVariable("ORV_SHOT_DIR") + QStringLiteral("/vantor_property_page.png"));
    }
}

}  // namespace
