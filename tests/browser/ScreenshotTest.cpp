// Pictures of the browser control with a page and of the favourites manager,
// written into $ORV_SCREENSHOT_DIR (or a temporary folder) to be looked at.

#include "BrowserTestSupport.h"
#include "HttpServer.h"
#include "OldComboBox.h"
#include "TestSupport.h"
#include "WebBrowser.h"
#include "fFavorites.h"
#include "mSiteHistory.h"

#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A set, non-empty variable wins. Otherwise the pictures go into the test's own QTemporaryDir,
// which is deleted with everything in it when the test ends.
QString shotFolder(QTemporaryDir& fallback) {
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    return dir.isEmpty() ? fallback.path() : dir;
}

// Not one colour all over.
bool hasContent(const QImage& image) {
    // A null image has no pixel (0, 0) to compare with.
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    // Samples rows and columns 0, 3, 6 and so on, which is enough to tell a painted window from an
    // empty one and much cheaper than reading each pixel.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

}  // namespace

TEST(Screenshots, FavoritesManager) {
    QTemporaryDir tmp;
    OldComboBox box;
    mMail::SiteHistory h(box);
    bool busy = false;
    for (const char* a : {"http://www.example.test/a/long/path/index.html", "http://short.test/", "file:///home/u/Inbox/INBX1.Htm"})
        h.HistoryAdd(QString::fromLatin1(a), busy);
    // Records are numbered from 1 with the newest first, so record 1 is the file address added
    // last and record 2 is the short one.
    h.Records()[1].Title = QStringLiteral("Inbox copy — a title with <b>markup</b>");
    h.Records()[2].Kept = true;
    fFavorites dlg;
    QImage shot;
    // Queued before mShow because the picture has to be taken while the dialog is up. The reject
    // ends the dialog, so that the checks below get their turn.
    QTimer::singleShot(0, &dlg, [&] {
        testsupport::WaitFor([&] { return dlg.isVisible(); });
        shot = dlg.grab().toImage();
        dlg.reject();
    });
    dlg.mShow(&h);
    ASSERT_TRUE(hasContent(shot));
    EXPECT_TRUE(shot.save(shotFolder(tmp) + QStringLiteral("/favorites-manager.png")));
}

TEST(Screenshots, BrowserWithAPage) {
    QTemporaryDir tmp;
    browsertest::HttpServer server;
    ASSERT_TRUE(server.ok());
    server.put(QStringLiteral("/page.html"),
               "<html><head><title>Loopback page</title></head><body style='background:#eef'>"
               "<h1>Orvane browser pane</h1><p>A page from the loopback server.</p>"
               "<table border=1><tr><td>one</td><td>two</td></tr></table></body></html>");
    WebBrowser b;
    b.resize(700, 420);
    b.show();
    b.Navigate(server.url(QStringLiteral("/page.html")));
    ASSERT_TRUE(testsupport::WaitFor([&] { return b.LocationName() == QLatin1String("Loopback page"); }));
    QImage shot;
    // The page is painted a moment after it has loaded.
    EXPECT_TRUE(testsupport::WaitFor([&] {
        // The grab is repeated until it shows more than one colour, and the last one taken stays
        // in shot for the save below.
        shot = b.grab().toImage();
        return hasContent(shot);
    }));
    EXPECT_TRUE(shot.save(shotFolder(tmp) + QStringLiteral("/browser-page.png")));
}
