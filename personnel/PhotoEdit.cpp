/*
 * Computes the geometry and pixel work of photo editing as free functions without shared state. A
 * selection passes from makeRect through threeFour, both in shown coordinates, to frameToPixels,
 * which multiplies by the scale from fitScale, and then to crop. Cropping, turning and line
 * doubling work on 32-bit pictures, while loading and the JPEG round trip return 24-bit ones.
 * Failures come back as a null picture or empty bytes, not as exceptions.
 */
#include "personnel/PhotoEdit.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <cmath>
#include <cstdlib>

namespace personnel::photo {

double fitScale(QSize picture, QSize available)
{
    const int w = picture.width(), h = picture.height();
    const int aw = available.width(), ah = available.height();
    if (aw <= 0 || ah <= 0 || (w <= aw && h <= ah))
        return 1;
    // The larger ratio wins so that both sides fit: 1000x600 in 500x400 gives 2 and 1.5, hence 2,
    // shown as 500x300. A width of 515 in 500 counts as 1 and overhangs slightly.
    const double kx = w - aw > 20 ? double(w) / aw : 1;
    const double ky = h - ah > 20 ? double(h) / ah : 1;
    return kx >= ky ? kx : ky;
}

QSize shownSize(QSize picture, double scale)
{
    // Protects the division below from a zero scale.
    if (scale <= 0)
        return picture;
    return QSize(int(std::trunc(picture.width() / scale)), int(std::trunc(picture.height() / scale)));
}

QRect makeRect(QPoint a, QPoint b)
{
    return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())), QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
}

QRect threeFour(QRect frame, int pictureRight, int pictureBottom)
{
    // corners as drawn: right() and bottom() are the second corner itself
    int left = frame.left(), top = frame.top(), right = frame.right(), bottom = frame.bottom();
    // The top-left corner stays fixed. A frame 90 wide wants a height of 120; if the picture ends
    // 100 below the top, the height becomes 100 and the width 75.
    const int t = int(std::trunc(4.0 * (right - left) / 3));
    if (std::abs((bottom - top) - t) > 1) {
        bottom = top + t;
        if (bottom > pictureBottom) {
            bottom = pictureBottom;
            right = qMin(left + int(std::trunc((bottom - top) * 0.75)), pictureRight);
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect frameToPixels(QRect frame, QPoint origin, double scale)
{
    auto px = [&](int v, int o) { return int(std::trunc((v - o) * scale)); };
    const int left = px(frame.left(), origin.x()), top = px(frame.top(), origin.y());
    const int right = px(frame.right(), origin.x()), bottom = px(frame.bottom(), origin.y());
    // Here right and bottom are outer edges, so the size is the plain difference. Corners (10,20)
    // and (85,120) at scale 2 give 150x200 pixels from (20,40), and a frame with no extent gives
    // an empty rectangle.
    return QRect(left, top, right - left, bottom - top);
}

bool isEmpty(const QImage &picture)
{
    return picture.isNull() || picture.width() == 0 || picture.height() == 0;
}

QImage crop(const QImage &picture, const QRect &pixels)
{
    if (pixels.width() <= 0 || pixels.height() <= 0 || isEmpty(picture))
        return QImage();
    // In this format a pixel is one QRgb, which the row casts below rely on.
    const QImage src = picture.convertToFormat(QImage::Format_RGB32);
    QImage out(pixels.size(), QImage::Format_RGB32);
    out.fill(src.pixel(0, src.height() - 1));
    // Limits both reading and writing: only points in the picture and in the rectangle are copied.
    // With a rectangle starting at x = -10, column 0 of the picture lands in column 10 of the
    // result.
    const QRect inside = pixels.intersected(src.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(out.scanLine(y - pixels.top()));
        for (int x = inside.left(); x <= inside.right(); ++x)
            to[x - pixels.left()] = from[x];
    }
    return out;
}

QImage rotate(const QImage &picture, int angle)
{
    if (isEmpty(picture))
        return QImage();
    const QImage src = picture.convertToFormat(QImage::Format_RGB32);
    // Brings the angle into -180..180: 270 becomes -90, and 450 becomes 90.
    int a = angle % 360;
    if (a > 180)
        a -= 360;
    if (a < -180)
        a += 360;
    if (a == 0)
        return src.copy();
    // the screen's y runs down: a turn counter-clockwise on the screen is a negative angle here
    return src.transformed(QTransform().rotate(-a)).convertToFormat(QImage::Format_RGB32);
}

QImage toBitmap(const QImage &picture)
{
    if (picture.isNull())
        return picture;
    return picture.convertToFormat(QImage::Format_RGB888);
}

qint64 bitmapFileSize(const QImage &picture)
{
    if (isEmpty(picture))
        return 54;
    const int bits = picture.depth() >= 32 ? 32 : 24;
    // Rows in a bitmap file are padded to 4 bytes: 101 pixels of 24 bits take 303 bytes, stored as
    // 304. With 100 rows and 54 bytes of headers that makes 30454.
    const qint64 stride = (qint64(picture.width()) * bits + 31) / 32 * 4;
    return 54 + stride * picture.height();
}

bool needsLineDoubling(QSize frame)
{
    // 720x288 gives 2.5 - 1.33, so it is doubled; 720x576 gives 1.25 and is not.
    return frame.height() > 0 && double(frame.width()) / frame.height() - 4.0 / 3.0 >= 1;
}

QImage lineDoubled(const QImage &frame)
{
    const QImage src = frame.convertToFormat(QImage::Format_RGB32);
    QImage out(src.width(), src.height() * 2, QImage::Format_RGB32);
    const qsizetype bytes = qsizetype(src.width()) * 4;
    for (int y = 0; y < src.height(); ++y) {
        memcpy(out.scanLine(2 * y), src.constScanLine(y), size_t(bytes));
        memcpy(out.scanLine(2 * y + 1), src.constScanLine(y), size_t(bytes));
    }
    return out;
}

QByteArray jpegBytes(const QImage &picture, int quality)
{
    return imageBytes(picture, "jpeg", quality);
}

QByteArray imageBytes(const QImage &picture, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setQuality(quality);
    // Whatever was written before a failure is dropped, so empty bytes reliably mean failure.
    if (!w.write(picture))
        return {};
    return bytes;
}

// `jpeg` receives the same bytes the returned picture is decoded from. If encoding fails, those
// are empty and the picture is null.
QImage throughJpeg(const QImage &picture, int quality, QByteArray *jpeg)
{
    const QByteArray bytes = jpegBytes(picture, quality);
    if (jpeg)
        *jpeg = bytes;
    return toBitmap(QImage::fromData(bytes, "JPEG"));
}

// Checks run from cheap to costly: file size, then the dimensions, then decoding, so an oversized
// picture is refused before its pixels are unpacked. `error` must point to a string, as it is
// written without a test.
QImage loadPicture(const QString &path, QString *error)
{
    QFileInfo fi(path);
    if (!fi.isFile()) {
        *error = QStringLiteral("Файл не найден");
        return {};
    }
    if (fi.size() > kMaxFileBytes) {
        *error = QStringLiteral("Файл слишком велик для фотографии (%1 МБ)").arg(fi.size() / (1024 * 1024));
        return {};
    }
    QImageReader reader(path);
    // The content decides the format, so a JPEG named .bmp still opens.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead()) {
        *error = QStringLiteral("Файл не является изображением или повреждён");
        return {};
    }
    // Some formats do not tell their size in advance; the limit on the sides is then not applied.
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) {
        *error = QStringLiteral("Изображение слишком велико: %1 x %2 точек").arg(size.width()).arg(size.height());
        return {};
    }
    QImage img = reader.read();
    if (img.isNull()) {
        *error = reader.errorString();
        return {};
    }
    return toBitmap(img);
}

} // namespace personnel::photo
