// The employee card's photo: from the chooser to PERSONNEL_PHOTOS.
#include "common/tests/FixtureFile.h"
#include "common/IniFile.h"
#include "core/Globals.h"
#include "personnel/PhotoEdit.h"
#include "personnel/TFEditTwain.h"
#include "personnel/TFLPhoto.h"
#include "personnel/TFUserCard.h"
#include "PersonnelFixture.h"

#include <QTableView>
#include <QPushButton>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using personneltest::answerNext;
using personneltest::Db;

// Takes a photo from a scan through the chooser and the employee card into the database, then
// offers the chooser a damaged file. The bytes stored by the first half are the yardstick for the
// second. The handler for each dialog is registered before the click that opens it, and the
// scanner window's handler from inside the chooser's.
class TstPhotoCard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QByteArray stored(Db &o)
    {
        return o.scalar(u"select PHOTO from PERSONNEL_PHOTOS where USER_ID = 1"_qs).toByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(m_dir.filePath(u"sane"_qs));
        // The dll.conf file lists the backends SANE loads; with "test" alone, scanners attached to
        // the machine play no part.
        QVERIFY(common::testing::writeFixture(m_dir.filePath(u"sane/dll.conf"_qs), "test\n"));
        // SANE reads this variable when it starts up, so it has to be set before the first scan.
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_dir.filePath(u"sane"_qs)));
    }

    // A scan through SANE's test backend reaches the editor and is stored as a JPEG; a damaged
    // file chosen afterwards is reported and the stored photo stays.
    void scanToStoredPhoto()
    {
        Db o;
        o.addDepartment(10, u"Цех"_qs);
        o.addJob(20, u"Токарь"_qs);
        o.addEmployee(1, u"Сидоров"_qs, 10, 20);
        GIniFile->writeString(u"Params"_qs, u"Service"_qs, u"TWAIN"_qs);
        core::MessageScript script;

        TFUserCard c;
        QVERIFY(c.loadEmployee(1));
        QVERIFY(c.BBPhoto->isEnabled());
        QSize scanned;
        answerNext<TFLPhoto>([&scanned](TFLPhoto *dlg) {
            answerNext<TFEditTwain>([](TFEditTwain *w) {
                w->SBScanClick();
                w->SBOKClick();
                // If OK did not take the scan, the window is closed here, so the checks below fail
                // instead of the test waiting on it.
                if (w->Res != 1)
                    w->reject();
            });
            dlg->BBTwainClick();
            scanned = dlg->G.size();
            dlg->BBOKClick();
        });
        c.BBPhoto->click();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
        QVERIFY(scanned.isValid() && !scanned.isEmpty());
        QVERIFY(c.BBSaveClick());
        const QByteArray jpeg = stored(o);
        QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
        QCOMPARE(QImage::fromData(jpeg).size(), scanned);

        // a file that is not a picture: a message, nothing changes
        const QString bad = m_dir.filePath(u"broken.jpg"_qs);
        // The bytes open with a JPEG signature but hold no image, so a look at the signature alone
        // would accept them.
        QVERIFY(common::testing::writeFixture(bad, "\xFF\xD8\xFF\xE0 cut off"));
        script.clear();
        answerNext<TFLPhoto>([bad](TFLPhoto *dlg) {
            dlg->FileListBox1Change(bad);
            dlg->close();   // the frame's close button
        });
        c.BBPhoto->click();
        QVERIFY(script.contains(u"broken.jpg"_qs));
        script.clear();
        QVERIFY(c.BBSaveClick());
        QCOMPARE(stored(o), jpeg);
    }
};

QTEST_MAIN(TstPhotoCard)
#include "tst_photo_card.moc"
