#pragma once

#include "terminal/FrameSource.h"

#include <QDateTime>
#include <QMutex>
#include <QThread>
#include <QUrl>
#include <functional>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace term {

class HttpSnapshotWorker;

// The stop-frame settings of the terminal row and the settings file.
struct CameraSettings
{
    int kind = 0;               // TPCAM: 0 none, 1 web camera, 2 IP camera
    QString address;            // IP_ADDR_CAM
    QString snapshotPath;       // SNAPSHOTFILE
    QString user;               // C_USER
    QString password;           // C_PSW
    CropRect crop;              // X1, X2, Y1, Y2 (null read as 0)
    int quality = 100;          // PRESSURE (null read as 100)
    int deviceIndex = -1;       // [DSPack] "Item"
    int formatIndex = -1;       // [DSPack] "Filter"
};

// "http://" + address + "/" + path; an invalid URL when either is empty or they make none.
QUrl snapshotUrl(const QString &address, const QString &path);

// How long a camera may take: to connect and between two pieces of a picture.
constexpr int SnapshotTimeoutMs = 4000;
// A snapshot answer larger than this is no snapshot.
constexpr qint64 MaxSnapshotBytes = 32LL * 1024 * 1024;
// The pause between two requests, and after a failed one.
constexpr int SnapshotPauseMs = 3;
constexpr int SnapshotRetryMs = 1000;
// A snapshot older (or newer) than this is not used for a pass.
constexpr int SnapshotMaxAgeMs = 20000;

// One snapshot over HTTP, for the setup dialog: the picture, or the reason it did not come.
struct Snapshot
{
    QImage image;
    QByteArray bytes;
    int httpStatus = 0;
    QString error;          // empty on success
};
Snapshot fetchSnapshot(const QUrl &url, const QString &user, const QString &password, int timeoutMs = SnapshotTimeoutMs);

// The IP camera: a thread of its own fetches the snapshot again and again, with Basic
// authentication when a user name is set. A camera that stops answering is reported through
// stateChanged; the last good picture is kept with its time.
class HttpSnapshotSource final : public FrameSource
{
    Q_OBJECT

public:
    HttpSnapshotSource(const QUrl &url, const QString &user, const QString &password, QObject *parent = nullptr);
    ~HttpSnapshotSource() override;

    bool start(QString *why) override;
    void stop() override;
    QImage stopFrame(QString *why) override;

    // When the last snapshot arrived (invalid when none has).
    QDateTime frameStamp() const { return m_stamp; }
    bool isRunning() const { return m_thread && m_thread->isRunning(); }
    // The snapshot thread while the source runs (null otherwise).
    QThread *snapshotThread() const { return m_thread; }
    // How long stop() waits for the thread before leaving it to end on its own.
    static constexpr int StopWaitMs = 2000;

Q_SIGNALS:
    void snapshotArrived();

private:
    friend class HttpSnapshotWorker;
    void onSnapshot(const QImage &img);   // window thread, queued from the worker
    void onFailure(const QString &text);

    QUrl m_url;
    QString m_user, m_password;
    QThread *m_thread = nullptr;   // frees itself once it has ended
    HttpSnapshotWorker *m_worker = nullptr;
    mutable QMutex m_lock;   // guards m_image
    QImage m_image;
    QDateTime m_stamp;
    bool m_failing = false;
    QString m_lastError;
};

// The web camera through Qt Multimedia: the camera runs into a video sink and the last frame
// is taken on request.
class WebCameraSource final : public FrameSource
{
    Q_OBJECT

public:
    WebCameraSource(int deviceIndex, int formatIndex, QObject *parent = nullptr);
    ~WebCameraSource() override;

    bool start(QString *why) override;
    void stop() override;
    QImage stopFrame(QString *why) override;

    // The names of the cameras of this computer and the formats of one, as lists are shown.
    static QStringList deviceNames();
    static QStringList formatNames(int deviceIndex);

private:
    int m_device, m_format;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
};

// Makes the source of a camera kind (null for none); tests put a fake in its place.
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(const CameraSettings &)>;
std::unique_ptr<FrameSource> makeFrameSource(const CameraSettings &s);

class ScopedFrameSourceFactory
{
public:
    explicit ScopedFrameSourceFactory(FrameSourceFactory f);
    ~ScopedFrameSourceFactory();
    ScopedFrameSourceFactory(const ScopedFrameSourceFactory &) = delete;
    ScopedFrameSourceFactory &operator=(const ScopedFrameSourceFactory &) = delete;

private:
    FrameSourceFactory m_previous;
};

} // namespace term
