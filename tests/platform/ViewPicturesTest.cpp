// The list pictures built into the library, and a list view showing them.

#include "ImageList.h"
#include "ListView.h"
#include "ViewPictures.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Bringing each picture to the same pixel format lets images be compared directly and their alpha
// be read pixel by pixel.
QImage imageOf(const ImageList& list, const char* key) {
    return list.Item(QString::fromLatin1(key))->Picture().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels that differ between two pictures, split into the lower right corner
// (where the emblem goes) and the rest.
std::pair<int, int> differences(const QImage& a, const QImage& b) {
    // The corner starts at 5 in both directions, which is 11 by 11 pixels of a 16 by 16 picture.
    // The loops run over the size of a, so b must be at least as large.
    int corner = 0, rest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++((x >= 5 && y >= 5) ? corner : rest);
    return {corner, rest};
}

TEST(ViewPictures, EveryKeyHoldsADrawnPicture) {
    // The order counts as well as the names: keys[i] is expected at position i + 1 of the image
    // list.
    const QStringList keys = {"MESSAGE_CLOSE", "MESSAGE_ATTACHMENT_CLOSE", "MESSAGE_OPEN", "MESSAGE_ATTACHMENT_OPEN",
                              "FILE",          "FOLDER_CLOSE",             "FOLDER_OPEN"};
    EXPECT_EQ(ViewPictureKeys(), keys);
    // The caller owns the list that NewViewImageList returns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<ImageList> list(NewViewImageList());
    // Stops the test on a wrong count, before the loop fetches items by position.
    ASSERT_EQ(list->Count(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const ListImage* image = list->Item(i + 1);
        EXPECT_EQ(image->Key(), keys[i]);
        EXPECT_EQ(image->Picture().size(), QSize(16, 16)) << keys[i].toStdString();
        const QImage pixels = image->Picture().toImage().convertToFormat(QImage::Format_ARGB32);
        // Counts the pixels that are not fully transparent. More than 20 of the 256 are asked for,
        // so an empty or almost empty picture fails.
        int inked = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) inked += qAlpha(pixels.pixel(x, y)) > 0;
        EXPECT_GT(inked, 20) << keys[i].toStdString();
    }

    // Every picture differs from every other one.
    for (int i = 0; i < keys.size(); ++i)
        for (int j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(imageOf(*list, qPrintable(keys[i])), imageOf(*list, qPrintable(keys[j])))
                << keys[i].toStdString() << " " << keys[j].toStdString();

    // The attachment pictures are their message picture with the emblem in the
    // lower right corner.
    for (const auto& [plain, attached] : {std::pair{"MESSAGE_CLOSE", "MESSAGE_ATTACHMENT_CLOSE"},
                                          std::pair{"MESSAGE_OPEN", "MESSAGE_ATTACHMENT_OPEN"}}) {
        // The emblem must change more than 10 pixels in its corner and none outside it. A base
        // picture drawn even slightly differently would show up in rest.
        const auto [corner, rest] = differences(imageOf(*list, plain), imageOf(*list, attached));
        EXPECT_GT(corner, 10) << attached;
        EXPECT_EQ(rest, 0) << attached;
    }

    // For looking at: the pictures side by side, twice their size.
    QImage strip(keys.size() * 40, 40, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the pictures are partly transparent, so the
    // background has to be filled before anything is drawn.
    strip.fill(Qt::white);
    QPainter p(&strip);
    for (int i = 0; i < keys.size(); ++i)
        p.drawPixmap(QRect(i * 40 + 4, 4, 32, 32), list->Item(i + 1)->Picture());
    // Painting ends before the image is saved.
    p.end();
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    // Saving does not create missing folders, so the folder is made first.
    QDir().mkpath(folder);
    EXPECT_TRUE(strip.save(folder + QStringLiteral("/view-pictures.png")));
}

TEST(ViewPictures, AListViewShowsThemByKey) {
    // The list view is given a plain pointer to these pictures. Declared first, they are destroyed
    // last and outlive the view.
    std::unique_ptr<ImageList> pictures(NewViewImageList());
    ListView list;
    list.AddColumn(QStringLiteral("N"), QStringLiteral("Name"));
    list.SetSmallIcons(pictures.get());
    list.Add(QStringLiteral("a"), QStringLiteral("Inbox"), QStringLiteral("FOLDER_OPEN"));
    list.Add(QStringLiteral("b"), QStringLiteral("notes.txt"), QStringLiteral("FILE"));
    // An unknown picture key still adds the row; the last check finds that row without an icon.
    list.Add(QStringLiteral("c"), QStringLiteral("none"), QStringLiteral("NO_SUCH_PICTURE"));
    // Takes the icon as the row holds it, at 16 by 16 and in the format imageOf uses, so that both
    // sides can be compared pixel for pixel.
    const auto shown = [&](int row) {
        return list.Widget()->topLevelItem(row)->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(shown(0), imageOf(*pictures, "FOLDER_OPEN"));
    EXPECT_EQ(shown(1), imageOf(*pictures, "FILE"));
    EXPECT_TRUE(list.Widget()->topLevelItem(2)->icon(0).isNull());
}

}  // namespace

TEST(ViewPictures, EverySideButtonTagHasItsOwnPicture) {
    const char* tags[] = {"MESSAGE_NEW", "INBOX",      "SENT_ITEM",  "OUTBOX",
                          "FTP_SEND",    "FTP_RECIVE", "FTP_VIEWER", "BROWSER"};
    std::vector<QImage> seen;
    for (const char* tag : tags) {
        const QPixmap picture = SideButtonPicture(QString::fromLatin1(tag));
        // The pixel loops below read a fixed 32 by 32 area, so a wrong size ends the test here.
        ASSERT_EQ(picture.size(), QSize(32, 32)) << tag;
        const QImage pixels = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) inked += qAlpha(pixels.pixel(x, y)) > 0;
        EXPECT_GT(inked, 60) << tag;
        // Each picture is compared with the earlier ones and only then stored. Stored first, it
        // would meet itself and fail. This covers each pair once: 28 pairs for 8 tags.
        for (const QImage& other : seen) EXPECT_NE(pixels, other) << tag;
        seen.push_back(pixels);
    }
    // Tags are exact; anything else has no picture.
    EXPECT_TRUE(SideButtonPicture(QStringLiteral("inbox")).isNull());
    // A near miss gets no picture: the known tag is SENT_ITEM, without the S.
    EXPECT_TRUE(SideButtonPicture(QStringLiteral("SENT_ITEMS")).isNull());
    EXPECT_TRUE(SideButtonPicture(QString()).isNull());
}
