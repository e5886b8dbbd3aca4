/*
 * Shows a still at a whole-number scale and lets a rectangle be dragged over it. displayScale
 * picks the divisor, setStill keeps the unscaled picture, and showMask tints, shrinks and displays
 * it. The drag is held in widget pixels and becomes frame pixels only in drawnInFrame, so setStill
 * must drop it: a new scale would give it another meaning.
 */
#include "terminal/MaskPicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace term {

int displayScale(QSize picture, QSize space, QSize *grow, int margin)
{
    int s = 1;
    int w = picture.width(), h = picture.height();
    int a = space.width(), b = space.height();
    const int a0 = a, b0 = b;
    while ((a < w || b < h) && s < 1000) {
        int dW = std::max(0, w - a);
        int dH = std::max(0, h - b);
        // Growing needs both directions within reach: 1920x1080 in 900x500 lacks 60 and 40 at
        // scale 2, so the space grows by both and the scale stays 2. In 860x480 the width lacks
        // 100, which is not under the margin, and the scale goes to 3.
        if (dW > 0 && dW < margin && dH < margin) {
            a += dW;
            dW = 0;
        }
        if (dH > 0 && dH < margin && dW == 0) {
            b += dH;
            dH = 0;
        }
        if (dW == 0 && dH == 0)
            break;
        ++s;
        w = picture.width() / s;
        h = picture.height() / s;
    }
    if (grow)
        *grow = QSize(a - a0, b - b0);
    return s;
}

QImage maskedStill(const QImage &still, const CropRect &mask)
{
    QImage img = still.convertToFormat(QImage::Format_RGB32);
    if (mask.isEmpty())
        return img;
    const int x1 = std::min(mask.x1, mask.x2), x2 = std::max(mask.x1, mask.x2);
    const int y1 = std::min(mask.y1, mask.y2), y2 = std::max(mask.y1, mask.y2);
    for (int y = 0; y < img.height(); ++y) {
        // The cast relies on the 32-bit format set above; the non-const scanLine detaches the
        // copy, so the caller's still keeps its colours.
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (y < y1 || y > y2 || x < x1 || x > x2)
                line[x] |= 0x0000FF;
        }
    }
    return img;
}

MaskPicture::MaskPicture(QWidget *parent)
    : QLabel(parent)
{
    setCursor(Qt::CrossCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void MaskPicture::setStill(const QImage &still, int scale)
{
    m_still = still;
    m_scale = std::max(1, scale);
    m_drawn = m_capturing = false;
    showMask({});
}

void MaskPicture::showMask(const CropRect &mask)
{
    if (m_still.isNull()) {
        clear();
        return;
    }
    const QImage img = maskedStill(m_still, mask);
    const QSize size(m_still.width() / m_scale, m_still.height() / m_scale);
    setPixmap(QPixmap::fromImage(m_scale > 1 ? img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : img));
    // The widget is exactly the picture's size, so mouse positions need only the scale to become
    // frame pixels.
    setFixedSize(size);
}

CropRect MaskPicture::drawnInFrame() const
{
    if (!m_drawn)
        return {};
    // In CropRect's field order, both x before both y; at scale 3 a corner at 100, 50 becomes 300,
    // 150.
    return {m_start.x() * m_scale, m_end.x() * m_scale, m_start.y() * m_scale, m_end.y() * m_scale};
}

void MaskPicture::drawRect(QPoint from, QPoint to)
{
    const QPoint lim(width() - 1, height() - 1);
    to = QPoint(std::clamp(to.x(), 0, lim.x()), std::clamp(to.y(), 0, lim.y()));
    from = QPoint(std::clamp(from.x(), 0, lim.x()), std::clamp(from.y(), 0, lim.y()));
    m_start = QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y()));
    m_end = QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()));
    // A plain click or a straight line has no area and counts as nothing drawn, even if the move
    // handler had set the flag.
    m_drawn = m_end.x() > m_start.x() && m_end.y() > m_start.y();
    update();
}

void MaskPicture::mousePressEvent(QMouseEvent *e)
{
    if (m_still.isNull())
        return;
    m_capturing = true;
    m_start = m_end = e->position().toPoint();
    update();
}

void MaskPicture::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_capturing)
        return;
    m_end = e->position().toPoint();
    m_end = QPoint(std::min(m_end.x(), width() - 1), std::min(m_end.y(), height() - 1));
    m_drawn = true;
    update();
}

void MaskPicture::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_capturing)
        return;
    m_capturing = false;
    drawRect(m_start, e->position().toPoint());
}

void MaskPicture::paintEvent(QPaintEvent *e)
{
    QLabel::paintEvent(e);
    if (!m_drawn && !m_capturing)
        return;
    QPainter p(this);
    p.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
    p.drawRect(QRect(m_start, m_end).normalized());
}

} // namespace term
