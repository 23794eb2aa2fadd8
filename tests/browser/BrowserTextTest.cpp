// Address completion and the link under the caret, as tables.

#include "BrowserTestSupport.h"
#include "mBrowserText.h"

#include <gtest/gtest.h>

using mMail::BodyLink;

TEST(BrowserText, TypedAddressesAreCompleted) {
    const struct {
        const char* typed;
        const char* address;
    } cases[] = {
        {"word", "www.word.com"},
        {"a.b", "www.a.b"},
        {"  www.x", "www.x"},
        {"WwW.x", "WwW.x"},
        {"HtTp://x", "HtTp://x"},
        {"ftp://x", "ftp://x"},
        {"https://x", "https://x"},
        {"file:///tmp/a.Htm", "file:///tmp/a.Htm"},
        {"/mail/a b#1.Htm", "/mail/a b#1.Htm"},
        {"c:\\mail\\a.Htm", "c:\\mail\\a.Htm"},
        {"about:blank", "www.about:blank.com"},
        {"   ", ""},
        {"", ""},
        {"\tword", "www.\tword.com"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mMail::BrowserAddressComplete(QString::fromUtf8(c.typed)), QString::fromUtf8(c.address)) << c.typed;
}

TEST(BrowserText, TheWordUnderTheCaret) {
    const struct {
        const char* body;
        int caret;
        BodyLink::Kind kind;
        const char* result;
    } cases[] = {
        {"http://a.test/x. more", 0, BodyLink::Link, "http://a.test/x"},
        {"see http://a.test/x.", 8, BodyLink::Link, "http://a.test/x"},
        {"see (http://a.test/x) now", 10, BodyLink::Link, "http://a.test/x)"},
        {"mail joe@host.test.", 8, BodyLink::Address, "joe@host.test"},
        {"x joe@www.host.test", 5, BodyLink::Address, "joe@www.host.test"},
        {"x www.host.test/@joe", 5, BodyLink::Link, "www.host.test/@joe"},
        {"x ftp://h/www.y", 4, BodyLink::Link, "ftp://h/www.y"},
        {"x http://a.test/.", 4, BodyLink::Link, "http://a.test/"},
        {"line\r\nwww.a.test\r\nnext", 8, BodyLink::Link, "www.a.test"},
        {"HTTP://A.TEST/ here", 3, BodyLink::None, ""},
        {"plain word http://x.test", 2, BodyLink::None, ""},
        {"a  http://x.test", 2, BodyLink::None, ""},
        {"", 0, BodyLink::None, ""},
        {"end www.x.test\"", 99, BodyLink::Link, "www.x.test"},
    };
    for (const auto& c : cases) {
        const BodyLink link = mMail::BrowserLinkAt(QString::fromUtf8(c.body), c.caret);
        EXPECT_EQ(link.kind, c.kind) << c.body << " @" << c.caret;
        EXPECT_EQ(link.text, QString::fromUtf8(c.result)) << c.body << " @" << c.caret;
    }
}
