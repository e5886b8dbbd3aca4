/*
 * Checks the settings functions of core::factors against an INI file in a temporary folder, then
 * its helpers for paths, update modes and end times. The file tests pair writeFileSettings with
 * readFileSettings, and some go past one of them with IniFile's own calls, so the stored sections,
 * keys and spellings are pinned along with the round trip. Qt Test runs init before each test
 * function and each data row; it deletes the file, so nothing stored by one test reaches the next.
 */
#include "common/IniFile.h"
#include "core/Factors.h"
#include "core/IniKeys.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace core;

class TstFactors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void defaultsOfAnEmptyFile();
    void writtenAndReread();
    void keyNamesAsStored();
    void emptyFolderAndInterfaceKeepStored();
    void badValuesReadAsDefaults();
    void trailingSeparator_data();
    void trailingSeparator();
    void updateMode();
    void endTime_data();
    void endTime();

private:
    // Lives as long as the test object, so the tests share one folder and init has just the file
    // to reset.
    QTemporaryDir m_dir;
    QString m_path;
};

void TstFactors::init()
{
    // A failure here makes Qt Test skip the test function that would follow.
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(u"Korvantis.INI"_qs);
    // The result is ignored: before the first write there is no file to remove.
    QFile::remove(m_path);
}

void TstFactors::defaultsOfAnEmptyFile()
{
    common::IniFile ini(m_path);
    const factors::FileSettings s = factors::readFileSettings(ini);
    QCOMPARE(s.photoMode, 0);
    QCOMPARE(s.service, QString());
    QCOMPARE(s.manualEntry, false);
    QCOMPARE(s.reportsPath, QString());
    QCOMPARE(s.sortByTabN, false);
    QCOMPARE(s.tabType, 1);
}

void TstFactors::writtenAndReread()
{
    // These values all differ from the defaults, so a field lost in writing or reading shows up.
    factors::FileSettings s;
    s.photoMode = 3;
    s.service = u"DShow"_qs;
    s.manualEntry = true;
    s.reportsPath = u"/srv/отчеты"_qs;
    s.sortByTabN = true;
    s.tabType = 4;
    {
        // The writer is destroyed before the file is opened again, so the values below can't come
        // from its memory.
        common::IniFile ini(m_path);
        QVERIFY(factors::writeFileSettings(ini, s));
    }
    common::IniFile again(m_path);
    const factors::FileSettings r = factors::readFileSettings(again);
    QCOMPARE(r.photoMode, 3);
    QCOMPARE(r.service, u"DShow"_qs);
    QCOMPARE(r.manualEntry, true);
    QCOMPARE(r.reportsPath, u"/srv/отчеты"_qs);   // stored without the separator
    QCOMPARE(r.sortByTabN, true);
    QCOMPARE(r.tabType, 4);

    // No timesheet type chosen is stored as type 1.
    s.tabType = -1;
    // Must replace the stored sort word; a writer that skipped false would leave the old true in
    // place.
    s.sortByTabN = false;
    QVERIFY(factors::writeFileSettings(again, s));
    // Read through a fresh IniFile while `again` is still alive, so the write has to be on disk
    // already.
    QCOMPARE(factors::readFileSettings(common::IniFile(m_path)).tabType, 1);
    QCOMPARE(factors::readFileSettings(common::IniFile(m_path)).sortByTabN, false);
}

void TstFactors::keyNamesAsStored()
{
    factors::FileSettings s;
    s.photoMode = 2;
    s.service = u"WIA"_qs;
    s.manualEntry = true;
    s.reportsPath = u"D:\\Reports"_qs;
    s.sortByTabN = true;
    s.tabType = 2;
    {
        common::IniFile ini(m_path);
        QVERIFY(factors::writeFileSettings(ini, s));
    }
    // Another reader of the file finds the values under the sections and keys it knows,
    // whatever the letter case.
    common::IniFile ini(m_path);
    QCOMPARE(ini.readInteger(u"Params"_qs, u"Photo"_qs), 2);
    QCOMPARE(ini.readString(u"params"_qs, u"service"_qs), u"WIA"_qs);
    QCOMPARE(ini.readString(u"Params"_qs, u"Ручной ввод"_qs), u"1"_qs);
    QCOMPARE(ini.readString(u"Отчеты"_qs, u"Путь к отчетам"_qs), u"D:\\Reports"_qs);
    // This flag is stored as a word, unlike manual entry, which is stored as 1.
    QCOMPARE(ini.readString(u"Отчеты"_qs, u"Сортировка"_qs), u"TABN"_qs);
    QCOMPARE(ini.readString(u"Отчеты"_qs, u"Тип табеля"_qs), u"2"_qs);
    // The local variable doesn't hide the namespace: before :: just namespaces, types and
    // templates are looked up.
    QCOMPARE(ini::ReportsTabType.section(), u"Отчеты"_qs);
}

void TstFactors::emptyFolderAndInterfaceKeepStored()
{
    common::IniFile ini(m_path);
    QVERIFY(ini.writeString(u"Отчеты"_qs, u"Путь к отчетам"_qs, u"/old"_qs));
    QVERIFY(ini.writeString(u"Params"_qs, u"Service"_qs, u"TWAIN"_qs));
    factors::FileSettings s;   // empty folder, no interface
    QVERIFY(factors::writeFileSettings(ini, s));
    QCOMPARE(ini.readString(u"Отчеты"_qs, u"Путь к отчетам"_qs), u"/old"_qs);
    QCOMPARE(ini.readString(u"Params"_qs, u"Service"_qs), u"TWAIN"_qs);
    // The fallback -5 differs from 0, so getting 0 proves that the key was written.
    QCOMPARE(ini.readInteger(u"Params"_qs, u"Photo"_qs, -5), 0);
}

void TstFactors::badValuesReadAsDefaults()
{
    // Raw strings bypass writeFileSettings to store what the reader must refuse: a number it
    // doesn't accept, an unknown interface, and words in place of a flag and a number.
    common::IniFile ini(m_path);
    QVERIFY(ini.writeString(u"Params"_qs, u"Photo"_qs, u"7"_qs));
    QVERIFY(ini.writeString(u"Params"_qs, u"Service"_qs, u"Scanner9"_qs));
    QVERIFY(ini.writeString(u"Params"_qs, u"Ручной ввод"_qs, u"да"_qs));
    QVERIFY(ini.writeString(u"Отчеты"_qs, u"Тип табеля"_qs, u"второй"_qs));
    const factors::FileSettings s = factors::readFileSettings(ini);
    QCOMPARE(s.photoMode, 0);
    QCOMPARE(s.service, QString());
    QCOMPARE(s.manualEntry, false);
    QCOMPARE(s.tabType, 1);
}

void TstFactors::trailingSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("added") << "/srv/rep" << "/srv/rep/";
    QTest::newRow("kept slash") << "/srv/rep/" << "/srv/rep/";
    QTest::newRow("kept backslash") << "D:\\rep\\" << "D:\\rep\\";
    // Stays empty, since a lone slash would name the root folder.
    QTest::newRow("empty") << "" << "";
}

void TstFactors::trailingSeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(factors::withTrailingSeparator(path), expected);
}

void TstFactors::updateMode()
{
    using factors::UpdateMode;
    QCOMPARE(factors::updateModeOf(u"2"_qs), UpdateMode::Folder);
    QCOMPARE(factors::updateModeOf(u"1"_qs), UpdateMode::Http);
    QCOMPARE(factors::updateModeOf(QString()), UpdateMode::None);
    QCOMPARE(factors::updateModeOf(u"9"_qs), UpdateMode::None);
    QCOMPARE(factors::doUpdateText(UpdateMode::Folder), u"2"_qs);
    // The two locations differ in each call, so the result tells which was picked: the third
    // argument for Folder, the second for Http, neither for None.
    QCOMPARE(factors::newVersionPass(UpdateMode::Folder, u"h"_qs, u"//srv/upd"_qs), u"//srv/upd"_qs);
    QCOMPARE(factors::newVersionPass(UpdateMode::Http, u"host/upd"_qs, u"f"_qs), u"host/upd"_qs);
    QCOMPARE(factors::newVersionPass(UpdateMode::None, u"h"_qs, u"f"_qs), QString());
}

void TstFactors::endTime_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("expected");
    // Times are fractions of a day: 22/24 + 8/24 = 1.25, and dropping the whole day leaves 0.25,
    // which is 06:00.
    QTest::newRow("night 22:00 for 8:00") << 22.0 / 24 << 8.0 / 24 << "06:00";
    QTest::newRow("zero and zero") << 0.0 << 0.0 << "__:__";
    QTest::newRow("dates are ignored") << 36526 + 18.5 / 24 << 2.0 + 3.25 / 24 << "21:45";
    // The sum is a whole day and its fraction zero, yet this is a real time and not the blank mask
    // of the row with two zeros.
    QTest::newRow("exactly midnight") << 20.0 / 24 << 4.0 / 24 << "00:00";
}

void TstFactors::endTime()
{
    QFETCH(double, start);
    QFETCH(double, length);
    QFETCH(QString, expected);
    QCOMPARE(factors::endTimeText(start, length), expected);
}

QTEST_GUILESS_MAIN(TstFactors)
#include "tst_factors.moc"
