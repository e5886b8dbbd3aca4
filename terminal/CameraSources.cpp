/*
 * Gets still pictures from an IP camera over HTTP or from a local web camera, and hands them out
 * through one frame source interface. For the IP camera a worker on its own thread runs one
 * request after another and sends each picture or failure to the source by queued signals, so the
 * source's state changes on the window thread. The one-off fetch and the worker share the same
 * request, size and time limits, and answer check. Both sources begin start() with stop(), and
 * both destructors call stop(), so a restart or a deletion first lets go of the running camera. A
 * replaceable factory decides which source the settings lead to.
 */
#include "terminal/CameraSources.h"

#include "common/Clock.h"

#include <QCamera>
#include <QCameraDevice>
#include <QEventLoop>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace term {

QUrl snapshotUrl(const QString &address, const QString &path)
{
    const QString a = address.trimmed();
    QString p = path.trimmed();
    if (a.isEmpty() || p.isEmpty())
        return {};
    // Leading slashes go because one is added below: "/a.jpg" and "//a.jpg" both become "a.jpg". A
    // path of slashes alone has passed the empty check and asks for the root of the camera.
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    // Strict parsing makes a malformed address an invalid URL instead of a silently repaired one;
    // callers test isValid().
    QUrl url(QStringLiteral("http://") + a + QLatin1Char('/') + p, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

namespace {
QNetworkRequest snapshotRequest(const QUrl &url, const QString &user, const QString &password, int timeoutMs)
{
    QNetworkRequest req(url);
    // This timeout counts from the last bytes moved, so an answer that keeps trickling never trips
    // it; limitSnapshotReply() bounds the whole transfer.
    req.setTransferTimeout(timeoutMs);
    // Redirects are followed, except from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The credentials go out with the first request, without waiting for a 401 challenge. Without
    // a user name no header is sent and the password is ignored.
    if (!user.isEmpty()) {
        const QByteArray cred = (user + QLatin1Char(':') + password).toUtf8().toBase64();
        req.setRawHeader("Authorization", QByteArray("Basic ") + cred);
    }
    return req;
}

// Why a reply was cut short here (a property of the reply).
constexpr char CutReason[] = "korvCutReason";

// A snapshot is one picture: an answer that grows past any picture, or goes on and on (the
// address names a video stream, say), is cut off instead of filling the memory or keeping
// the caller waiting for ever.
void limitSnapshotReply(QNetworkReply *reply, int timeoutMs)
{
    auto cut = [reply](const QString &why) {
        // The first reason wins, and a reply that has already finished is left alone, so a late
        // deadline cannot turn a complete picture into a failure.
        if (reply->isFinished() || reply->property(CutReason).isValid())
            return;
        // The reason must be set before abort(): abort() emits finished at once, and the worker's
        // handler reads the property through snapshotOf() inside that call.
        reply->setProperty(CutReason, why);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [cut](qint64 received, qint64) {
        if (received > MaxSnapshotBytes)
            cut(QStringLiteral("ответ камеры больше %1 МБ: это не снимок").arg(MaxSnapshotBytes / (1024 * 1024)));
    });
    // The whole answer may take three times the idle timeout: with 4000 ms that is 12000 ms, shown
    // as 12 s in the message. The timer is a child of the reply and goes with it.
    const int totalMs = 3 * timeoutMs;
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [cut, totalMs] {
        cut(QStringLiteral("ответ камеры не закончился за %1 с: это не снимок").arg(totalMs / 1000));
    });
    deadline->start(totalMs);
}

// The picture of an answer, or the reason there is none.
Snapshot snapshotOf(QNetworkReply *reply)
{
    Snapshot s;
    s.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked first, because a cut reply also carries OperationCanceledError and may already have
    // status 200; later checks would hide the real reason.
    if (const QVariant why = reply->property(CutReason); why.isValid()) {
        s.error = why.toString();
        return s;
    }
    // With the cuts handled above, a cancelled reply here is typically the transfer timeout, which
    // Qt reports with this error.
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        s.error = QStringLiteral("камера не отвечает");
        return s;
    }
    if (s.httpStatus != 200) {
        // Status 0 means no HTTP answer came at all, as when the connection is refused, so the
        // network error text is used.
        s.error = s.httpStatus == 401 ? QStringLiteral("неверное имя пользователя или пароль (HTTP 401)")
            : s.httpStatus > 0        ? QStringLiteral("ответ HTTP %1").arg(s.httpStatus)
                                      : reply->errorString();
        return s;
    }
    // A status of 200 comes with the headers; the connection can still break in the body.
    if (reply->error() != QNetworkReply::NoError) {
        s.error = reply->errorString();
        return s;
    }
    s.bytes = reply->readAll();
    // FF D8 opens every JPEG, so a login page sent with status 200 is turned down before decoding.
    // The bytes stay in the result even then; the image is left null.
    if (!s.bytes.startsWith("\xFF\xD8") || !s.image.loadFromData(s.bytes, "JPEG")) {
        s.image = QImage();
        s.error = QStringLiteral("камера прислала не изображение JPEG");
    }
    return s;
}
} // namespace

Snapshot fetchSnapshot(const QUrl &url, const QString &user, const QString &password, int timeoutMs)
{
    if (!url.isValid()) {
        Snapshot s;
        s.error = QStringLiteral("не задан или неверен адрес камеры");
        return s;
    }
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(snapshotRequest(url, user, password, timeoutMs));
    limitSnapshotReply(reply, timeoutMs);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The caller waits here while timers, network and repaints go on, but clicks and keys are held
    // back so the user cannot start something else meanwhile. The deadline ends the wait after
    // about three timeouts at most.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    Snapshot s = snapshotOf(reply);
    // Deleted before the manager, which is its parent, goes out of scope.
    delete reply;
    return s;
}

// The snapshot loop on its own thread.
class HttpSnapshotWorker : public QObject
{
    Q_OBJECT

public:
    HttpSnapshotWorker(const QUrl &url, const QString &user, const QString &password)
        : m_url(url)
        , m_user(user)
        , m_password(password)
    {
    }

    // Runs on the worker's thread through the started signal, so the manager and the timer are
    // created in the thread that uses them.
    void begin()
    {
        m_nam = new QNetworkAccessManager(this);
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &HttpSnapshotWorker::request);
        request();
    }

    void shutdown()
    {
        // Set before abort(), whose finished signal runs the handler at once: the handler then
        // returns without reporting a failure or arming the timer again.
        m_stopping = true;
        if (m_timer)
            m_timer->stop();
        if (m_reply)
            m_reply->abort();
        thread()->quit();
    }

Q_SIGNALS:
    void snapshot(const QImage &img);
    void failure(const QString &text);

private:
    void request()
    {
        if (m_stopping)
            return;
        m_reply = m_nam->get(snapshotRequest(m_url, m_user, m_password, SnapshotTimeoutMs));
        limitSnapshotReply(m_reply, SnapshotTimeoutMs);
        // The handler keeps its own pointer to the reply it belongs to. The reply is emitting this
        // signal, so it is released with deleteLater() and stays readable until the handler
        // returns.
        connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] {
            reply->deleteLater();
            if (m_stopping)
                return;
            const Snapshot s = snapshotOf(reply);
            if (s.error.isEmpty())
                Q_EMIT snapshot(s.image);
            else
                Q_EMIT failure(s.error);
            // The timer starts only after an answer has ended, so requests never overlap: 3 ms
            // after a picture, 1000 ms after a failure.
            m_timer->start(s.error.isEmpty() ? SnapshotPauseMs : SnapshotRetryMs);
        });
    }

    QUrl m_url;
    QString m_user, m_password;
    QNetworkAccessManager *m_nam = nullptr;
    QTimer *m_timer = nullptr;
    // Becomes null when the reply is deleted, so a shutdown during the pause finds nothing to
    // abort.
    QPointer<QNetworkReply> m_reply;
    // Read and written on the worker's thread alone, hence no lock.
    bool m_stopping = false;
};

HttpSnapshotSource::HttpSnapshotSource(const QUrl &url, const QString &user, const QString &password, QObject *parent)
    : FrameSource(parent)
    , m_url(url)
    , m_user(user)
    , m_password(password)
{
}

HttpSnapshotSource::~HttpSnapshotSource()
{
    stop();
}

// True means the thread was launched, not that the camera answers; that shows later through
// stateChanged or snapshotArrived.
bool HttpSnapshotSource::start(QString *why)
{
    stop();
    if (!m_url.isValid()) {
        if (why)
            *why = QStringLiteral("Не задан или неверен адрес IP-камеры");
        return false;
    }
    // Neither object gets a parent: a parented worker could not be moved to the thread, and a
    // thread that outlasts stop() must not be destroyed along with the source.
    m_thread = new QThread;
    m_worker = new HttpSnapshotWorker(m_url, m_user, m_password);
    m_worker->moveToThread(m_thread);
    // Once the loop has ended the worker goes, and the thread object after it: whoever stops
    // the source never has to outwait the thread.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    // Queued: the window thread never waits for the snapshot thread, so joining it cannot deadlock.
    connect(m_worker, &HttpSnapshotWorker::snapshot, this, &HttpSnapshotSource::onSnapshot, Qt::QueuedConnection);
    connect(m_worker, &HttpSnapshotWorker::failure, this, &HttpSnapshotSource::onFailure, Qt::QueuedConnection);
    connect(m_thread, &QThread::started, m_worker, &HttpSnapshotWorker::begin);
    m_thread->start();
    return true;
}

void HttpSnapshotSource::stop()
{
    if (!m_thread)
        return;
    // The fields are cleared before the wait, so the source counts as stopped whatever the thread
    // does and can be started again with a new one.
    QThread *t = m_thread;
    HttpSnapshotWorker *w = m_worker;
    m_thread = nullptr;
    m_worker = nullptr;
    // Nothing the worker still sends reaches this object any more.
    disconnect(w, nullptr, this, nullptr);
    // Queued so that it runs on the worker's thread, where the timer and the reply live.
    QMetaObject::invokeMethod(w, [w] { w->shutdown(); }, Qt::QueuedConnection);
    // A request in flight is aborted at once, so the thread normally ends within moments.
    // One that does not is left to end on its own and free itself: the program goes on (or
    // exits) instead of destroying a running thread, which would abort it.
    if (t->wait(StopWaitMs)) {
        delete t;   // finished: its deferred deletions are not needed any more
        return;
    }
    // Its finished signal frees it later; at the program's end it simply ends with the process.
    qWarning("the IP camera thread did not end within %d ms; it is left to end on its own", StopWaitMs);
}

void HttpSnapshotSource::onSnapshot(const QImage &img)
{
    {
        QMutexLocker lock(&m_lock);
        m_image = img;
    }
    m_stamp = common::now();
    // The state is announced on a change only: a first picture without an earlier failure emits
    // just snapshotArrived.
    if (m_failing) {
        m_failing = false;
        Q_EMIT stateChanged(QStringLiteral("Работает видео-захват"), false);
    }
    Q_EMIT snapshotArrived();
}

void HttpSnapshotSource::onFailure(const QString &text)
{
    // The same failure repeated every retry is announced once; a different text is announced
    // again.
    if (!m_failing || m_lastError != text) {
        m_failing = true;
        m_lastError = text;
        Q_EMIT stateChanged(QStringLiteral("IP-камера: ") + text, true);
    }
}

QImage HttpSnapshotSource::stopFrame(QString *why)
{
    const QDateTime now = common::now();
    // The absolute difference also turns down a stamp from the future, as after the clock was set
    // back. An age of 20000 ms still passes, 20001 does not.
    if (!m_stamp.isValid() || std::abs(m_stamp.msecsTo(now)) > SnapshotMaxAgeMs) {
        if (why)
            *why = QStringLiteral("Нет свежего стоп-кадра");
        return {};
    }
    QMutexLocker lock(&m_lock);
    // A deep copy, so the caller's picture shares no pixels with the one kept here.
    return m_image.copy();
}

WebCameraSource::WebCameraSource(int deviceIndex, int formatIndex, QObject *parent)
    : FrameSource(parent)
    , m_device(deviceIndex)
    , m_format(formatIndex)
{
}

WebCameraSource::~WebCameraSource()
{
    stop();
}

QStringList WebCameraSource::deviceNames()
{
    QStringList out;
    for (const QCameraDevice &d : QMediaDevices::videoInputs())
        out << d.description();
    return out;
}

QStringList WebCameraSource::formatNames(int deviceIndex)
{
    QStringList out;
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (deviceIndex < 0 || deviceIndex >= devices.size())
        return out;
    // The order matches the format index that start() uses.
    for (const QCameraFormat &f : devices[deviceIndex].videoFormats())
        out << QStringLiteral("%1 x %2, %3 кадр/с")
                   .arg(f.resolution().width())
                   .arg(f.resolution().height())
                   .arg(f.maxFrameRate());
    return out;
}

bool WebCameraSource::start(QString *why)
{
    stop();
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (m_device < 0 || m_format < 0 || m_device >= devices.size()) {
        if (why)
            *why = QStringLiteral("Web-камера не выбрана или не подключена");
        return false;
    }
    const QCameraDevice dev = devices[m_device];
    m_camera = std::make_unique<QCamera>(dev);
    const QList<QCameraFormat> formats = dev.videoFormats();
    // An index past the end of the list is no error: the camera then keeps its default format.
    if (m_format < formats.size())
        m_camera->setCameraFormat(formats[m_format]);
    m_session = std::make_unique<QMediaCaptureSession>();
    m_sink = std::make_unique<QVideoSink>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &text) { Q_EMIT stateChanged(QStringLiteral("Web-камера: ") + text, true); });
    m_camera->start();
    return true;
}

void WebCameraSource::stop()
{
    if (m_camera)
        m_camera->stop();
    // The session goes first because it refers to the sink and the camera, which it does not own.
    m_session.reset();
    m_sink.reset();
    m_camera.reset();
}

QImage WebCameraSource::stopFrame(QString *why)
{
    // Null before start(), after stop() and until the first frame has arrived.
    QImage img = m_sink ? m_sink->videoFrame().toImage() : QImage();
    if (img.isNull() && why)
        *why = QStringLiteral("Нет кадра от web-камеры");
    return img;
}

namespace {
// Built on first use and shared by makeFrameSource() and the scoped replacement; empty means the
// real cameras.
FrameSourceFactory &factory()
{
    static FrameSourceFactory f;
    return f;
}
} // namespace

std::unique_ptr<FrameSource> makeFrameSource(const CameraSettings &s)
{
    if (factory())
        return factory()(s);
    if (s.kind == 1)
        return std::make_unique<WebCameraSource>(s.deviceIndex, s.formatIndex);
    // An unusable address still yields a source; its start() then fails with the reason.
    if (s.kind == 2)
        return std::make_unique<HttpSnapshotSource>(snapshotUrl(s.address, s.snapshotPath), s.user, s.password);
    return nullptr;
}

// Keeps the factory it replaces, so nested replacements unwind correctly when they are destroyed
// in reverse order.
ScopedFrameSourceFactory::ScopedFrameSourceFactory(FrameSourceFactory f)
    : m_previous(std::exchange(factory(), std::move(f)))
{
}

ScopedFrameSourceFactory::~ScopedFrameSourceFactory()
{
    factory() = std::move(m_previous);
}

} // namespace term

#include "CameraSources.moc"
