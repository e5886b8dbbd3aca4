#pragma once

#include "terminal/FrameSource.h"

#include <QImage>
#include <QLabel>
#include <QPoint>

namespace term {

// The display scale of a picture in a space: 1, 2, 3 ... until the picture divided by it fits.
// When it fits but for less than `margin` pixels in one direction (and the other fits), the
// space grows by the shortfall instead; `grow` receives that growth.
int displayScale(QSize picture, QSize space, QSize *grow = nullptr, int margin = 100);

// The tinted still of the setup dialogs: everything outside the mask rectangle gets its blue
// part set to full. Corners in frame pixels, in any order.
QImage maskedStill(const QImage &still, const CropRect &mask);

// The still picture of the setup dialogs, shown at 1:scale, on which the operator draws the
// crop rectangle with the mouse (a cross cursor).
class MaskPicture : public QLabel
{
    Q_OBJECT

public:
    explicit MaskPicture(QWidget *parent = nullptr);

    // Shows a new still (drops the drawn rectangle) at the given scale.
    void setStill(const QImage &still, int scale);
    const QImage &still() const { return m_still; }
    int scale() const { return m_scale; }
    // Shows the still with the mask (all zero: unmasked).
    void showMask(const CropRect &mask);
    // The rectangle drawn last, in frame pixels; empty when none was drawn.
    bool hasDrawn() const { return m_drawn; }
    CropRect drawnInFrame() const;
    // As the mouse would draw, in window pixels (tests use it too).
    void drawRect(QPoint from, QPoint to);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_still;
    int m_scale = 1;
    QPoint m_start, m_end;
    bool m_capturing = false;
    bool m_drawn = false;
};

} // namespace term
