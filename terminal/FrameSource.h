#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

namespace term {

// The crop mask of the terminal row in frame pixels; all zero: no crop.
struct CropRect
{
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    bool isEmpty() const { return x1 == 0 && x2 == 0 && y1 == 0 && y2 == 0; }
};

// Where stop frames come from: a web camera, an IP camera's snapshot, or a fake in tests.
// Lives on the window thread; a source may fetch on threads of its own.
class FrameSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~FrameSource() override;

    // Starts fetching; false (with the reason) when the source cannot run.
    virtual bool start(QString *why) = 0;
    // Stops fetching and waits (bounded) for its threads to end.
    virtual void stop() = 0;
    // The picture for the pass being registered now, or a null image when there is no
    // current one (why says so).
    virtual QImage stopFrame(QString *why) = 0;

Q_SIGNALS:
    // The state of the source changed: a camera that stopped answering, or answers again.
    void stateChanged(const QString &text, bool error);
};

// The stop frame as stored: the crop rectangle (corners in either order, clipped to the
// frame) cut out and compressed as JPEG at `quality` (1..100, else 100). A crop that lies
// wholly outside the frame leaves the frame whole. `shown` receives the picture stored.
QByteArray stopFrameJpeg(const QImage &frame, const CropRect &crop, int quality, QImage *shown = nullptr);

} // namespace term
