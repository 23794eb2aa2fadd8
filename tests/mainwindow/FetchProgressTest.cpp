// Progress while a large fetched message loads into the preview, against a
// real Dovecot on loopback.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "MimeMessage.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>

using namespace mainwindowtest;
using A = fMailTestAccess;

namespace {

class FetchProgressTest : public DovecotWindowTest {};

// Opening a 5 MB message fetches it and loads it; while it loads, the status
// text climbs through intermediate percentages to 100 %.
TEST_F(FetchProgressTest, AFiveMegabyteMessageShowsItsLoadProgress) {
    QByteArray body;
    while (body.size() < 5 * 1024 * 1024) body += "Line of a large message, long enough to fill five megabytes quickly.\r\n";
    server->deliver(QStringLiteral("bob"), "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: Large\r\n"
                                           "Date: Thu, 17 Dec 2026 10:00:00 +0000\r\n\r\n" + body);
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsReciveMessages")));
    ASSERT_TRUE(testsupport::WaitFor([&] { return A::MailState(*w) == 0 && w->ListViewMessages->Count() == 1; }));

    // What the panel and the bar show each time the load reports.
    QStringList texts;
    QList<int> bars;
    QObject::connect(w->oMimeMessage, &MimeMessage::OnProgress, w, [&](int, int, int) {
        texts << w->PanelText(QStringLiteral("TEXT"));
        bars << w->ProgressBarState->value();
    });
    ASSERT_TRUE(testsupport::ClickListRow(*w->ListViewMessages, 1));
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsOpenMessage")));
    ASSERT_TRUE(testsupport::WaitFor([&] { return A::MailState(*w) == 0 && !w->Pop3().IsHeld(); },
                                     std::chrono::seconds(30)));
    ASSERT_FALSE(w->ListViewMessages->Item(1).Bold());  // fetched

    static const QRegularExpression shown(QStringLiteral("^Fetching Content of Message No\\. 1 \\.\\.\\. (\\d+)%$"));
    QList<int> percents;
    for (const QString& t : texts) {
        const auto m = shown.match(t);
        ASSERT_TRUE(m.hasMatch()) << t.toStdString();
        percents << m.captured(1).toInt();
    }
    ASSERT_GE(percents.size(), 10) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(percents.last(), 100);
    int between = 0;
    for (int i = 0; i < percents.size(); ++i) {
        between += percents[i] > 0 && percents[i] < 100;
        if (i > 0) EXPECT_GE(percents[i], percents[i - 1]);
        EXPECT_EQ(bars[i], percents[i]);
    }
    EXPECT_GE(between, 10);
}

}  // namespace
