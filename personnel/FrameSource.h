#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <memory>

// A source of video frames for the camera windows: a camera of the computer through Qt
// Multimedia, or in tests a fake that hands frames in. The windows never know which.
namespace personnel {

class FrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameSource() override = default;

    // Names of the devices, in the order the index of open() counts them.
    virtual QStringList devices() const = 0;
    // The capture formats of a device, as texts ("640 x 480, 30 кадр/с").
    virtual QStringList formats(int device) const = 0;
    // Starts a device in a format (-1: the device's own); false with the reason when it fails.
    virtual bool start(int device, int format, QString *error) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // While paused, frames are not passed on.
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
    // The last frame passed on (a null picture before the first).
    virtual QImage currentFrame() const = 0;

Q_SIGNALS:
    void frameArrived(const QImage &frame);
    // The device stopped on its own (unplugged, taken by another program).
    void failed(const QString &reason);
};

// The cameras of the computer (Qt Multimedia).
std::unique_ptr<FrameSource> makeCameraSource();

} // namespace personnel
