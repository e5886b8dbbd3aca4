// Stop frames of the checkpoint terminal: an IP camera of the test's own on loopback, a fake
// web camera, the crop mask and quality on the way to ARC_IN_OUT, and the settings dialog with
// its settings file.
#include "common/tests/FixtureFile.h"
#include "CameraServer.h"
#include "TerminalRig.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/tests/FakeCardReader.h"
#include "common/widgets/Messages.h"
#include "db/testing/TestDatabase.h"
#include "terminal/CameraSources.h"
#include "terminal/MaskPicture.h"
#include "terminal/TFImgCrop.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TFParam.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTableView>
#include <QTimer>

using namespace termtest;

namespace {
// The clock every test here starts from, through setUp(). Tests that need an old snapshot move it
// on with advanceFixedNow(), so no test waits out the 20 s for real.
const QDateTime T0(QDate(2026, 3, 10), QTime(9, 0));

// A web camera that gives the same frame every time.
class FakeFrameSource : public term::FrameSource
{
public:
    explicit FakeFrameSource(QImage frame) : m_frame(std::move(frame)) {}
    bool start(QString *) override { return true; }
    void stop() override {}
    // A null frame is handed on as it is, with a reason when the caller gave somewhere to put it;
    // the caller tells success by the image, not by the text.
    QImage stopFrame(QString *why) override
    {
        if (m_frame.isNull() && why)
            *why = QStringLiteral("Нет кадра");
        return m_frame;
    }

private:
    QImage m_frame;
};

// Red follows x and green follows y, both starting again after 255, so a pixel shows where it came
// from. Blue stays at 128 everywhere, which lets the mask test tell covered pixels from bare ones
// by blue alone.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return img;
}
} // namespace

// Each test gets a fresh rig from init(): a fixed clock, the catalogues, terminal 1 and one person
// with a card. The camera is chosen by the KORV_TERMINAL row and, for a web camera, by the
// settings file as well, so tests of the running window fill these in before start(). Passes are
// then made through the fake reader and judged by what LOGTAB and ARC_IN_OUT hold.
class TstTerminalCamera : public QObject, protected TerminalRig
{
    Q_OBJECT

    // One entry of Иванов saved at once; false when the dialog did not come or go.
    bool registerOnePass()
    {
        // The card is the one init() gives to person 101; the carriage return ends the reader's
        // line.
        m_reader->receive("00A1B2C3\r");
        if (!QTest::qWaitFor([&] { return dialog(); }, 3000))
            return false;
        dialog()->bbSave->click();
        // Waiting for the dialog to go means the save has been handled before the caller counts
        // rows.
        return QTest::qWaitFor([&] { return !dialog(); }, 3000);
    }
    // The corners come as x1, x2, y1, y2, both x values first, and not point by point. The quality
    // is a QVariant so that a test can leave PRESSURE null. The row with CODE = 1 must exist
    // already, as the update adds none.
    void setCamera(int kind, const QString &address, const QString &path, int x1, int x2, int y1, int y2, QVariant q,
                   const QString &user = {}, const QString &psw = {})
    {
        exec(conn(),
             QStringLiteral("update KORV_TERMINAL set TPCAM = :k, IP_ADDR_CAM = :a, SNAPSHOTFILE = :p, C_USER = :u, "
                            "C_PSW = :w, X1 = :x1, X2 = :x2, Y1 = :y1, Y2 = :y2, PRESSURE = :q where CODE = 1"),
             {{"k", kind}, {"a", address}, {"p", path}, {"u", user}, {"w", psw}, {"x1", x1}, {"x2", x2}, {"y1", y1},
              {"y2", y2}, {"q", q}});
    }
    // Gives a null image when no picture is stored or when the bytes are not a JPEG, so a size
    // comparison then fails by itself. The select has no order, so it suits tests that store a
    // single picture.
    QImage storedFrame()
    {
        const QByteArray b = scalar(conn(), QStringLiteral("select first 1 PHOTO from ARC_IN_OUT")).toByteArray();
        QImage img;
        img.loadFromData(b, "JPEG");
        return img;
    }

private Q_SLOTS:
    void init()
    {
        setUp(T0);
        seedCatalogues(conn());
        // The terminal is entered under this machine's own host name, so the window started here
        // works as terminal 1, the row that setCamera() changes.
        addTerminal(conn(), 1, QStringLiteral("Проходная №1"), QSysInfo::machineHostName());
        addPerson(conn(), {101, 1001, QStringLiteral("00A1B2C3"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                           QStringLiteral("Петрович")});
    }

    void cleanup() { tearDown(); }

    void snapshots_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");   // empty: a picture
        QTest::newRow("no authentication") << int(CameraServer::Picture) << QString() << QString() << QString();
        // Basic authentication joins user and password with a colon, so a password with a colon of
        // its own must still arrive whole; the "ü" checks that a letter outside ASCII is encoded
        // as the camera expects.
        QTest::newRow("basic authentication") << int(CameraServer::Picture) << u"cam"_qs << u"s3cret:ü"_qs << QString();
        QTest::newRow("wrong password") << int(CameraServer::Picture) << u"cam"_qs << u"wrong"_qs
                                        << u"неверное имя пользователя или пароль (HTTP 401)"_qs;
        QTest::newRow("slow camera") << int(CameraServer::Silent) << QString() << QString() << u"камера не отвечает"_qs;
        // The asterisk accepts any error text: the row asks only that half a picture is reported
        // as a failure and never returned as an image.
        QTest::newRow("closed mid-picture") << int(CameraServer::CutPicture) << QString() << QString() << u"*"_qs;
        QTest::newRow("not a JPEG") << int(CameraServer::NotJpeg) << QString() << QString()
                                    << u"камера прислала не изображение JPEG"_qs;
        QTest::newRow("no such picture") << int(CameraServer::NotFound) << QString() << QString() << u"ответ HTTP 404"_qs;
        QTest::newRow("a video stream") << int(CameraServer::Stream) << QString() << QString()
                                        << u"ответ камеры больше 32 МБ: это не снимок"_qs;
        // A camera that keeps sending is not silent, so this row expects the limit on the whole
        // answer, and its own message, instead of "камера не отвечает".
        QTest::newRow("an endless trickle") << int(CameraServer::Trickle) << QString() << QString()
                                            << u"ответ камеры не закончился за 2 с: это не снимок"_qs;
    }

    void snapshots()
    {
        QFETCH(int, mode);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, error);
        // The camera asks for "cam" / "s3cret:ü" when a user is given at all.
        CameraServer cam(64, 48, user.isEmpty() ? QString() : u"cam"_qs, u"s3cret:ü"_qs);
        cam.setMode(CameraServer::Mode(mode));
        QElapsedTimer t;
        t.start();
        // The last argument is the time limit in milliseconds. It is kept at 700 so that the
        // silent and endless rows finish quickly; the 5 s bound below covers every row, whatever
        // the camera does.
        const term::Snapshot s = term::fetchSnapshot(term::snapshotUrl(cam.address(), u"snap.jpg"_qs), user, password, 700);
        QVERIFY(t.elapsed() < 5000);
        if (error.isEmpty()) {
            QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
            QCOMPARE(s.image.size(), QSize(64, 48));
        } else {
            // A failure must leave no picture at all, since callers may look at the image without
            // reading the error.
            QVERIFY(s.image.isNull());
            QVERIFY(!s.error.isEmpty());
            if (error != QLatin1String("*"))
                QCOMPARE(s.error, error);
        }
    }

    void badCameraAddresses()
    {
        // An empty address, an empty path and a host name with spaces each give an invalid URL,
        // which is how the caller learns that the settings cannot be used.
        QVERIFY(!term::snapshotUrl(QString(), u"snap.jpg"_qs).isValid());
        QVERIFY(!term::snapshotUrl(u"10.0.0.5"_qs, QString()).isValid());
        QVERIFY(!term::snapshotUrl(u"bad host name"_qs, u"a.jpg"_qs).isValid());
        // The port written in the address is kept, and a path that already begins with a slash
        // does not get a second one.
        QCOMPARE(term::snapshotUrl(u"10.0.0.5:8080"_qs, u"/cgi/snap.jpg"_qs).toString(), u"http://10.0.0.5:8080/cgi/snap.jpg"_qs);
        // The source accepts a bad URL when constructed and refuses it only at start(), with a
        // reason to show.
        term::HttpSnapshotSource src(term::snapshotUrl(QString(), QString()), {}, {});
        QString why;
        QVERIFY(!src.start(&why));
        QVERIFY(!why.isEmpty());
    }

    // The snapshot thread keeps fetching, says when the camera stops answering, and ends
    // promptly when told, even in the middle of a request.
    void snapshotThreadReportsAndStopsInTime()
    {
        CameraServer cam(32, 24);
        term::HttpSnapshotSource src(term::snapshotUrl(cam.address(), u"snap.jpg"_qs), {}, {});
        QSignalSpy state(&src, &term::FrameSource::stateChanged);
        QString why;
        QVERIFY(src.start(&why));
        // The stamp becomes valid with the first snapshot fetched; asking for a stop frame earlier
        // could find none.
        QVERIFY(QTest::qWaitFor([&] { return src.frameStamp().isValid(); }, 3000));
        QCOMPARE(src.stopFrame(&why).size(), QSize(32, 24));
        cam.setMode(CameraServer::Silent);
        // The first signal is expected to be the failure. Had the good snapshots been announced
        // too, this wait would end at once and the flag check after it would fail.
        QVERIFY(QTest::qWaitFor([&] { return !state.isEmpty(); }, 10000));
        // Argument 1 of the signal is the failure flag, argument 0 the text for the guard.
        QVERIFY(state.last().at(1).toBool());
        QVERIFY(state.last().at(0).toString().contains(u"не отвечает"_qs));
        // A video stream in place of the snapshot is a failure too, not a request that never ends.
        cam.setMode(CameraServer::Stream);
        QVERIFY(QTest::qWaitFor([&] { return state.last().at(0).toString().contains(u"это не снимок"_qs); }, 10000));
        // Snapshots older than 20 s are not used.
        common::advanceFixedNow(21000);
        // The camera is still sending a stream, so no newer snapshot can replace the old one. Its
        // age goes by the fixed clock: moved on by 21 s, it is past the limit.
        QVERIFY(src.stopFrame(&why).isNull());
        QVERIFY(!why.isEmpty());
        QElapsedTimer t;
        t.start();
        src.stop();   // a request is in flight
        QVERIFY(!src.isRunning());
        QVERIFY(t.elapsed() < 3000);
    }

    // A snapshot thread that does not end in time is left to end on its own: stopping returns,
    // the source goes, and the program is not aborted for a running thread.
    void stuckSnapshotThreadDoesNotAbortTheProgram()
    {
        CameraServer cam(32, 24);
        // QPointer turns null when the thread object is deleted, which is the only way to see that
        // happen once the source itself is gone.
        QPointer<QThread> thread;
        QElapsedTimer t;
        {
            term::HttpSnapshotSource src(term::snapshotUrl(cam.address(), u"snap.jpg"_qs), {}, {});
            QString why;
            QVERIFY(src.start(&why));
            thread = src.snapshotThread();
            QVERIFY(thread);
            // The thread is busy for longer than the source waits for it.
            auto *busy = new QObject;
            // The object now belongs to the snapshot thread, so the call below is queued there and
            // its sleep blocks that thread's event loop, not the test. It is deleted in the same
            // thread for the same reason.
            busy->moveToThread(thread);
            QMetaObject::invokeMethod(busy, [busy] {
                QThread::msleep(6000);   // past any bounded wait for it
                delete busy;
            });
            // Gives the thread time to pick up the queued call. Without it stop() might find the
            // thread idle and end it normally, and nothing would be tested.
            QTest::qWait(100);
            t.start();
            src.stop();
            QVERIFY(t.elapsed() < term::HttpSnapshotSource::StopWaitMs + 1000);
            QVERIFY(!src.isRunning());
            // The source already counts as stopped while its thread still sleeps; the closing
            // brace then destroys the source with the thread running, the case that must not abort
            // the program.
            QVERIFY(thread && thread->isRunning());
        }
        // It ends and frees itself afterwards.
        QVERIFY(QTest::qWaitFor([&] { return thread.isNull(); }, 10000));
    }

    void ipCameraFrameReachesTheArchiveCroppedAtItsQuality()
    {
        CameraServer cam(200, 150, u"cam"_qs, u"pw"_qs);
        // Corners reversed: the crop is the same rectangle.
        setCamera(2, cam.address(), u"snap.jpg"_qs, 150, 50, 100, 20, 30, u"cam"_qs, u"pw"_qs);
        QVERIFY(start());
        QCOMPARE(m_w->PanelV->text(), u"Работает видео-захват"_qs);
        // An authorized request only shows that the camera was asked; the short wait after it lets
        // the picture arrive before the card is read.
        QVERIFY(QTest::qWaitFor([&] { return cam.authorized() > 0; }, 3000));
        QTest::qWait(100);
        QVERIFY(registerOnePass());
        QCOMPARE(count(), 1);
        // The join proves that the picture is tied to an existing pass, and the second column that
        // it is the pass of person 101.
        QCOMPARE(rows(conn(), u"select A.NLOG - L.N, A.USER_ID from ARC_IN_OUT A join LOGTAB L on L.N = A.NLOG"_qs),
                 QStringList{u"0|101"_qs});
        const QImage img = storedFrame();
        QCOMPARE(img.size(), QSize(100, 80));
        const QByteArray q30 = scalar(conn(), u"select first 1 PHOTO from ARC_IN_OUT"_qs).toByteArray();
        // The same pixels encoded again at 95 must take more bytes than the stored picture; the
        // empty crop keeps the whole image, so only the quality differs.
        QVERIFY(q30.size() < term::stopFrameJpeg(img, {}, 95).size());   // stored at the lower quality
    }

    void cameraGoneStillRegisters()
    {
        // Held by pointer so that the camera can vanish in the middle of the test, after it has
        // been reached at least once.
        auto cam = std::make_unique<CameraServer>(64, 48);
        setCamera(2, cam->address(), u"snap.jpg"_qs, 0, 0, 0, 0, QVariant());
        QVERIFY(start());
        QVERIFY(QTest::qWaitFor([&] { return cam->requests() > 0; }, 3000));
        cam.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_w->statusLine().contains(u"(стоп-кадр не снимается: IP-камера: "_qs), 5000);
        common::advanceFixedNow(25000);   // the last snapshot is too old now
        QVERIFY(registerOnePass());
        QCOMPARE(count(), 1);
        // The pass itself is kept and only the picture is missing: a dead camera must never hold
        // people at the checkpoint.
        QCOMPARE(scalar(conn(), u"select count(*) from ARC_IN_OUT"_qs).toInt(), 0);
    }

    void webCameraFrames_data()
    {
        QTest::addColumn<QList<int>>("crop");   // x1, x2, y1, y2
        QTest::addColumn<QSize>("stored");
        QTest::newRow("no crop") << QList<int>{0, 0, 0, 0} << QSize(160, 120);
        QTest::newRow("crop inside") << QList<int>{10, 90, 20, 60} << QSize(80, 40);
        // The frame is 160 by 120, so the crop is cut at its edges: 160 - 100 = 60 wide and 120 -
        // 100 = 20 high.
        QTest::newRow("crop past the edge") << QList<int>{100, 400, 100, 400} << QSize(60, 20);
        // Nothing of this crop lies inside the frame, so the whole frame is stored in place of an
        // empty picture.
        QTest::newRow("crop outside the frame") << QList<int>{500, 600, 500, 600} << QSize(160, 120);
    }

    void webCameraFrames()
    {
        QFETCH(QList<int>, crop);
        QFETCH(QSize, stored);
        // Must be in place before start(), which asks for the source. It gives no camera unless
        // the kind is 1 and both indices are chosen, so the two [DSPack] keys written below are
        // needed.
        term::ScopedFrameSourceFactory fake([](const term::CameraSettings &s) -> std::unique_ptr<term::FrameSource> {
            if (s.kind != 1 || s.deviceIndex < 0 || s.formatIndex < 0)
                return nullptr;
            return std::make_unique<FakeFrameSource>(gradient(160, 120));
        });
        ini().writeInteger(u"DSPack"_qs, u"Item"_qs, 0);
        ini().writeInteger(u"DSPack"_qs, u"Filter"_qs, 0);
        setCamera(1, QString(), QString(), crop[0], crop[1], crop[2], crop[3], 250);   // quality out of range: 100
        QVERIFY(start());
        QVERIFY(registerOnePass());
        QCOMPARE(storedFrame().size(), stored);
        // The frame went from the camera to the database in memory: no picture files beside the program.
        QCOMPARE(QDir(term::GProgDir).entryList({u"*.jpg"_qs, u"*.bmp"_qs}, QDir::Files), QStringList());
    }

    void webCameraWithoutDeviceTakesNoFrames()
    {
        setCamera(1, QString(), QString(), 0, 0, 0, 0, QVariant());
        QVERIFY(start());   // no [DSPack] keys: no device chosen
        QCOMPARE(m_w->PanelV->text(), u"Нет видео"_qs);
        QVERIFY(m_w->statusLine().contains(u"стоп-кадр не снимается"_qs));
        // The long status wraps inside the window: the maximised window still fits a 1024-pixel screen.
        QVERIFY2(m_w->minimumSizeHint().width() <= 1024, qPrintable(QString::number(m_w->minimumSizeHint().width())));
        QVERIFY(registerOnePass());
        QCOMPARE(scalar(conn(), u"select count(*) from ARC_IN_OUT"_qs).toInt(), 0);
    }

    // Setup dialogs.

    void displayScaleAndMask()
    {
        QSize grow;
        // 1920 / 800 is 2.4 and 1080 / 600 is 1.8; the larger is rounded up to 3, so the whole
        // picture fits.
        QCOMPARE(term::displayScale(QSize(1920, 1080), QSize(800, 600), &grow), 3);
        // A picture only slightly too big is not shrunk: the scale stays 1 and the excess, 850 -
        // 800 and 620 - 600, comes back as the size to grow by.
        QCOMPARE(term::displayScale(QSize(850, 620), QSize(800, 600), &grow), 1);
        QCOMPARE(grow, QSize(50, 20));
        term::MaskPicture pic;
        pic.setStill(gradient(1920, 1080), 3);
        pic.drawRect(QPoint(110, 220), QPoint(10, 20));   // drawn from the bottom right
        const term::CropRect r = pic.drawnInFrame();
        // Points on the shrunken picture are multiplied by the scale of 3 and put in order: 10 and
        // 20 become 30 and 60, 110 and 220 become 330 and 660.
        QCOMPARE(QList<int>({r.x1, r.y1, r.x2, r.y2}), QList<int>({30, 60, 330, 660}));
        const QImage masked = term::maskedStill(gradient(100, 100), {10, 20, 10, 20});
        // Outside the mask blue goes from 128 to 255; inside it, at (15, 15), the pixel is
        // untouched.
        QCOMPARE(qBlue(masked.pixel(0, 0)), 255);
        QCOMPARE(masked.pixel(15, 15), gradient(100, 100).pixel(15, 15));
    }

    void ipCameraSetupStoresTheMask()
    {
        CameraServer cam(320, 240, u"cam"_qs, u"pw"_qs);
        setCamera(2, cam.address(), u"snap.jpg"_qs, 10, 100, 20, 80, 70, u"cam"_qs, u"pw"_qs);
        term::TMainDM dm;
        dm.connect(m_db->params());
        term::CameraSettings s = dm.cameraSettings(1);
        {
            term::TFImgCrop dlg(dm, 1, s);
            QCOMPARE(dlg.EPsw->echoMode(), QLineEdit::Password);
            dlg.GetFrame();
            QVERIFY(dlg.FlActive);
            // isHidden() is asked because the dialog is never shown here: isVisible() would be
            // false for its panels in either case.
            QVERIFY(!dlg.PanelC->isHidden());
            dlg.bbSave->click();   // nothing drawn: the same mask again
        }
        QCOMPARE(rows(conn(), u"select X1, X2, Y1, Y2, PRESSURE from KORV_TERMINAL where CODE = 1"_qs),
                 QStringList{u"10|100|20|80|70"_qs});
        {
            term::TFImgCrop dlg(dm, 1, s);
            dlg.GetFrame();
            dlg.bbBackImg->click();   // "Снять маску"
            dlg.EPress->setValue(0);  // refused by the field: stays at 1
            dlg.bbSave->click();
        }
        QCOMPARE(rows(conn(), u"select X1, X2, Y1, Y2, PRESSURE from KORV_TERMINAL where CODE = 1"_qs),
                 QStringList{u"0|0|0|0|1"_qs});
        {
            term::TFImgCrop dlg(dm, 1, s);
            dlg.EPsw->setText(u"wrong"_qs);
            dlg.GetFrame();
            QVERIFY(!dlg.FlActive);
            QVERIFY(dlg.PanelC->isHidden());
            QVERIFY(m_msgs->contains(u"Подключение не выполнено!"_qs));
            // With the address empty the button must stop at the missing parameters, before any
            // connection is tried.
            dlg.EIp->clear();
            dlg.bbStop->click();
            QVERIFY(m_msgs->contains(u"Не все параметры для камеры заданы!"_qs));
        }
    }

    // Settings dialog and "Vantrodel.INI".

    void settingsDefaultsFromAnEmptyOrBrokenFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no keys") << QByteArray();
        // An unclosed section, a word where a number belongs and a key without a name: each must
        // fall back to the default, with no error.
        QTest::newRow("broken") << QByteArray("\xff\xfe[Считыватель\n\x01Тайм аут=abc\n[Регистрация]\nЗвук=да\n=\n");
    }

    void settingsDefaultsFromAnEmptyOrBrokenFile()
    {
        QFETCH(QByteArray, file);
        QVERIFY(start());
        QVERIFY(common::testing::writeFixture(term::GIniPath, file));
        // The file was changed behind the program's back after start(), so the settings held in
        // memory must be read again before the dialog opens.
        ini().reload();
        term::TFParam dlg(*m_dm);
        QCOMPARE(dlg.ComboTip->currentText(), u"Толм"_qs);
        QCOMPARE(dlg.ComboMode->currentText(), u"Mifare+ASK+FSK"_qs);
        QCOMPARE(dlg.CETime->value(), 1000);
        QCOMPARE(dlg.CEHold->value(), 10000);
        QVERIFY(!dlg.ChAuto->isChecked());
        QVERIFY(!dlg.ChFirstIn->isChecked());
        QVERIFY(!dlg.ChNoSound->isChecked());
        QVERIFY(!dlg.ChHID->isChecked());
        QCOMPARE(dlg.RGVideo->checkedId(), 0);
    }

    void settingsAreWrittenAndReadBack()
    {
        QVERIFY(start());
        {
            term::TFParam dlg(*m_dm);
            dlg.ComboPort->setEditText(u"/dev/ttyUSB7"_qs);
            dlg.CETime->setValue(250);
            dlg.CEHold->setValue(3540000);
            dlg.ComboTip->setCurrentText(u"U-Prox"_qs);
            // The mode is stored counting from 1, so index 2 is read back below as 3.
            dlg.ComboMode->setCurrentIndex(2);
            dlg.ChHID->setChecked(true);
            dlg.ChAuto->setChecked(true);
            dlg.CEAuto->setValue(0);   // brought up to 2
            dlg.ChFirstIn->setChecked(true);
            // The box says "no sound" while the key says "sound", so a ticked box is written as 0.
            dlg.ChNoSound->setChecked(true);
            dlg.RGVideo->button(2)->setChecked(true);
            dlg.bbSave->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        const QString r = u"Считыватель"_qs, g = u"Регистрация"_qs;
        QCOMPARE(ini().readString(r, u"Порт"_qs), u"/dev/ttyUSB7"_qs);
        QCOMPARE(ini().readInteger(r, u"Тайм аут"_qs), 250);
        QCOMPARE(ini().readInteger(r, u"Задержка"_qs), 3540000);
        QCOMPARE(ini().readString(r, u"Тип"_qs), u"U-Prox"_qs);
        QCOMPARE(ini().readInteger(r, u"Режим"_qs), 3);
        QCOMPARE(ini().readString(r, u"HID"_qs), u"1"_qs);
        QCOMPARE(ini().readString(g, u"Автоматически"_qs), u"1"_qs);
        QCOMPARE(ini().readInteger(g, u"Тайм аут"_qs), 2);
        QCOMPARE(ini().readString(g, u"1-й вход"_qs), u"1"_qs);
        QCOMPARE(ini().readString(g, u"Звук"_qs), u"0"_qs);
        QCOMPARE(scalar(conn(), u"select TPCAM from KORV_TERMINAL where CODE = 1"_qs).toInt(), 2);
        {
            term::TFParam dlg(*m_dm);   // read back as written
            QVERIFY(dlg.ComboMode->isEnabled());
            QCOMPARE(dlg.CEAuto->value(), 2);
            dlg.ChAuto->setChecked(false);
            dlg.RGVideo->button(0)->setChecked(true);
            dlg.bbSave->click();
        }
        // Switching automatic registration off is written as a timeout of 0, not as the 2 left in
        // the field.
        QCOMPARE(ini().readInteger(g, u"Тайм аут"_qs), 0);
        QCOMPARE(scalar(conn(), u"select TPCAM from KORV_TERMINAL where CODE = 1"_qs).toInt(), 0);
    }

    // The camera columns could not be read when the dialog opened (the connection dropped just
    // then): saving the reader settings later does not write empty camera settings over them.
    void settingsSavedWithoutReadingTheCameraKeepItsColumns()
    {
        setCamera(2, u"10.0.0.5"_qs, u"snap.jpg"_qs, 10, 100, 20, 200, 70, u"cam"_qs, u"secret"_qs);
        QVERIFY(start());
        const QString camSql = u"select TPCAM, IP_ADDR_CAM, SNAPSHOTFILE, C_USER, C_PSW, X1, X2, Y1, Y2, PRESSURE "
                               u"from KORV_TERMINAL where CODE = 1"_qs;
        const QStringList before = rows(conn(), camSql);
        // Only the program's connection is closed; the test reads the columns through its own,
        // which stays open.
        m_dm->pFIBdbUrv.close();
        term::TFParam dlg(*m_dm);
        QVERIFY(m_msgs->contains(u"Не удалось прочитать настройки терминала!"_qs));
        // Connected again before the save, so the camera columns could be written now; that they
        // stay the same is the dialog's doing, not the lost connection's.
        m_dm->connect(m_db->params());
        dlg.ComboPort->setEditText(u"/dev/ttyUSB7"_qs);
        dlg.bbSave->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(ini().readString(u"Считыватель"_qs, u"Порт"_qs), u"/dev/ttyUSB7"_qs);
        QCOMPARE(rows(conn(), camSql), before);
    }

    void settingsCycleRestartsReaderWithNewValues()
    {
        QVERIFY(start());
        const int opens = int(m_reader->opened.size());
        // ToolBtnParamClick() does not return until the modal dialog closes, so the clicks are
        // queued beforehand and run inside the dialog's own event loop.
        QTimer::singleShot(0, [] {
            auto *dlg = qobject_cast<term::TFParam *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->ChHID->setChecked(true);
            dlg->ComboPort->setEditText(u"/dev/ttyNEW"_qs);
            dlg->bbClose->click();   // cancelled: nothing written, the reader restarts all the same
        });
        m_w->ToolBtnParamClick();
        // Exactly one more opening, on the old port: the reader is released for the dialog and
        // taken again even after a cancel.
        QCOMPARE(m_reader->opened.size(), opens + 1);
        QCOMPARE(m_reader->opened.last(), u"/dev/ttyFAKE"_qs);
        QTimer::singleShot(0, [] {
            auto *dlg = qobject_cast<term::TFParam *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->ChHID->setChecked(true);
            dlg->ComboPort->setEditText(u"/dev/ttyNEW"_qs);
            dlg->bbSave->click();
        });
        m_w->ToolBtnParamClick();
        QCOMPARE(m_reader->opened.last(), u"/dev/ttyNEW"_qs);
        QVERIFY(term::GReaderHID);
        // Card reading goes on and the pass list is back, so the window is ready for the next card
        // after the dialog.
        QVERIFY(m_w->Timer1->isActive());
        QVERIFY(!m_w->DBGridW->isHidden());
    }

private:
    int count() { return scalar(conn(), u"select count(*) from LOGTAB"_qs).toInt(); }
};

// Creates the QApplication that the widgets need. The .moc file is included after it because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstTerminalCamera)
#include "tst_terminal_camera.moc"
