/*
 * Delivers camera pictures through Qt Multimedia: start() puts a QCamera into the capture session,
 * whose sink hands each frame to a lambda that stores it and emits frameArrived(). Session and
 * sink live as long as the object; only the camera is made by start() and dropped by stop().
 * Devices and formats are chosen by index into lists that are queried anew at each call, so an
 * index holds only while the set of devices stays the same.
 */
#include "personnel/FrameSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace personnel {

namespace {

QString formatText(const QCameraFormat &f)
{
    return QStringLiteral("%1 x %2, %3 кадр/с")
        .arg(f.resolution().width())
        .arg(f.resolution().height())
        .arg(f.maxFrameRate(), 0, 'g', 3);
}

class CameraSource : public FrameSource
{
public:
    explicit CameraSource(QObject *parent) : FrameSource(parent)
    {
        m_session.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &f) {
            // Pausing drops frames here while the camera runs on, so currentFrame() keeps the last
            // picture from before the pause. Neither start() nor stop() resets the flag.
            if (m_paused || !f.isValid())
                return;
            m_frame = f.toImage().convertToFormat(QImage::Format_RGB32);
            Q_EMIT frameArrived(m_frame);
        });
    }
    ~CameraSource() override { stop(); }

    QStringList devices() const override
    {
        QStringList names;
        for (const QCameraDevice &d : QMediaDevices::videoInputs())
            names << d.description();
        return names;
    }
    QStringList formats(int device) const override
    {
        const QList<QCameraDevice> all = QMediaDevices::videoInputs();
        QStringList out;
        if (device >= 0 && device < all.size())
            for (const QCameraFormat &f : all[device].videoFormats())
                out << formatText(f);
        return out;
    }
    bool start(int device, int format, QString *error) override
    {
        // The earlier camera goes first, so a failed start leaves none running, even when the
        // index is out of range.
        stop();
        const QList<QCameraDevice> all = QMediaDevices::videoInputs();
        if (device < 0 || device >= all.size()) {
            *error = QStringLiteral("Видеоустройство не найдено");
            return false;
        }
        m_camera = std::make_unique<QCamera>(all[device]);
        const QList<QCameraFormat> fmts = all[device].videoFormats();
        if (format >= 0 && format < fmts.size())
            m_camera->setCameraFormat(fmts[format]);
        connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error e, const QString &text) {
            if (e != QCamera::NoError)
                Q_EMIT failed(text);
        });
        m_session.setCamera(m_camera.get());
        m_camera->start();
        // An error known at once is returned to the caller, later ones arrive through failed().
        // The text is copied before stop(), which destroys the camera.
        if (m_camera->error() != QCamera::NoError) {
            *error = m_camera->errorString();
            stop();
            return false;
        }
        return true;
    }
    void stop() override
    {
        // Without a camera this does nothing, so it may be called repeatedly. The session lets go
        // of the camera before it is destroyed; the last frame is kept.
        if (m_camera) {
            m_camera->stop();
            m_session.setCamera(nullptr);
            m_camera.reset();
        }
    }
    bool isActive() const override { return m_camera && m_camera->isActive(); }
    void setPaused(bool paused) override { m_paused = paused; }
    bool isPaused() const override { return m_paused; }
    QImage currentFrame() const override { return m_frame; }

private:
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    std::unique_ptr<QCamera> m_camera;
    QImage m_frame;
    bool m_paused = false;
};

} // namespace

std::unique_ptr<FrameSource> makeCameraSource()
{
    return std::make_unique<CameraSource>(nullptr);
}

} // namespace personnel
