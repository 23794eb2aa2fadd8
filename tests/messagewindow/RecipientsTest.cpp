// Recipients picked in the real contacts picker on a real "Mail.Mdb", edited
// in the real window with keys, and read at a real SMTP server: the envelope
// holds exactly the entries the box shows; an entry that is no address stops
// the save by name.

#include "MessageWindowFixture.h"
#include "ListBox.h"
#include "Servers.h"
#include "ThreeDCommand.h"
#include "WindowDriver.h"
#include "fContacts.h"
#include "mMailAddress.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace messagewindowtest;

namespace {

struct Contact {
    int id;
    const char* name;     // UTF-8
    const char* address;  // the address field, UTF-8
};

class Recipients : public MessageWindowTest {
protected:
    void SetUp() override {
        MessageWindowTest::SetUp();
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
        mMail::SendImmediately = true;
        host->view = 10;
        mMail::ContactsPickerFactorySet([] { return std::make_unique<fContacts>(); });
    }
    void TearDown() override {
        mMail::ContactsPickerFactorySet(nullptr);
        MessageWindowTest::TearDown();
    }

    void add(const Contact& c) {
        folder().exec(QStringLiteral("INSERT INTO Contacts (ID, Name, EmailAddress1) VALUES (?,?,?)"),
                      {c.id, QString::fromUtf8(c.name), QString::fromUtf8(c.address)});
    }

    // Clicks the box's button and, in the picker, Ctrl+clicks the contacts
    // of these IDs, moves them over and presses OK. The IDs of the right
    // list's rows in their order (the order the box shows them in).
    static QList<int> pick(QPushButton* button, const QList<int>& ids) {
        QList<int> order;
        auto ran = testsupport::WhenShown(
            [] { return static_cast<QWidget*>(qobject_cast<fContacts*>(QApplication::activeModalWidget())); },
            [&](QWidget* shown) {
                auto* w = static_cast<fContacts*>(shown);
                ListBox* l = w->lstOptional;
                l->clearSelection();
                for (int id : ids)
                    for (int row = 0; row < l->ListCount(); ++row)
                        if (l->ItemData(row) == id)
                            QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                              l->visualItemRect(l->item(row)).center());
                QTest::mouseClick(w->btnOptAdd, Qt::LeftButton);
                for (int row = 0; row < w->lstSelected->ListCount(); ++row) order << w->lstSelected->ItemData(row);
                QTest::mouseClick(w->btnOK, Qt::LeftButton);
                if (w->isVisible()) w->btnCancel->click();
            });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(*ran);
        return order;
    }

    // Selects count characters of the box from position from with the keys
    // and presses Delete.
    static void erase(QLineEdit* box, int from, int count) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < from; ++i) QTest::keyClick(box, Qt::Key_Right);
        for (int i = 0; i < count; ++i) QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_Delete);
    }
    // Types text into the box at position at.
    static void typeAt(QLineEdit* box, int at, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < at; ++i) QTest::keyClick(box, Qt::Key_Right);
        testsupport::TypeText(box, text);
    }
    // Pastes text at the end of the box, as Ctrl+V does.
    static void paste(QLineEdit* box, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

    // Sends the window and waits until it closed and the server holds one
    // more message; the envelope's recipients then, joined by ", ".
    QByteArray sent(const QPointer<fMessage>& w) {
        const size_t before = server.received().size();
        w->KeyPress(QStringLiteral("SEND"));
        const bool done = testsupport::WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.isNull() && server.received().size() > before;
        });
        if (!done) return "(not sent)";
        return server.received().back().rcptTo.join(", ");
    }

    testsupport::SmtpServer server{QStringLiteral("bob"), QStringLiteral("s3cret")};
};

const Contact kContacts[] = {
    {1, "Alpha; Team", "alpha@x.test"},
    {2, "Bob", "bob@y.test"},
    {3, "Abe", "a@x.test; b@x.test"},
    {4, "Cy", "cy@z.test"},
    {5, "Lee, \"Ann\"", "ann@x.test"},
    {6, "Bob", "Bob Two <bob2@w.test>"},
    {7, "Bo", "bo@v.test"},
};

QByteArray addressOf(int id) {
    switch (id) {
        case 1: return "alpha@x.test";
        case 2: return "bob@y.test";
        case 4: return "cy@z.test";
        case 5: return "ann@x.test";
        case 6: return "bob2@w.test";
        case 7: return "bo@v.test";
        default: return {};
    }
}

// Picked sets and the edits people make of them. The envelope is always the
// entries left in the box: a picked name its own addresses, a typed address
// itself.
TEST_F(Recipients, TheEnvelopeIsExactlyTheEntriesLeftInTheBox) {
    for (const Contact& c : kContacts) add(c);
    enum Edit { AsPicked, EraseEntry, RetypeEntry, TypeAll, AddTyped };
    const struct Case {
        const char* what;
        bool cc;              // picked into Cc (To then holds "to@t.test")
        QList<int> ids;       // picked
        Edit edit;
        int entry;            // the entry (from 0, in the box's order) the edit touches
        const char* typed;    // TypeAll: the whole box; AddTyped: appended
        QList<int> left;      // the picked entries left, by their place in the box
        QList<QByteArray> extra;  // typed addresses after them
    } cases[] = {
        {"a name holding \";\", as picked", false, {1, 2}, AsPicked, 0, "", {0, 1}, {}},
        {"a name holding \";\", the last removed", false, {1, 2}, EraseEntry, 1, "", {0}, {}},
        {"a name holding \";\", the first removed", false, {1, 2}, EraseEntry, 0, "", {1}, {}},
        {"two addresses in one contact, as picked", false, {3, 4}, AsPicked, 0, "", {0, 1}, {}},
        {"two addresses in one contact, it removed", false, {3, 4}, EraseEntry, 0, "", {1}, {}},
        {"two addresses in one contact, the other removed", false, {3, 4}, EraseEntry, 1, "", {0}, {}},
        {"the middle removed", false, {3, 2, 4}, EraseEntry, 1, "", {0, 2}, {}},
        {"same names and prefixes, as picked", false, {2, 6, 7, 5}, AsPicked, 0, "", {0, 1, 2, 3}, {}},
        {"same names, the first of them removed", false, {2, 6, 7, 5}, EraseEntry, 1, "", {0, 2, 3}, {}},
        {"same names, the second of them removed", false, {2, 6, 7, 5}, EraseEntry, 2, "", {0, 1, 3}, {}},
        {"the prefix name removed", false, {2, 6, 7, 5}, EraseEntry, 0, "", {1, 2, 3}, {}},
        {"quotes and commas removed", false, {2, 6, 7, 5}, EraseEntry, 3, "", {0, 1, 2}, {}},
        {"a name typed again over itself", false, {1, 7, 4}, RetypeEntry, 1, "", {0, 1, 2}, {}},
        {"a name holding \";\" typed again", false, {1, 7, 4}, RetypeEntry, 0, "", {0, 1, 2}, {}},
        {"reordered by typing", false, {1, 7, 4}, TypeAll, 0, "Cy; Alpha; Team", {2, 0}, {}},
        {"reordered, quotes and commas", false, {5, 7}, TypeAll, 0, "Lee, \"Ann\"; Bo", {1, 0}, {}},
        {"a typed address beside picked ones", false, {1, 3}, AddTyped, 0, "; Dee <dee@w.test>", {0, 1}, {"dee@w.test"}},
        {"Cc: the first removed", true, {1, 2}, EraseEntry, 0, "", {1}, {}},
        {"Cc: a typed address beside", true, {3}, AddTyped, 0, ", eve@w.test", {0}, {"eve@w.test"}},
    };
    testsupport::MsgBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<fMessage> w = open(QString(), true, true);
        ASSERT_TRUE(w);
        QLineEdit* box = c.cc ? w->txtCC : w->txtTo;
        if (c.cc) QTest::keyClicks(w->txtTo, QStringLiteral("to@t.test"));
        const QList<int> order = pick(c.cc ? w->btnCCCaption : w->btnToCaption, c.ids);
        ASSERT_EQ(order.size(), c.ids.size());
        // Where each entry stands in the box: the names joined by ";".
        QStringList names;
        QList<int> starts;
        for (int id : order) {
            starts << static_cast<int>(names.join(QLatin1Char(';')).size() + (names.isEmpty() ? 0 : 1));
            for (const Contact& k : kContacts)
                if (k.id == id) names << QString::fromUtf8(k.name);
        }
        ASSERT_EQ(box->text(), names.join(QLatin1Char(';')));
        const int at = starts.value(c.entry);
        const int length = static_cast<int>(names.value(c.entry).size());
        switch (c.edit) {
            case AsPicked: break;
            case EraseEntry:
                // The name with the separator after it, or before it for the last.
                if (c.entry + 1 < names.size()) erase(box, at, length + 1);
                else erase(box, at - 1, length + 1);
                break;
            case RetypeEntry:
                erase(box, at, length);
                typeAt(box, at, names.at(c.entry));
                break;
            case TypeAll:
                box->setFocus();
                box->selectAll();
                testsupport::TypeText(box, QString::fromUtf8(c.typed));
                break;
            case AddTyped: typeAt(box, static_cast<int>(box->text().size()), QString::fromUtf8(c.typed)); break;
        }
        QList<QByteArray> expected;
        if (c.cc) expected << "to@t.test";
        for (int place : c.left) {
            if (order.at(place) == 3) expected << "a@x.test" << "b@x.test";
            else expected << addressOf(order.at(place));
        }
        expected += c.extra;
        QTest::keyClicks(w->txtSubject, QStringLiteral("picked"));
        const std::string shown = box->text().toStdString();
        EXPECT_EQ(sent(w), expected.join(", ")) << shown;
        if (w) w->deleteLater();
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// Entries that are no address, typed or pasted into To or Cc, alone or
// beside good ones: Save and Send are refused with one message naming the
// entry, the window stays, nothing reaches the Outbox or the server.
TEST_F(Recipients, AnEntryThatIsNoAddressStopsTheSaveByName) {
    const struct Case {
        const char* to;     // UTF-8; pasted, so tabs stay
        const char* cc;
        const char* named;  // the entry the message names
    } cases[] = {
        {"Weird", "", "Weird"},
        {"bob@y.test; x at y.test", "", "x at y.test"},
        {"ann\xc2\xa0lee@x.test", "", "ann\xc2\xa0lee@x.test"},
        {"ann\tlee@x.test", "", "ann\xef\xbf\xbdlee@x.test"},
        {"ann\xe3\x80\x80lee@x.test", "", "ann\xe3\x80\x80lee@x.test"},
        {"Ann <ann@>", "", "Ann <ann@>"},
        {"bob@y.test", "cy@z.test, Weird", "Weird"},
        {"bob@y.test", "<@z.test>", "<@z.test>"},
    };
    for (const char* key : {"SEND", "SAVE"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(key) + " " + c.to + " | " + c.cc);
            testsupport::MsgBoxRecorder boxes;
            QPointer<fMessage> w = open(QString(), true, true);
            ASSERT_TRUE(w);
            paste(w->txtTo, QString::fromUtf8(c.to));
            if (*c.cc) paste(w->txtCC, QString::fromUtf8(c.cc));
            ASSERT_EQ(w->txtTo->text(), QString::fromUtf8(c.to));
            QTest::keyClicks(w->txtSubject, QStringLiteral("Hello"));
            w->KeyPress(QString::fromLatin1(key));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].prompt,
                      QLatin1Char('"') + QString::fromUtf8(c.named) + QStringLiteral("\" is not an e-mail address."));
            EXPECT_TRUE(openWindow(w));
            EXPECT_TRUE(w && w->Changed());
            EXPECT_TRUE(files(QStringLiteral("Outbox")).isEmpty());
            EXPECT_TRUE(files(QStringLiteral("SentItems")).isEmpty());
            if (w) w->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_TRUE(server.received().empty());
}

// A character that shows as nothing, or as a blank, inside an address (typed
// or pasted, anywhere in it): Save and Send are refused with the message that
// names the entry, the character shown as U+FFFD where it stands, and nothing
// reaches the Outbox or the server. The good address then goes out alone.
TEST_F(Recipients, AnAddressHoldingAnUnseenCharacterStopsTheSave) {
    const struct Char {
        const char* what;
        char32_t code;
        bool shown;  // shown as it stands (a blank that shows)
    } chars[] = {
        {"zero-width space", 0x200B, false},      {"zero-width non-joiner", 0x200C, false},
        {"zero-width joiner", 0x200D, false},     {"word joiner", 0x2060, false},
        {"byte-order mark", 0xFEFF, false},       {"soft hyphen", 0x00AD, false},
        {"right-to-left override", 0x202E, false}, {"left-to-right mark", 0x200E, false},
        {"Arabic letter mark", 0x061C, false},    {"Mongolian vowel separator", 0x180E, false},
        {"tag letter A", 0xE0041, false},         {"Hangul filler", 0x3164, false},
        {"variation selector", 0xFE0F, false},    {"combining grapheme joiner", 0x034F, false},
        {"line separator", 0x2028, false},        {"paragraph separator", 0x2029, false},
        {"escape", 0x1B, false},                  {"delete", 0x7F, false},
        {"next line", 0x85, false},               {"start of heading", 0x01, false},
        {"en quad", 0x2000, true},                {"narrow no-break space", 0x202F, true},
    };
    // Where the character stands: in the name part, in the domain, first,
    // last, inside angle brackets.
    const char* places[] = {"a%1@c.test", "a@c%1.test", "%1a@c.test", "a@c.test%1", "Ann <a%1@c.test>"};
    for (const Char& ch : chars) {
        // Not through fromUcs4, which takes U+FEFF for a byte-order mark and drops it.
        const QChar pair[] = {QChar(QChar::highSurrogate(ch.code)), QChar(QChar::lowSurrogate(ch.code))};
        const QString c = QChar::requiresSurrogates(ch.code) ? QString(pair, 2) : QString(QChar(char16_t(ch.code)));
        const QString shownChar = ch.shown ? c : QString(QChar(QChar::ReplacementCharacter));
        for (const char* place : places) {
            const bool send = place == places[0] || place == places[2] || place == places[4];
            const QString key = send ? QStringLiteral("SEND") : QStringLiteral("SAVE");
            const QString bad = QString::fromLatin1(place).arg(c);
            // Blanks (line ends among them) are trimmed at the ends of an
            // entry, as ever: what is sent does not hold them.
            if (QChar::isSpace(ch.code) && (place == places[2] || place == places[3])) continue;
            SCOPED_TRACE(std::string(ch.what) + " in " + place + " " + key.toStdString());
            testsupport::MsgBoxRecorder boxes;
            QPointer<fMessage> w = open(QString(), true, true);
            ASSERT_TRUE(w);
            paste(w->txtTo, QStringLiteral("bob@y.test; ") + bad);
            ASSERT_EQ(w->txtTo->text(), QStringLiteral("bob@y.test; ") + bad);
            QTest::keyClicks(w->txtSubject, QStringLiteral("Hello"));
            w->KeyPress(key);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].prompt, QLatin1Char('"') + QString::fromLatin1(place).arg(shownChar) +
                                                   QStringLiteral("\" is not an e-mail address."));
            EXPECT_TRUE(openWindow(w));
            EXPECT_TRUE(files(QStringLiteral("Outbox")).isEmpty());
            if (w) w->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_TRUE(server.received().empty());

    // The entry mended, the message goes out; a name may keep its joiner
    // between letters.
    QPointer<fMessage> w = open(QString(), true, true);
    ASSERT_TRUE(w);
    paste(w->txtTo, QStringLiteral("bob@y.test; \u0645\u06CC\u200C\u062E <a@c.test>"));
    QTest::keyClicks(w->txtSubject, QStringLiteral("Hello"));
    EXPECT_EQ(sent(w), QByteArray("bob@y.test, a@c.test"));
}

// A Japanese name written with its ideographic space goes out as written:
// Python's email package reads it back equal at the server.
TEST_F(Recipients, AJapaneseNameKeepsItsIdeographicSpace) {
    const QString from = QStringLiteral("山田\u3000太郎 <taro@x.test>");
    mMail::EmailAddress = from;
    QPointer<fMessage> w = open(QString(), true, true);
    ASSERT_TRUE(w);
    QTest::keyClicks(w->txtTo, QStringLiteral("ann@x.test"));
    QTest::keyClicks(w->txtSubject, QStringLiteral("Hello"));
    EXPECT_EQ(sent(w), QByteArray("ann@x.test"));
    ASSERT_EQ(server.received().size(), 1u);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import email, email.policy, sys\n"
                                 "m = email.message_from_binary_file(sys.stdin.buffer, policy=email.policy.default)\n"
                                 "a = m['From'].addresses[0]\n"
                                 "sys.stdout.buffer.write((a.display_name + '|' + a.addr_spec).encode('utf-8'))\n")});
    python.write(server.received()[0].data);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), QStringLiteral("山田\u3000太郎|taro@x.test"))
        << python.readAllStandardError().toStdString();
}

}  // namespace
