#include "ViewPictures.h"

#include "ImageList.h"
#include "PictureTable.h"

#include <QPixmap>
#include <QPixmapCache>
#include <cstddef>

// The tables the build makes: the list pictures and the side-button pictures.
namespace orvviewpictures {
extern const orvpictures::Picture kPictures[];
extern const std::size_t kPictureCount;
}  // namespace orvviewpictures
namespace orvsidepictures {
extern const orvpictures::Picture kPictures[];
extern const std::size_t kPictureCount;
}  // namespace orvsidepictures

QStringList ViewPictureKeys() {
    QStringList keys;
    for (std::size_t i = 0; i < orvviewpictures::kPictureCount; ++i)
        keys << QString::fromLatin1(orvviewpictures::kPictures[i].key);
    return keys;
}

namespace {

// A built-in picture, decoded once per run and then shared (every main
// window shows the same ones).
QPixmap decoded(const char* table, const orvpictures::Picture& p) {
    const QString cacheKey = QStringLiteral("orv-picture:%1:%2").arg(QLatin1String(table), QLatin1String(p.key));
    QPixmap picture;
    if (QPixmapCache::find(cacheKey, &picture)) return picture;
    picture.loadFromData(p.png, static_cast<uint>(p.size), "PNG");
    if (!picture.isNull()) QPixmapCache::insert(cacheKey, picture);
    return picture;
}

}  // namespace

ImageList* NewViewImageList(QObject* parent) {
    auto* list = new ImageList(parent);
    list->SetImageSize(16, 16);
    for (std::size_t i = 0; i < orvviewpictures::kPictureCount; ++i) {
        const auto& p = orvviewpictures::kPictures[i];
        list->Add(QString::fromLatin1(p.key), decoded("view", p));
    }
    return list;
}

QPixmap SideButtonPicture(const QString& tag) {
    for (std::size_t i = 0; i < orvsidepictures::kPictureCount; ++i) {
        const auto& p = orvsidepictures::kPictures[i];
        if (tag == QLatin1String(p.key)) return decoded("side", p);
    }
    return {};
}
