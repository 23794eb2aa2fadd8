// Recipients: bare addresses, recipient lists, reply and forward addresses,
// the contacts picker, and where links are found in a body text.

#include "mMail.h"
#include "MailTestSupport.h"
#include "mMailAddress.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace mMail;

namespace {

struct ExtractCase {
    const char* in;
    const char* out;
};

TEST(EMailAddressExtract, TakesTheAddressBetweenBracketsOrKeepsTheText) {
    const ExtractCase cases[] = {
        {"Ann Lee <ann@example.com>", "ann@example.com"},
        {"ann@example.com", "ann@example.com"},
        {"<ann@example.com>", "ann@example.com"},
        {"<>", ""},
        {"Ann <ann@example.com", "Ann <ann@example.com"},        // only "<"
        {"Ann ann@example.com>", "Ann ann@example.com>"},        // only ">"
        {"a> b <c@example.com>", "a> b <c@example.com>"},        // ">" before "<"
        {"\"Lee, Ann\" <ann@x.org> <bob@y.org>", "ann@x.org"},  // the first pair wins
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EMailAddressExtract(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(EMailAddressListNormalize, MakesSemicolonBlankTheOnlySeparator) {
    const ExtractCase cases[] = {
        {"a@x.com,b@y.com,c@z.com", "a@x.com; b@y.com; c@z.com"},
        {"a@x.com, b@y.com, c@z.com", "a@x.com; b@y.com; c@z.com"},
        {"a@x.com;b@y.com;c@z.com", "a@x.com; b@y.com; c@z.com"},
        {"a@x.com; b@y.com; c@z.com", "a@x.com; b@y.com; c@z.com"},
        {"a@x.com,  b@y.com", "a@x.com;  b@y.com"},  // further blanks stay
        {"Lee <a@x.com>;b@y.com, c@z.com", "Lee <a@x.com>; b@y.com; c@z.com"},
        {"", ""},
    };
    for (const auto& c : cases) {
        qsizetype limit = -1;
        EXPECT_EQ(EMailAddressListNormalize(QString::fromUtf8(c.in), limit), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(limit, QString::fromUtf8(c.in).size()) << c.in;
    }
}

TEST(EMailAddressListNormalize, NormalisesALongListToItsEnd) {
    // Every "," grows the text by one character: the last separators lie
    // beyond the list's first length and must still be replaced.
    QStringList entries;
    for (int i = 0; i < 40; ++i) entries << QStringLiteral("u%1@h.io").arg(i);
    qsizetype limit = -1;
    EXPECT_EQ(EMailAddressListNormalize(entries.join(QLatin1Char(',')), limit), entries.join(QStringLiteral("; ")));
    limit = -1;
    EXPECT_EQ(EMailAddressListNormalize(entries.join(QLatin1Char(';')), limit), entries.join(QStringLiteral("; ")));
}

// The message window's address boxes.
class FakeMessageWindow : public MessageWindowAddresses {
public:
    bool bNew = false, bEdited = false;
    QString to, cc, from;
    void SetNew(bool v) override { bNew = v; }
    void SetEdited(bool v) override { bEdited = v; }
    QString ToText() const override { return to; }
    void SetToText(const QString& t) override { to = t; }
    QString CcText() const override { return cc; }
    void SetCcText(const QString& t) override { cc = t; }
    void SetFromText(const QString& t) override { from = t; }
};

class ReplyAddresses : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTesting();
        EmailAddress = QStringLiteral("me@orvane.test");
    }
    void TearDown() override { ResetForTesting(); }

    // Runs the procedure as the message window does: its boxes show the
    // stored message's addresses and the same texts are passed.
    FakeMessageWindow reply(const char* mode, const char* from, const char* to, const char* cc) {
        FakeMessageWindow w;
        w.from = QString::fromUtf8(from);
        w.to = QString::fromUtf8(to);
        w.cc = QString::fromUtf8(cc);
        EMailReplyAddressesSet(w, QString::fromUtf8(mode), QStringLiteral("ignored"), w.from, w.to, w.cc);
        return w;
    }
};

TEST_F(ReplyAddresses, FollowTheRulesOfEachMode) {
    struct Case {
        const char* mode;
        const char* from;
        const char* to;
        const char* cc;
        const char* newTo;
        const char* newCc;
    } cases[] = {
        // Reply: the sender's bare address; Cc stays.
        {"REPLY", "Ann Lee <ann@x.org>", "me@orvane.test", "Bob <bob@y.org>", "ann@x.org", "Bob <bob@y.org>"},
        {"REPLY", "ann@x.org", "", "", "ann@x.org", ""},
        // Reply to all: To keeps what it shows; the Cc addresses are added; Cc empties; the sender is not added.
        {"REPLY_ALL", "ann@x.org", "", "Bob <bob@y.org>; cy@z.org", "bob@y.org; cy@z.org", ""},
        {"REPLY_ALL", "ann@x.org", "Me <me@orvane.test>", "Bob <bob@y.org>", "Me <me@orvane.test>; bob@y.org", ""},
        {"REPLY_ALL", "ann@x.org", "me@orvane.test", "", "me@orvane.test", ""},
        // An empty entry ends the walk.
        {"REPLY_ALL", "ann@x.org", "", "bob@y.org; ; cy@z.org", "bob@y.org", ""},
        // Forward: the To addresses, bare, joined by "; "; Cc stays.
        {"FORWARD", "ann@x.org", "Bob <bob@y.org>; Cy <cy@z.org>", "dee@w.org", "bob@y.org; cy@z.org", "dee@w.org"},
        {"FORWARD", "ann@x.org", "", "dee@w.org", "", "dee@w.org"},
        // Any other mode changes no address box.
        {"", "Ann <ann@x.org>", "Bob <bob@y.org>", "cy@z.org", "Bob <bob@y.org>", "cy@z.org"},
        {"reply", "Ann <ann@x.org>", "Bob <bob@y.org>", "cy@z.org", "Bob <bob@y.org>", "cy@z.org"},
    };
    for (const auto& c : cases) {
        const FakeMessageWindow w = reply(c.mode, c.from, c.to, c.cc);
        const std::string where = std::string(c.mode) + " / " + c.to + " / " + c.cc;
        EXPECT_EQ(w.to, QString::fromUtf8(c.newTo)) << where;
        EXPECT_EQ(w.cc, QString::fromUtf8(c.newCc)) << where;
        EXPECT_EQ(w.from, QStringLiteral("me@orvane.test")) << where;
        EXPECT_TRUE(w.bNew && w.bEdited) << where;
    }
}

// The picker window, as a double.
class FakePicker : public ContactsPicker {
public:
    static inline int shown = 0;
    static inline int alive = 0;
    static inline bool confirm = false;
    FakePicker() { ++alive; }
    ~FakePicker() override { --alive; }
    void mShow(const QString& optional, const QString& selected) override {
        EXPECT_TRUE(optional.isEmpty());
        EXPECT_TRUE(selected.isEmpty());
        ++shown;
    }
    bool bConfirm() const override { return confirm; }
    QString sOutputNames() const override { return QStringLiteral("Ann Lee;Bob Ray"); }
    QString sOutputAddresses() const override { return QStringLiteral("ann@x.org; bob@y.org"); }
    QList<PickedContact> sOutputContacts() const override {
        return {{QStringLiteral("Ann Lee"), {QStringLiteral("ann@x.org")}},
                {QStringLiteral("Bob Ray"), {QStringLiteral("bob@y.org")}}};
    }
};

class ContactsPickTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakePicker::shown = 0;
        ContactsPickerFactorySet([] { return std::make_unique<FakePicker>(); });
    }
    void TearDown() override { ContactsPickerFactorySet({}); }
};

TEST_F(ContactsPickTest, ConfirmedChoiceFillsBothTextsAndReleasesThePicker) {
    FakePicker::confirm = true;
    QString names = QStringLiteral("old"), addresses = QStringLiteral("old@x");
    EXPECT_TRUE(ContactsPick(names, addresses));
    EXPECT_EQ(names, QStringLiteral("Ann Lee;Bob Ray"));
    EXPECT_EQ(addresses, QStringLiteral("ann@x.org; bob@y.org"));
    EXPECT_EQ(FakePicker::shown, 1);
    EXPECT_EQ(ContactsPickerInstance(), nullptr);
    EXPECT_EQ(FakePicker::alive, 0);
}

TEST_F(ContactsPickTest, CancelLeavesBothTextsAndKeepsThePicker) {
    FakePicker::confirm = false;
    QString names = QStringLiteral("old"), addresses = QStringLiteral("old@x");
    EXPECT_FALSE(ContactsPick(names, addresses));
    EXPECT_EQ(names, QStringLiteral("old"));
    EXPECT_EQ(addresses, QStringLiteral("old@x"));
    ContactsPicker* kept = ContactsPickerInstance();
    ASSERT_NE(kept, nullptr);
    // The next pick shows the same instance again.
    EXPECT_FALSE(ContactsPick(names, addresses));
    EXPECT_EQ(ContactsPickerInstance(), kept);
    EXPECT_EQ(FakePicker::shown, 2);
}

TEST_F(ContactsPickTest, NoPickerWindowGivesFalse) {
    ContactsPickerFactorySet({});
    QString names = QStringLiteral("n"), addresses = QStringLiteral("a");
    EXPECT_FALSE(ContactsPick(names, addresses));
    EXPECT_EQ(names, QStringLiteral("n"));
    EXPECT_EQ(addresses, QStringLiteral("a"));
}

// Where the links stand in a body text ("[...]" marks each link).
QString marked(const QString& text) {
    QString out = text;
    const QList<LinkSpan> spans = LinkSpans(text);
    for (qsizetype i = spans.size() - 1; i >= 0; --i) {
        out.insert(spans[i].start + spans[i].length, QLatin1Char(']'));
        out.insert(spans[i].start, QLatin1Char('['));
    }
    return out;
}

TEST(LinkSpans, FindsWebFtpAndMailAddresses) {
    const ExtractCase cases[] = {
        {"www.orvane.test", "[www.orvane.test]"},
        {"Write to ann@x.org.", "Write to [ann@x.org]."},
        {"ann@x.org wrote this", "[ann@x.org] wrote this"},
        {"See http://a.test/b/ and ftp://f.test/x", "See [http://a.test/b]/ and [ftp://f.test/x]"},
        {"Line one\r\nbob@y.org\r\nwww.z.test'", "Line one\r\n[bob@y.org]\r\n[www.z.test]'"},
        {"say \"www.q.test\"", "say \"[www.q.test]\""},
        // An address word that also holds "www." is coloured from its beginning.
        {"see me.www.a@b.test now", "see [me.www.a@b.test] now"},
        {"two: a@b.c, d@e.f", "two: [a@b.c,] [d@e.f]"},
        {"no links here", "no links here"},
        {"HTTP://UPPER.TEST", "HTTP://UPPER.TEST"},  // the search itself keeps letter case
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(marked(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
