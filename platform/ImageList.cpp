/*
 * Keeps pictures scaled to one common size and looks them up by position or key. Add and Item both
 * rely on Find, one to refuse a key in use, the other to raise when nothing matches. The list owns
 * its images, and the pointers it returns stay valid as it grows, until Clear or destruction.
 */
#include "ImageList.h"

#include "RuntimeError.h"

ImageList::ImageList(QObject* parent) : QObject(parent) {}

void ImageList::SetImageSize(int width, int height) {
    if (!m_images.empty()) throw RuntimeError(Err::ImageListReadOnly, QStringLiteral("Property is read-only if image list contains images"));
    m_width = width;
    m_height = height;
}

ListImage* ImageList::Add(const QString& key, const QPixmap& picture) {
    if (!key.isEmpty() && Find(key)) throw RuntimeError(Err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    QPixmap pic = picture;
    if (!pic.isNull() && pic.size() != QSize(m_width, m_height))
        pic = pic.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Count() is read before the insertion, so the first image gets index 1.
    m_images.push_back(std::make_unique<ListImage>(Count() + 1, key, pic));
    return m_images.back().get();
}

ListImage* ImageList::Find(const QVariant& index) const {
    if (!index.isValid() || index.isNull()) return nullptr;
    // The variant's type picks the lookup: the text "2" is a key, not position 2.
    if (index.typeId() == QMetaType::QString) {
        const QString key = index.toString();
        if (key.isEmpty()) return nullptr;
        for (const auto& image : m_images)
            if (image->Key() == key) return image.get();
        return nullptr;
    }
    bool ok = false;
    const int position = index.toInt(&ok);
    if (!ok || position < 1 || position > Count()) return nullptr;
    return m_images[position - 1].get();
}

ListImage* ImageList::Item(const QVariant& index) const {
    ListImage* image = Find(index);
    if (!image) throw RuntimeError(Err::ElementNotFound, QStringLiteral("Element not found"));
    return image;
}
