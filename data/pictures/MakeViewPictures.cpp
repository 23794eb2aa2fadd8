// Build step: draws the list pictures and writes them, as PNG bytes, into a
// C++ source compiled into the platform library.
//   MakeViewPictures [-s SIDE NAMESPACE] OUT.cpp KEY ICON EMBLEM [KEY ICON EMBLEM ...]
// SIDE is the pictures' width and height in pixels (16 unless given) and
// NAMESPACE the C++ namespace of the table (orvviewpictures unless given).
// EMBLEM is "-" for none; otherwise it is drawn small in the lower right
// corner, on a cleared patch so that it stays readable over the icon.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

int gSide = 16;
int gEmblem = 10;

QImage picture(const QString& iconFile, const QString& emblemFile) {
    QImage icon(iconFile);
    if (icon.isNull()) return {};
    QImage out = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(gSide, gSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (emblemFile == QLatin1String("-")) return out;
    QImage emblem(emblemFile);
    if (emblem.isNull()) return {};
    emblem = emblem.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                 .scaled(gEmblem, gEmblem, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&out);
    const QRect corner(gSide - gEmblem, gSide - gEmblem, gEmblem, gEmblem);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(corner.adjusted(-1, -1, 0, 0), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(corner.topLeft(), emblem);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QByteArray space = "orvviewpictures";
    if (argc > 3 && QByteArray(argv[1]) == "-s") {
        gSide = QByteArray(argv[2]).toInt();
        gEmblem = gSide * 5 / 8;
        space = argv[3];
        argv += 3;
        argc -= 3;
    }
    if (argc < 2 || (argc - 2) % 3 != 0 || gSide <= 0) {
        std::fprintf(stderr, "usage: %s [-s SIDE NAMESPACE] OUT.cpp KEY ICON EMBLEM ...\n", argv[0]);
        return 2;
    }
    QByteArray source =
        "// Made by the build from adwaita-icon-theme; do not edit.\n"
        "#include \"PictureTable.h\"\n\n"
        "namespace " + space + " {\n"
        "using orvpictures::Picture;\n";
    QByteArray table;
    int count = 0;
    for (int i = 2; i < argc; i += 3, ++count) {
        const QImage image = picture(QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]));
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s or %s\n", argv[i + 1], argv[i + 2]);
            return 1;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        source += "static const unsigned char kPng" + QByteArray::number(count) + "[] = {";
        for (int b = 0; b < png.size(); ++b) {
            if (b % 16 == 0) source += "\n   ";
            source += " " + QByteArray::number(static_cast<unsigned char>(png[b])) + ",";
        }
        source += "\n};\n";
        table += "    {\"" + QByteArray(argv[i]) + "\", kPng" + QByteArray::number(count) + ", sizeof kPng" +
                 QByteArray::number(count) + "},\n";
    }
    source += "extern const Picture kPictures[] = {\n" + table + "};\n";
    source += "extern const std::size_t kPictureCount = " + QByteArray::number(count) + ";\n";
    source += "}  // namespace " + space + "\n";

    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(source) != source.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
