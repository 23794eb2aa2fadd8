#pragma once

// An image list: pictures of one size, each reached by its position (1-based)
// or by its key (exact, case-sensitive).

#include "Export.h"

#include <QObject>
#include <QPixmap>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

class ORV_PLATFORM_API ListImage {
public:
    ListImage(int index, QString key, QPixmap picture) : m_index(index), m_key(std::move(key)), m_picture(std::move(picture)) {}
    int Index() const { return m_index; }
    const QString& Key() const { return m_key; }
    const QPixmap& Picture() const { return m_picture; }
    QVariant Tag;

private:
    friend class ImageList;
    int m_index;
    QString m_key;
    QPixmap m_picture;
};

class ORV_PLATFORM_API ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject* parent = nullptr);

    int ImageWidth() const { return m_width; }
    int ImageHeight() const { return m_height; }
    // Fixed before the first picture is added.
    void SetImageSize(int width, int height);
    std::uint32_t MaskColor() const { return m_mask; }
    void SetMaskColor(std::uint32_t bgr) { m_mask = bgr; }

    // Adds a picture at the end under key; raises 35602 for a key already used.
    ListImage* Add(const QString& key, const QPixmap& picture);
    // By position (a number, 1-based) or key (a text); raises 35601 when absent.
    ListImage* Item(const QVariant& index) const;
    // The same without raising: nullptr when absent.
    ListImage* Find(const QVariant& index) const;
    int Count() const { return static_cast<int>(m_images.size()); }
    void Clear() { m_images.clear(); }

private:
    std::vector<std::unique_ptr<ListImage>> m_images;
    int m_width = 16;
    int m_height = 16;
    std::uint32_t m_mask = 0xC0C0C0;
};
