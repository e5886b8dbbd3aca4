// Photo sources and the image editor.

#include "FakeFrameSource.h"

#include "common/tests/FixtureFile.h"
#include "common/IniFile.h"
#include "common/tests/SmallDisk.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "personnel/PhotoEdit.h"
#include "personnel/SaneScanner.h"
#include "personnel/TFEditDShow.h"
#include "personnel/TFEditPict.h"
#include "personnel/TFEditTwain.h"
#include "personnel/TFEditVideo.h"
#include "personnel/TFLPhoto.h"
#include "personnel/TFPictEditor.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace personnel;

namespace {

// A picture whose every pixel tells where it stands: red = x, green = y.
QImage known(int w, int h)
{
    // RGB32 takes four bytes a pixel. The colours repeat after 256 pixels, so a pixel's place is
    // unique only in pictures up to 256 x 256, which is why the pixel comparisons use small ones.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, 7));
    return img;
}

// Drags a frame on the editor's picture, in shown coordinates.
void drag(PhotoEditor &ed, QPoint from, QPoint to)
{
    // The canvas is found by its object name, so the drag goes through the same mouse handling as
    // a user's.
    QWidget *canvas = ed.findChild<QWidget *>(QStringLiteral("IFoto"));
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // A move event names no button that caused it, but must list the left one as held; the event
    // is built by hand so that it surely does. sendEvent delivers it before the release follows.
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
}

// Runs `fn` on the modal window of type W as soon as it shows.
template<typename W>
void whenShown(std::function<void(W &)> fn)
{
    // A modal window holds up the code that opened it, so the action has to be waiting beforehand.
    // The timer is on the heap because it outlives this call: it fires in the window's own event
    // loop, every 10 ms until the window is there.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
        // A modal window of another type gives null here and the timer goes on looking.
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            // Stopped before fn runs, since fn may start an event loop in which the timer would
            // fire again. It is deleted later because this code is running from its own signal.
            timer->stop();
            timer->deleteLater();
            fn(*w);
        }
    });
    timer->start();
}

} // namespace

// The settings file is the tests' main input: a test writes its keys through GIniFile and then
// makes the window, which reads them. Cameras are replaced by FakeFrameSource, the scanner by
// SANE's test backend, and modal windows are worked through whenShown.
class TestPhoto : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned here; GIniFile is a plain pointer to the same object and is set and cleared together
    // with it.
    std::unique_ptr<common::IniFile> m_ini;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // SANE sees only its test backend
        QDir().mkpath(m_dir.filePath(QStringLiteral("sane")));
        // dll.conf lists the backends SANE loads. With "test" as its one line, a scanner attached
        // to the machine cannot get into the list.
        QVERIFY(common::testing::writeFixture(m_dir.filePath(QStringLiteral("sane/dll.conf")), "test\n"));
        // The variable has to be in place before SANE is first initialised, so it is set once,
        // ahead of all tests.
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("sane"))));
    }
    void init()
    {
        // The folder lasts for the whole run, so the file of the previous test or data row is
        // removed; otherwise its settings would still hold.
        QFile::remove(m_dir.filePath(QStringLiteral("Korvantis.INI")));
        m_ini = std::make_unique<common::IniFile>(m_dir.filePath(QStringLiteral("Korvantis.INI")));
        GIniFile = m_ini.get();
    }
    void cleanup()
    {
        // Cleared before the object is destroyed, so the global does not point at freed memory
        // between tests.
        GIniFile = nullptr;
        m_ini.reset();
    }

    void fitScale_data()
    {
        // The scale is picture pixels per shown pixel: 1.0 is full size, 2.0 is shown at half
        // size.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<double>("scale");
        QTest::newRow("fits") << QSize(640, 480) << QSize(800, 600) << 1.0;
        // 1000 / 800 is 1.25 and 700 / 600 about 1.17. The larger one is taken, or the width would
        // not fit.
        QTest::newRow("wider: the larger ratio") << QSize(1000, 700) << QSize(800, 600) << 1.25;
        // 15 pixels too wide and 10 too high: the ratio would be about 1.02, but an excess this
        // small is let pass and the picture stays sharp at 1.0.
        QTest::newRow("over by 20 or less is shown whole") << QSize(815, 610) << QSize(800, 600) << 1.0;
        // Here the height decides: 1200 / 600 is 2, while the width alone would fit.
        QTest::newRow("taller") << QSize(400, 1200) << QSize(800, 600) << 2.0;
    }
    void fitScale()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        QFETCH(double, scale);
        QCOMPARE(photo::fitScale(picture, area), scale);
    }

    void threeFourFrame_data()
    {
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<int>("bottomEdge");
        QTest::addColumn<QRect>("frame");
        // Sizes are differences of the corners, not QRect's width(), which is one more. 300 wide
        // asks for 400 high, so the bottom goes from 250 to 50 + 400 = 450.
        QTest::newRow("height follows width") << QRect(QPoint(10, 50), QPoint(310, 250)) << 1000
                                              << QRect(QPoint(10, 50), QPoint(310, 450));
        // The bottom edge leaves 400 - 50 = 350 of height. Three quarters of that are 262.5, cut
        // to 262, so the right side is at 272.
        QTest::newRow("cut by the bottom: width follows") << QRect(QPoint(10, 50), QPoint(310, 250)) << 400
                                                          << QRect(QPoint(10, 50), QPoint(272, 400));
        // 300 wide asks for 400, and 401 is one off. Such a frame is left alone, so rounding does
        // not make a finished frame shift again.
        QTest::newRow("within a pixel of 3:4 kept") << QRect(QPoint(0, 0), QPoint(300, 401)) << 1000
                                                    << QRect(QPoint(0, 0), QPoint(300, 401));
    }
    void threeFourFrame()
    {
        QFETCH(QRect, drawn);
        QFETCH(int, bottomEdge);
        QFETCH(QRect, frame);
        // The right limit of 2000 lies far beyond every frame in the table, so just the bottom
        // limit comes into play.
        QCOMPARE(photo::threeFour(drawn, 2000, bottomEdge), frame);
    }

    // The frame maps from the shown picture to its pixels: (point - origin) x scale.
    void frameToPixels_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QRect>("pixels");
        // The frame from (10, 20) to (40, 60) is 30 x 40 by its corners. Times 2 that is a start
        // at (20, 40) and a size of 60 x 80.
        QTest::newRow("shown at 50%") << 2.0 << QPoint(0, 0) << QRect(20, 40, 60, 80);
        QTest::newRow("shown at 200%") << 0.5 << QPoint(0, 0) << QRect(5, 10, 15, 20);
        // (10 - 8) x 2 = 4 and (20 - 20) x 2 = 0. The origin moves the start and leaves the size
        // as it was; taken off after scaling it would give 12 and 20.
        QTest::newRow("origin taken off before scaling") << 2.0 << QPoint(8, 20) << QRect(4, 0, 60, 80);
    }
    void frameToPixels()
    {
        QFETCH(double, scale);
        QFETCH(QPoint, origin);
        QFETCH(QRect, pixels);
        QCOMPARE(photo::frameToPixels(QRect(QPoint(10, 20), QPoint(40, 60)), origin, scale), pixels);
    }

    void cropAndTurns()
    {
        const QImage pic = known(40, 30);
        // The frame reaches five pixels past the right and bottom edges of a 40 x 30 picture. The
        // result keeps the size asked for, 10 x 10, instead of shrinking to the part inside.
        QImage c = photo::crop(pic, QRect(35, 25, 10, 10));
        QCOMPARE(c.size(), QSize(10, 10));
        QCOMPARE(c.pixel(0, 0), pic.pixel(35, 25));
        QCOMPARE(c.pixel(9, 9), pic.pixel(0, 29));   // outside: the bottom-left pixel
        // A frame without area gives a null picture, which callers can test for.
        QVERIFY(photo::crop(pic, QRect(5, 5, 0, 0)).isNull());

        // Sides of different length show whether width and height change places, and each of the
        // twelve pixels has its own colour.
        const QImage four = known(4, 3);
        // Positive angles turn counter-clockwise.
        const QImage ccw = photo::rotate(four, 90);
        QCOMPARE(ccw.size(), QSize(3, 4));
        for (int x = 0; x < 3; ++x)   // the first row is the old last column, top to bottom
            QCOMPARE(ccw.pixel(x, 0), four.pixel(3, x));
        const QImage cw = photo::rotate(four, -90);
        // Clockwise, the old bottom-left corner comes to the top left.
        QCOMPARE(cw.pixel(0, 0), four.pixel(0, 2));
        const QImage half = photo::rotate(four, 180);
        QCOMPARE(half.pixel(0, 0), four.pixel(3, 2));
        // A full turn changes no pixel, but the result is still RGB32. QImage's comparison takes
        // the format into account, so the expected picture is converted as well.
        QCOMPARE(photo::rotate(four, 360), four.convertToFormat(QImage::Format_RGB32));
    }

    void handOverSizeAndLineDoubling()
    {
        // 640 x 480 x 3 bytes plus 54 bytes of headers make 921654: the hand-over bitmap has 24
        // bits a pixel.
        QCOMPARE(photo::bitmapFileSize(photo::toBitmap(known(640, 480))), 921654);
        // A turned picture has 32 bits a pixel: 640 x 480 x 4 + 54 = 1228854. The same photo is a
        // third larger after a turn, which decides whether it passes the size limit.
        QCOMPARE(photo::bitmapFileSize(photo::rotate(known(640, 480), 180)), 1228854);
        // A cropped picture has 32 bits as well: 360 x 480 x 4 + 54 = 691254.
        QCOMPARE(photo::bitmapFileSize(photo::crop(known(640, 480), QRect(0, 0, 360, 480))), 691254);
        // A 720 x 288 frame holds every other line of a 720 x 576 picture and would look squashed
        // without doubling.
        QVERIFY(photo::needsLineDoubling(QSize(720, 288)));
        QVERIFY(!photo::needsLineDoubling(QSize(720, 576)));
        const QImage d = photo::lineDoubled(known(5, 2));
        QCOMPARE(d.size(), QSize(5, 4));
        // Each source line is written twice: rows 2 and 3 of the result both come from row 1.
        QCOMPARE(d.pixel(3, 2), d.pixel(3, 3));
        QCOMPARE(d.pixel(3, 3), known(5, 2).pixel(3, 1));
    }

    // The editor crops what the frame shows, at the scale the picture is shown at.
    void editorCrop_data()
    {
        QTest::addColumn<bool>("autoFrame");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("pixels");
        // 200 x 160 in an area of 100 x 80 is shown at scale 2. The drag from (10, 10) to (40, 60)
        // becomes a start at (20, 20) and a size of 60 x 100.
        QTest::newRow("shown at 50%") << false << QSize(100, 80) << QPoint(40, 60) << QRect(20, 20, 60, 100);
        // The picture fits, so the scale is 1 and the shown coordinates are the pixels.
        QTest::newRow("shown whole") << false << QSize(400, 400) << QPoint(40, 60) << QRect(10, 10, 30, 50);
        // The drag is 30 wide and just 10 high. The 3:4 rule makes it 30 x 40, which at scale 2 is
        // 60 x 80.
        QTest::newRow("3:4 frame at 50%") << true << QSize(100, 80) << QPoint(40, 20) << QRect(20, 20, 60, 80);
    }
    void editorCrop()
    {
        QFETCH(bool, autoFrame);
        QFETCH(QSize, area);
        QFETCH(QPoint, to);
        QFETCH(QRect, pixels);
        // Written before the editor is made, for every row, so the row without the 3:4 frame does
        // not depend on a default.
        GIniFile->writeBool(QStringLiteral("FEditTwain"), QStringLiteral("AutoFrame"), autoFrame);
        TFPictEditor ed;
        // The area comes first, so the picture is already shown at the expected scale when the
        // drag begins.
        ed.setAvailableArea(area);
        const QImage pic = known(200, 160);
        ed.setPicture(pic);
        drag(ed, QPoint(10, 10), to);
        ed.SBCaptSaveClick();
        QCOMPARE(ed.picture().size(), pixels.size());
        // Two opposite corners fix the place of the crop: a shift or a wrong scale would bring
        // pixels of another colour there.
        QCOMPARE(ed.picture().pixel(0, 0), pic.pixel(pixels.left(), pixels.top()));
        QCOMPARE(ed.picture().pixel(pixels.width() - 1, pixels.height() - 1), pic.pixel(pixels.right(), pixels.bottom()));
        // one level of undo
        ed.SBBackClick();
        QCOMPARE(ed.picture().size(), pic.size());
    }

    void editorApplyAndOpen()
    {
        core::MessageScript script;
        TFPictEditor ed;
        // Nothing loaded yet: the editor says so and Res stays 0, so the caller takes over no
        // picture.
        ed.SBOKClick();
        QVERIFY(script.contains(QStringLiteral("Нет изображения!")));
        QCOMPARE(ed.Res, 0);
        ed.setPicture(known(640, 480));
        // After the turn the photo would be 1228854 bytes as a bitmap. The limit is checked on
        // applying, not while editing, so the user can still crop it.
        ed.rotateBy(180);   // 32 bits a pixel: over the limit
        ed.SBOKClick();
        QVERIFY(script.contains(QStringLiteral("Слишком большой размер фотографии!")));
        QCOMPARE(ed.Res, 0);
        // a damaged file: a message, the picture stays
        const QString bad = m_dir.filePath(QStringLiteral("bad.jpg"));
        // The first bytes are those of a real JPEG, so a look at the file's start is not enough;
        // decoding has to fail and be noticed.
        QVERIFY(common::testing::writeFixture(bad, "\xFF\xD8\xFF not really a picture"));
        script.clear();
        ed.openFile(bad);
        QVERIFY(script.contains(QStringLiteral("Не удалось открыть файл")));
        QCOMPARE(ed.picture().size(), QSize(640, 480));
        // 320 x 240 x 4 + 54 = 307254 bytes, within the limit even at 32 bits a pixel.
        ed.setPicture(known(320, 240));
        ed.SBOKClick();
        QCOMPARE(ed.Res, 1);
    }

    // A photo exported onto a full disk is refused with its reason, and the earlier file stays
    // as it was: the image editor's JPEG and the camera window's bitmap alike. The new photos
    // are larger than the earlier files, so that they cannot fit into the room the earlier ones
    // would free: a writer that cut the file before writing would leave it cut.
    void exportOnFullDiskKeepsEarlierFile()
    {
        common::testing::SmallDisk disk(512);
        KORV_REQUIRE_SMALL_DISK(disk);
        core::MessageScript script;
        TFPictEditor ed;
        ed.setPicture(known(120, 160));
        // The fake source lets the camera window exist without a camera; the picture is set
        // directly, as no frame is needed here.
        TFEditDShow cam(nullptr, std::make_unique<FakeFrameSource>());
        cam.setPicture(known(120, 160));
        const QString jpg = disk.filePath(QStringLiteral("Фото.jpg"));
        const QString bmp = disk.filePath(QStringLiteral("Снимок.bmp"));
        QVERIFY(ed.saveFile(jpg));
        QVERIFY(cam.saveBitmap(bmp));
        // Both first saves have to be silent, otherwise the messages counted later would not
        // belong to the full disk. On failure the texts are printed.
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
        // A file that cannot be read gives empty bytes, so the contents are checked not to be
        // empty before they serve as the reference.
        auto bytesOf = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray jpgBefore = bytesOf(jpg), bmpBefore = bytesOf(bmp);
        QVERIFY(!jpgBefore.isEmpty() && !bmpBefore.isEmpty());
        QVERIFY(disk.fill() > 0);

        // 320 x 480 has eight times the pixels of 120 x 160.
        ed.setPicture(known(320, 480));
        cam.setPicture(known(320, 480));
        // Both saves run before anything is checked, so a failure of the first does not hide what
        // the second does to its file.
        const bool jpgSaved = ed.saveFile(jpg);
        const bool bmpSaved = cam.saveBitmap(bmp);
        // The contents are compared before the return values: a damaged earlier file is the worse
        // fault and should be the one reported.
        QCOMPARE(bytesOf(jpg), jpgBefore);
        QCOMPARE(bytesOf(bmp), bmpBefore);
        QVERIFY(!jpgSaved);
        QVERIFY(!bmpSaved);
        QCOMPARE(script.texts().filter(QStringLiteral("Недостаточно места на диске")).size(), 2);
        QVERIFY(script.contains(QStringLiteral("Не удалось сохранить файл ") + jpg));
        QVERIFY(script.contains(QStringLiteral("Не удалось сохранить файл ") + bmp));
        // Hidden files are listed too, so a temporary file left behind by a failed save would show
        // up next to the filler and the two photos.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("filler"), QStringLiteral("Снимок.bmp"), QStringLiteral("Фото.jpg")}));
    }

    // A camera-sized photo in the stand-alone editor: fitted into its 668 x 497 window less its
    // tools (658 x 327), so 1200 / 327; every command shows on the tool bar, none behind "››".
    void editorFitsItsWindow()
    {
        TFPictEditor ed;
        ed.setPicture(known(1600, 1200));
        ed.show();
        // The sizes of the tool bar and the picture area are settled once the window is really on
        // the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&ed));
        QCOMPARE(ed.size(), QSize(668, 497));
        // 1200 / 327 is about 3.67 and 1600 / 658 about 2.43; the larger one counts, so the height
        // decides.
        QVERIFY2(qAbs(ed.KPress - 1200.0 / 327) < 0.01, qPrintable(QString::number(ed.KPress)));
        auto *bar = ed.findChild<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(bar);
        for (QAction *a : bar->actions()) {
            // A button that does not fit is hidden by the tool bar and moved behind its extension
            // arrow. Being visible and lying inside the bar's rectangle rules that out.
            QWidget *b = bar->widgetForAction(a);
            QVERIFY2(b && b->isVisible() && bar->rect().contains(b->geometry()), qPrintable(a->text()));
        }
    }

    void chooserButtonsByService_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("shown");
        QTest::newRow("TWAIN") << "TWAIN" << "BBTwain";
        QTest::newRow("WIA") << "WIA" << "BBWia";
        QTest::newRow("DShow") << "DShow" << "BBds";
        // The service name is compared with its case: "wia" is not "WIA" and counts as unknown,
        // which shows no button.
        QTest::newRow("lower case shows none") << "wia" << "";
        QTest::newRow("none") << "" << "";
    }
    void chooserButtonsByService()
    {
        QFETCH(QString, service);
        QFETCH(QString, shown);
        // The chooser reads the service when it is made, so the setting has to be there first.
        GIniFile->writeString(QStringLiteral("Params"), QStringLiteral("Service"), service);
        TFLPhoto dlg;
        // isHidden() is asked because the dialog itself is not shown: isVisible() would be false
        // for every button. An empty expected name matches none of them.
        for (QPushButton *b : {dlg.BBTwain, dlg.BBWia, dlg.BBds})
            QCOMPARE(!b->isHidden(), b->objectName() == shown);
    }

    void chooserResults()
    {
        core::MessageScript script;
        {
            TFLPhoto dlg;
            dlg.BBOKClick();   // nothing chosen: the photo is to be removed
            // Res tells the caller what to do: 2 removes the photo, 1 takes the new one, 0 leaves
            // everything as it was. Acceptance of the dialog alone does not tell removal from a
            // new photo.
            QCOMPARE(dlg.Res, 2);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        const QString good = m_dir.filePath(QStringLiteral("good.jpg"));
        {
            const common::MarkedWrite fixture;   // the test's own picture
            QVERIFY(known(120, 160).save(good, "JPEG", 90));
        }
        // The name promises a JPEG but the content is text, so the file gets past a choice by
        // extension and fails on loading.
        const QString text = m_dir.filePath(QStringLiteral("notes.jpg"));
        QVERIFY(common::testing::writeFixture(text, QByteArray("это не фотография")));
        {
            TFLPhoto dlg;
            // The handler is called directly, as if the file had been chosen in the list.
            dlg.FileListBox1Change(good);
            QCOMPARE(dlg.G.size(), QSize(120, 160));
            dlg.FileListBox1Change(text);   // a message; the preview keeps the picture
            QVERIFY(script.contains(QStringLiteral("notes.jpg")));
            QCOMPARE(dlg.G.size(), QSize(120, 160));
            dlg.rotateBy(90);
            QCOMPARE(dlg.G.size(), QSize(160, 120));
            dlg.BBOKClick();
            QCOMPARE(dlg.Res, 1);
            QCOMPARE(dlg.photo().size(), QSize(160, 120));
        }
        {
            // a capture taken, then the frame's close button: nothing changes
            TFLPhoto dlg;
            // Prepared before BBEditPictClick, which does not return until the editor has been
            // closed.
            whenShown<TFPictEditor>([](TFPictEditor &ed) {
                ed.setPicture(known(60, 80));
                ed.SBOKClick();
            });
            dlg.BBEditPictClick();
            // Res is already 1 while the chooser is still open, so closing the window has to set
            // it back.
            QCOMPARE(dlg.Res, 1);
            dlg.show();
            dlg.close();
            QCOMPARE(dlg.Res, 0);
        }
        {
            // too large: a message, the editor; leaving it without a result keeps the chooser open
            TFLPhoto dlg;
            // Put in directly at 32 bits a pixel, 1228854 bytes, the same oversized photo the
            // editor refuses.
            dlg.G = photo::rotate(known(640, 480), 180);
            script.clear();
            whenShown<TFPictEditor>([](TFPictEditor &ed) { ed.reject(); });
            dlg.BBOKClick();
            QVERIFY(script.contains(QStringLiteral("Урежьте изображение")));
            // The chooser is not accepted: the user can click OK again, as the second round below
            // does, and is sent to the editor again.
            QCOMPARE(dlg.Res, 0);
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            whenShown<TFPictEditor>([](TFPictEditor &ed) {
                // In an area of 640 x 480 the picture is shown at full size once PressImage has
                // fitted it, so the frame's coordinates are pixels. The crop is 360 x 479 by its
                // corners, small enough to be applied.
                ed.setAvailableArea(QSize(640, 480));
                ed.PressImage();
                ed.drawFrame(QPoint(0, 0), QPoint(360, 479));
                ed.SBCaptSaveClick();
                ed.SBOKClick();
            });
            dlg.BBOKClick();
            QCOMPARE(dlg.Res, 1);
            QCOMPARE(dlg.photo().size(), QSize(360, 479));
        }
    }

    // A scan through SANE's test backend reaches the chooser and leaves it as the photo.
    void scanThroughSane()
    {
        core::MessageScript script;
        GIniFile->writeString(QStringLiteral("Params"), QStringLiteral("Service"), QStringLiteral("TWAIN"));
        TFLPhoto dlg;
        QVERIFY(!dlg.BBTwain->isHidden());
        whenShown<TFEditTwain>([](TFEditTwain &w) {
            // Without a device nothing is scanned, and without a result the window is closed by
            // reject(). The test then fails on its checks instead of waiting forever in a modal
            // window.
            if (w.CBDevice->count() > 0)
                w.SBScanClick();
            w.SBOKClick();
            if (w.Res != 1)
                w.reject();
        });
        dlg.BBTwainClick();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
        QCOMPARE(dlg.Res, 1);
        // A rough lower bound, as the exact size is up to the test backend's own settings.
        QVERIFY(dlg.photo().width() > 100 && dlg.photo().height() > 100);
        dlg.BBOKClick();
        QCOMPARE(dlg.Res, 1);
        // what the card stores
        const QByteArray jpeg = photo::jpegBytes(dlg.photo(), 85);
        QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
        QCOMPARE(QImage::fromData(jpeg).size(), dlg.photo().size());
    }

    void scannerSettingsAndErrors()
    {
        core::MessageScript script;
        // Photo = 2 makes this window work with scanners; the next test sets 1 for a still camera.
        // Both go through ConnectToCamera.
        GIniFile->writeInteger(QStringLiteral("Params"), QStringLiteral("Photo"), 2);
        GIniFile->writeInteger(QStringLiteral("Params"), QStringLiteral("Intent"), 2);
        GIniFile->writeInteger(QStringLiteral("Params"), QStringLiteral("ResolutionX"), 100);
        TFEditPict w;
        w.ConnectToCamera();
        QVERIFY(w.SBScan->isEnabled());
        QVERIFY(w.NNastr->isVisible());
        w.SBFotoClick();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
        QVERIFY(!photo::isEmpty(w.picture()));
        // a scanner that is not there (unplugged since the list was read)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sane::scan(QStringLiteral("test:99"), {}));
    }

    // A still camera: "Подключиться к устройству" after "Отключиться от устройства" lists the
    // cameras again, not the scanners, and the frame comes from the camera chosen there.
    void stillCameraConnectsAgain()
    {
        core::MessageScript script;
        GIniFile->writeInteger(QStringLiteral("Params"), QStringLiteral("Photo"), 1);
        // The window takes ownership of the source, while the plain pointer is kept to steer it.
        // It may be used as long as w exists.
        auto *fake = new FakeFrameSource({QStringLiteral("Камера 1"), QStringLiteral("Камера 2")});
        TFEditPict w(nullptr, std::unique_ptr<FrameSource>(fake));
        w.ConnectToCamera();
        QVERIFY(w.SBScan->isEnabled());
        w.DisconnectFromCamera();
        QVERIFY(!w.SBScan->isEnabled());
        // Connecting again goes through the menu action, not ConnectToCamera, since that is the
        // path on which cameras and scanners could be mixed up.
        w.NConnect->trigger();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
        QVERIFY(w.SBScan->isEnabled());
        QCOMPARE(w.CBDevice->count(), 2);
        QCOMPARE(w.CBDevice->itemText(1), QStringLiteral("Камера 2"));
        // The second camera is chosen, so a window that went back to the first one would be
        // noticed by startedDevice.
        w.CBDevice->setCurrentIndex(1);
        // Taking the picture waits for a frame, so the frame is queued beforehand and arrives when
        // the event loop runs. With fake as the context the call is dropped if the source is gone.
        QTimer::singleShot(0, fake, [fake] { fake->feed(known(200, 150)); });
        w.SBScan->trigger();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
        QCOMPARE(fake->startedDevice, 1);
        QCOMPARE(w.picture().size(), QSize(200, 150));
    }

    void videoCameraOnFakeSource()
    {
        core::MessageScript script;
        auto *fake = new FakeFrameSource;
        TFEditVideo w(nullptr, std::unique_ptr<FrameSource>(fake));
        // The camera is running as soon as the window has been built, without being shown.
        QVERIFY(fake->isActive());
        QVERIFY(w.SBFoto->isEnabled());
        fake->feed(known(320, 240));
        w.SBFotoClick();
        QCOMPARE(w.picture().size(), QSize(320, 240));
        // setChecked does not send clicked(), so the handler is called by hand after the button's
        // state has been set.
        w.SBPause->setChecked(true);
        w.SBPauseClick();
        // Another size than the first frame, so that a paused source that still took it over would
        // be seen.
        fake->feed(known(100, 100));
        QCOMPARE(fake->currentFrame().size(), QSize(320, 240));   // paused
        // The device goes away while in use: taking pictures is switched off, but what has been
        // taken can still be applied.
        fake->vanish();
        QVERIFY(script.contains(QStringLiteral("устройство отключено")));
        QVERIFY(!w.SBFoto->isEnabled());
        QCOMPARE(w.picture().size(), QSize(320, 240));   // the taken frame stays

        script.clear();
        // No cameras at all: the message comes while the window is being built.
        TFEditVideo empty(nullptr, std::make_unique<FakeFrameSource>(QStringList{}));
        QVERIFY(script.contains(QStringLiteral("WIA-камера не подключена!")));
    }

    void directShowOnFakeSource()
    {
        core::MessageScript script;
        // The device and the format remembered from last time, as positions in their lists.
        GIniFile->writeInteger(QStringLiteral("DSPack"), QStringLiteral("Item"), 1);
        GIniFile->writeInteger(QStringLiteral("DSPack"), QStringLiteral("Filter"), 0);
        auto *fake = new FakeFrameSource({QStringLiteral("Первая"), QStringLiteral("Вторая")});
        TFEditDShow w(nullptr, std::unique_ptr<FrameSource>(fake));
        // Showing the window starts the remembered device; the checks follow directly.
        w.show();
        QCOMPARE(fake->startedDevice, 1);
        QCOMPARE(fake->startedFormat, 0);
        QVERIFY(w.BtnFile->isEnabled());
        // 288 lines are doubled to 576. The second frame already has 576 and must come through
        // unchanged.
        fake->feed(known(720, 288));
        w.BtnFileClick();
        QCOMPARE(w.picture().size(), QSize(720, 576));
        fake->feed(known(720, 576));
        w.BtnFileClick();
        QCOMPARE(w.picture().size(), QSize(720, 576));
        const QString bmp = m_dir.filePath(QStringLiteral("snap.bmp"));
        QVERIFY(w.saveBitmap(bmp));
        // Read back from the disk, so the file and not the window's picture is measured.
        QCOMPARE(QImage(bmp).size(), QSize(720, 576));

        // a remembered device past the end of the list: none selected
        GIniFile->writeInteger(QStringLiteral("DSPack"), QStringLiteral("Item"), 5);
        auto *other = new FakeFrameSource;
        TFEditDShow w2(nullptr, std::unique_ptr<FrameSource>(other));
        w2.show();
        // With no device selected nothing is started; the window does not fall back to the first
        // one.
        QCOMPARE(w2.SelectedDevice, -1);
        QVERIFY(!other->isActive());
    }

    // The chooser's camera button reaches a fake camera and brings its frame back.
    void chooserFromCamera()
    {
        core::MessageScript script;
        GIniFile->writeString(QStringLiteral("Params"), QStringLiteral("Service"), QStringLiteral("DShow"));
        FakeFrameSource *fake = nullptr;
        // The chooser gets a factory instead of a source and calls it when it opens the camera
        // window. The factory leaves a pointer to the new source in fake, which is null until
        // then.
        TFLPhoto dlg(nullptr, [&fake] {
            auto f = std::make_unique<FakeFrameSource>();
            fake = f.get();
            return std::unique_ptr<FrameSource>(std::move(f));
        });
        // fake is captured by reference, because it has no value yet at this point; when the
        // window shows, the source has been made.
        whenShown<TFEditDShow>([&fake](TFEditDShow &w) {
            w.cbxOnSelect(1);   // a format chosen starts the device
            fake->feed(known(480, 640));
            w.BtnFileClick();
            w.SBOKClick();
        });
        dlg.BBdsClick();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
        QCOMPARE(fake->startedFormat, 1);
        // The camera window's picture has become the chooser's preview; BBOKClick then accepts it
        // as the photo.
        QCOMPARE(dlg.G.size(), QSize(480, 640));
        dlg.BBOKClick();
        QCOMPARE(dlg.Res, 1);
    }
};

// Takes the place of QTEST_MAIN for this class.
KORV_SMALL_DISK_MAIN(TestPhoto)
#include "tst_photo.moc"
