/*
 * Cuts the crop out of a frame and compresses it in memory; an empty result means a null frame or
 * a failed JPEG write.
 */
#include "terminal/FrameSource.h"

#include <QBuffer>

namespace term {

FrameSource::~FrameSource() = default;

QByteArray stopFrameJpeg(const QImage &frame, const CropRect &crop, int quality, QImage *shown)
{
    if (frame.isNull())
        return {};
    QImage img = frame;
    if (!crop.isEmpty()) {
        // QRect counts its second corner in, hence the -1: x1 = 100 and x2 = 300 give 200 columns,
        // 100 to 299.
        const QRect r = QRect(QPoint(std::min(crop.x1, crop.x2), std::min(crop.y1, crop.y2)),
                              QPoint(std::max(crop.x1, crop.x2) - 1, std::max(crop.y1, crop.y2) - 1))
                            .intersected(frame.rect());
        if (r.width() > 0 && r.height() > 0)
            img = frame.copy(r);
    }
    if (quality < 1 || quality > 100)
        quality = 100;
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "JPEG", quality))
        return {};
    if (shown)
        *shown = img;
    return out;
}

} // namespace term
