#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The arithmetic of the photo editor and of the photo hand-over: fitting a picture into the
// editor, the 3:4 selection frame of a pass photo, crop, quarter turns, and the size a picture
// has as a bitmap file. No widgets here: the windows (TFPictEditor and the capture windows)
// call these and tests check them on pictures with known pixels.
namespace personnel::photo {

// A picture handed over (to the chooser, to the employee card) is refused when it would take
// more than this as a bitmap file.
constexpr qint64 kHandOverLimit = 1048576;
// The video camera window warns when its saved JPEG exceeds this.
constexpr qint64 kVideoSaveWarning = 1457664;
// The largest picture file or picture that is read at all (a photo of a pass is small).
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
constexpr int kMaxSide = 12000;

// Display scale of a picture in an available area: picture size divided by shown size, 1 when
// the picture is shown at full size. An overflow of up to 20 pixels in a direction does not
// count for it.
double fitScale(QSize picture, QSize available);
// The shown size at a scale (each side truncated).
QSize shownSize(QSize picture, double scale);

// The rectangle of two corners, left/top the smaller coordinates.
QRect makeRect(QPoint a, QPoint b);
// Forces a frame (corners as drawn) to the 3:4 portrait proportion: the height follows the
// width, and where that runs past the picture's bottom the width follows the height instead.
// A frame within one pixel of 3:4 is kept. `right` and `bottom` are the picture's edges.
QRect threeFour(QRect frame, int pictureRight, int pictureBottom);
// The frame on the screen (corners relative to where the picture is shown from, `origin`) in
// the picture's own pixels: (point - origin) x scale.
QRect frameToPixels(QRect frame, QPoint origin, double scale);

// A new 32-bit picture of the rectangle; where the rectangle leaves the picture the pixels
// keep the background (the colour of the picture's bottom-left pixel). Empty for an empty
// rectangle.
QImage crop(const QImage &picture, const QRect &pixels);
// A turn by 90 (counter-clockwise), -90 (clockwise) or 180 degrees, as a 32-bit picture; a
// whole multiple of 360 gives a copy.
QImage rotate(const QImage &picture, int angle);
// A picture as read from a file or a device becomes a 24-bit bitmap.
QImage toBitmap(const QImage &picture);
// The size of the picture as a bitmap file of its depth (24 or 32 bits a pixel).
qint64 bitmapFileSize(const QImage &picture);
bool isEmpty(const QImage &picture);

// A video frame much wider than high (width / height - 4/3 >= 1, half-height fields) has its
// rows doubled.
bool needsLineDoubling(QSize frame);
QImage lineDoubled(const QImage &frame);

// The picture compressed as JPEG of the quality and read back; the bytes when asked.
QImage throughJpeg(const QImage &picture, int quality, QByteArray *jpeg = nullptr);
QByteArray jpegBytes(const QImage &picture, int quality);
// The picture as the bytes of a file of the format ("jpeg", "bmp"); empty when it cannot be.
QByteArray imageBytes(const QImage &picture, const char *format, int quality = -1);

// Reads a picture file as a 24-bit bitmap. A missing, unreadable, damaged, too large or
// non-picture file gives a null picture and the reason in `error`.
QImage loadPicture(const QString &path, QString *error);

} // namespace personnel::photo
