// The terminal event archive over passes as the terminal writes them: the filters, the
// operator's departments, the workbook and the page read back.
#include "core/Globals.h"
#include "common/tests/FixtureFile.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/tests/OfficeFixture.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "reports/ArchiveEvents.h"
#include "reports/TFRepATerm.h"
#include "reports/TermArchive.h"
#include "reports/tests/ReadBack.h"
#include "core/tests/GlobalsGuard.h"
#include "common/tests/SmallDisk.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Encodes a one-colour picture in memory as JPEG. The tests look at its size and at whether it
// decodes, so the fill does not matter: 300 x 400 serves as the photo and 640 x 480 as the stop
// frame.
QByteArray jpeg(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    return out;
}

using reports::tests::python;

} // namespace

// Tests the window TFRepATerm and the archive functions behind it over five passes that init()
// writes afresh before a test. The expected lists hold event numbers (N), so changing a pass, a
// person or a department in init() changes the expectations of many tests at once.
class TstArchive : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

    // Holds the test's database, made in init() and released in cleanup(); windows are locals of
    // the test functions, so they are gone before it is.
    std::unique_ptr<core::tests::Office> o;
    // Made once for the test object and not per test: files exported by one test are still there
    // in the next.
    QTemporaryDir out;

    // A pass as the terminal records it (the columns of its insert), with its stop frame.
    void pass(int n, const QDateTime &dt, int ev, int term, int cli, int uid, const QString &fio, const QString &tabn,
              const QString &hex, const QByteArray &frame = {})
    {
        // A uid of 0 is stored as NULL. :pDt fills both DT and DTNOW, and the terminal name
        // depends on the number: 1 gives "Проходная", another number "Склад", matching the
        // KORV_TERMINAL rows of init().
        o->exec(u"insert into LOGTAB (N, DT, LOGTYPE, EV_N, OBJ_N, POBJ_T, POBJ_N, CLI_N, USER_ID, EV_TEXT, CLI_TEXT, "
                "POBJ_TEXT, NUM_KD, NUMBER_, DTNOW, OBJ_TEXT) values (:pN, :pDt, 'I', :pEv, 0, 0, :pT, :pC, :pU, :pET, "
                ":pCT, :pOT, :pK, :pTab, :pDt, 'Не определен')"_s,
                {{u"pN"_s, n}, {u"pDt"_s, dt}, {u"pEv"_s, ev}, {u"pT"_s, term}, {u"pC"_s, cli},
                 {u"pU"_s, uid ? QVariant(uid) : QVariant()}, {u"pET"_s, ev == 7 ? u"Вход"_s : u"Выход"_s},
                 {u"pCT"_s, fio}, {u"pOT"_s, term == 1 ? u"Проходная"_s : u"Склад"_s}, {u"pK"_s, hex}, {u"pTab"_s, tabn}});
        // Without a frame no ARC_IN_OUT row is written at all, as for passes 3, 4 and 5. The
        // damaged frame of pass 2 is not empty, so that pass does get a row.
        if (!frame.isEmpty())
            o->exec(u"insert into ARC_IN_OUT (NLOG, USER_ID, PHOTO) values (:pN, :pU, :pP)"_s,
                    {{u"pN"_s, n}, {u"pU"_s, uid}, {u"pP"_s, frame}});
    }

    // The event numbers in the order of the grid's rows, so one comparison checks both the filter
    // and the sorting. A closed data set gives an empty list just like an open one without rows,
    // which is why badInput() asks isOpen() itself.
    QList<int> shown(TFRepATerm &w)
    {
        QList<int> ns;
        for (int r = 0; w.QLog->isOpen() && r < w.QLog->recordCount(); ++r)
            ns << w.QLog->fieldAt(r, u"N"_s).toInt();
        return ns;
    }

    // The passes of 03.06.2026 (the default times 00:00 to 23:59).
    void selectDay(TFRepATerm &w)
    {
        // The end time 23:59 cuts off pass 4 at 23:59:30, so row 0 is pass 1 (the entry at 08:00)
        // and row 1 is pass 2 (the exit at 17:00). The picture and export tests count on these two
        // rows.
        w.DEStart->setDate(QDate(2026, 6, 3));
        w.DEEnd->setDate(QDate(2026, 6, 3));
        w.BBFiltrClick();
    }

private Q_SLOTS:
    // The guard comes first, so that it is in place before GReportsPath and the other globals are
    // changed. The tables and people must stand before a test creates its window.
    void init()
    {
        m_globals.emplace();
        o = std::make_unique<core::tests::Office>();
        // Has to exist before the first pass() with a frame, which inserts into it.
        // picturesWithoutStopFrameTable() drops it again to test a database that lacks it.
        o->exec(u"create table ARC_IN_OUT (NLOG INTEGER, USER_ID INTEGER, PHOTO BLOB SUB_TYPE 0 SEGMENT SIZE 80)"_s);
        o->addDepartment(10, u"Цех"_s);
        o->addDepartment(20, u"Склад"_s);
        o->exec(u"insert into KORV_TERMINAL (CODE, NAIM) values (1, 'Проходная')"_s);
        o->exec(u"insert into KORV_TERMINAL (CODE, NAIM) values (2, 'Склад')"_s);
        // The data is chosen for its edge cases: a surname with markup characters, one with a
        // percent sign, and the personnel numbers "12" and "0012", which differ in their leading
        // zeros alone. Persons 1 and 3 belong to department 10, person 2 to department 20.
        for (const auto &[uid, dep, fam, tabn] : {std::tuple{1, 10, "<b>&Иванов", "007"}, std::tuple{2, 20, "Петров", "12"},
                                                 std::tuple{3, 10, "Ив%нова", "0012"}})
            o->exec(u"insert into PERSONNEL (USER_ID, F_NAME, DEPARTMENT_ID, TABN) values (:u, :f, :d, :t)"_s,
                    {{u"u"_s, uid}, {u"f"_s, QString::fromUtf8(fam)}, {u"d"_s, dep}, {u"t"_s, QString::fromUtf8(tabn)}});
        // Person 1 alone has a photo, so passes 1 and 2 show one and the others do not.
        o->exec(u"insert into PERSONNEL_PHOTOS (USER_ID, PHOTO) values (1, :p)"_s, {{u"p"_s, jpeg(300, 400)}});
        const QDate d(2026, 6, 3);
        // The numbers do not follow the time: by time the passes run 5, 3, 1, 2, 4. A list in time
        // order therefore differs from one in order of N.
        pass(1, QDateTime(d, QTime(8, 0)), 7, 1, 501, 1, u"<b>&Иванов И.И."_s, u"007"_s, u"12E45"_s, jpeg(640, 480));
        pass(2, QDateTime(d, QTime(17, 0)), 8, 1, 501, 1, u"<b>&Иванов И.И."_s, u"007"_s, u"12E45"_s,
             QByteArray("damaged frame"));   // a stop frame that is no picture: its cell stays empty
        pass(3, QDateTime(d.addDays(-1), QTime(9, 0)), 7, 2, 502, 2, u"Петров П.П."_s, u"12"_s, u"00AB"_s);
        pass(4, QDateTime(d, QTime(23, 59, 30)), 7, 2, 503, 3, u"Ив%нова А.А."_s, u"0012"_s, u"00CD"_s);
        // 2026 less 30 years is 1996, before the 1999 limit that holds when no period is set, so
        // this pass is in none of the expected lists. It still counts among the five events read
        // straight from LOGTAB.
        pass(5, QDateTime(d.addYears(-30), QTime(9, 0)), 7, 2, 502, 2, u"Петров П.П."_s, u"12"_s, u"00AB"_s);
        GReportsPath = out.path() + u'/';
    }
    void cleanup()
    {
        m_globals.reset();
        o.reset();
        // Set after the guard is gone, so this value holds whatever the guard put back.
        // operatorSeesHisDepartmentsOnly() leaves the list empty, and with an empty list the
        // window shows no rows.
        GWorkDeps = u"ALL"_s;
    }

    // "what" picks the branch in filters() and "value" is the text for its field, left empty where
    // the branch does not read it. The expected numbers are in time order, so pass 3 of the day
    // before stands ahead of pass 1.
    void filters_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("period 03.06 00:00 - 23:59 leaves out 23:59:30 and the day before") << u"period"_s << u""_s << QList<int>{1, 2};
        // "none" matches no branch in filters(), so the window is just cleared and filtered.
        QTest::newRow("no condition: all from 1999 on") << u"none"_s << u""_s << QList<int>{3, 1, 2, 4};
        QTest::newRow("terminal") << u"term"_s << u"Склад"_s << QList<int>{3, 4};
        // Trimmed and compared without case, the text is a prefix of "<b>&Иванов". "Ив%нова" of
        // pass 4 contains the same letters but does not begin with "<b>&", so it stays out.
        QTest::newRow("surname prefix, any case, trimmed") << u"fio"_s << u"  <B>&ив "_s << QList<int>{1, 2};
        QTest::newRow("percent in a surname is literal") << u"fio"_s << u"ив%"_s << QList<int>{4};
        // Compared as text, not as a number or a part: "12" does not find "0012" of pass 4.
        QTest::newRow("personnel number exact") << u"num"_s << u"12"_s << QList<int>{3};
        QTest::newRow("personnel number with its zeros") << u"num"_s << u"0012"_s << QList<int>{4};
        QTest::newRow("hex code in lower case") << u"hex"_s << u"12e45"_s << QList<int>{1, 2};
        QTest::newRow("entries only") << u"in"_s << u""_s << QList<int>{3, 1, 4};
        QTest::newRow("exits only") << u"out"_s << u""_s << QList<int>{2};
    }
    void filters()
    {
        QFETCH(QString, what);
        QFETCH(QString, value);
        QFETCH(QList<int>, expected);
        core::MessageScript msgs;
        TFRepATerm w;
        if (what == u"period"_s) {
            w.DEStart->setDate(QDate(2026, 6, 3));
            w.DEEnd->setDate(QDate(2026, 6, 3));
        } else {
            // Clearing also takes the period condition away, since pass 3 of the day before
            // appears afterwards. The branches below fill the field without ticking its check box,
            // so these cases also need the window to switch the condition on by itself.
            w.BBClearClick();
            if (what == u"term"_s)
                w.ComboTerm->setCurrentIndex(w.ComboTerm->findText(value));
            else if (what == u"fio"_s)
                w.EFio->setText(value);
            else if (what == u"num"_s)
                w.ENum->setText(value);
            else if (what == u"hex"_s)
                w.EHex->setText(value);
            else if (what == u"in"_s)
                w.RGvv->button(1)->setChecked(true);
            else if (what == u"out"_s)
                w.RGvv->button(2)->setChecked(true);
        }
        w.BBFiltrClick();
        // Checked before the rows, so that a failed filter reports the window's own message and
        // not merely a wrong list.
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'|')));
        QCOMPARE(shown(w), expected);   // never the pass of 1996: before 1999 only when a period asks
    }

    // A card code typed in lower case is the same card: its letters are taken as upper case.
    void hexCodeTypedInLowerCase()
    {
        core::MessageScript msgs;
        TFRepATerm w;
        w.BBClearClick();
        w.show();
        w.EHex->setFocus();
        // Sends key events as an operator's typing does, whereas the setText() of the filters()
        // cases bypasses them.
        QTest::keyClicks(w.EHex, u"12e45"_s);
        QCOMPARE(w.EHex->text(), u"12E45"_s);
        QVERIFY(w.ChHex->isChecked());
        w.BBFiltrClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'|')));
        QCOMPARE(shown(w), (QList<int>{1, 2}));
    }

    void sortByTitle()
    {
        core::MessageScript msgs;
        TFRepATerm w;
        w.BBClearClick();
        w.BBFiltrClick();
        w.DBGridEh1TitleBtnClick(w.QLog->fieldIndex(u"CLI_TEXT"_s));
        // "<" sorts before the letters, so "<b>&Иванов" (1, 2) precedes "Ив%нова" (4) and "Петров"
        // (3). Passes 1 and 2 have the same text and fall back to their time.
        QCOMPARE(shown(w), (QList<int>{1, 2, 4, 3}));   // by employee, then by time
        w.DBGridEh1TitleBtnClick(w.QLog->fieldIndex(u"DT"_s));
        QCOMPARE(shown(w), (QList<int>{3, 1, 2, 4}));
        QVERIFY(msgs.shown().isEmpty());
    }

    void badInput()
    {
        core::MessageScript msgs;
        TFRepATerm w;
        w.DEStart->setDate(QDate(2026, 6, 4));
        w.DEEnd->setDate(QDate(2026, 6, 3));
        w.BBFiltrClick();
        QVERIFY(msgs.contains(u"Задан некорректный период!"_s));
        QVERIFY(!w.QLog->isOpen());
        msgs.clear();
        // Makes the period valid again, so that the card code is the one thing left to refuse.
        w.DEStart->setDate(QDate(2026, 6, 3));
        w.ChHex->setChecked(true);
        w.EHex->setText(u"12G4"_s);   // pasted past the key filter
        w.BBFiltrClick();
        QVERIFY(msgs.contains(u"шестнадцатеричных"_s));
        QVERIFY(!w.QLog->isOpen());
        // A time that is not a time falls back and the field says so.
        msgs.clear();
        // Removes the refused code, so that the time is the only bad input of the last case.
        w.EHex->clear();
        w.MEStart->setText(u"77:99"_s);
        w.BBFiltrClick();
        QVERIFY(msgs.shown().isEmpty());
        QCOMPARE(w.MEStart->text(), u"00:00"_s);
        // With the start back at 00:00 the day's passes at 08:00 and 17:00 are both inside the
        // period.
        QCOMPARE(shown(w), (QList<int>{1, 2}));
    }

    // However his passes are reached (in time order, or through his staff when they are few
    // among many, or with a department list longer than the engine's "in" list), the operator
    // sees the same rows, filtered and ordered alike.
    void operatorSeesHisDepartmentsOnly_data()
    {
        QTest::addColumn<int>("otherStaff");
        QTest::addColumn<QString>("deps");
        QTest::addColumn<reports::archive::DepartmentReach>("reach");
        using R = reports::archive::DepartmentReach;
        // Of the three people of init() two are in department 10, well over a tenth, so the passes
        // are read in time order. With 30 drivers added it is 2 of 33, about 6 percent, and the
        // way through the staff is taken.
        QTest::newRow("in time order") << 0 << u"10"_s << R::TimeOrder;
        QTest::newRow("through his staff") << 30 << u"10"_s << R::StaffFirst;
        QStringList many{u"10"_s};
        // Gives 1201 codes together with 10. No department of the test has a code from 1000 to
        // 2199, so the rows must stay those of department 10.
        for (int code = 1000; code < 2200; ++code)
            many << QString::number(code);
        QTest::newRow("a long department list") << 0 << many.join(u',') << R::TimeOrder;
        QTest::newRow("a long list, through his staff") << 30 << many.join(u',') << R::StaffFirst;
    }
    void operatorSeesHisDepartmentsOnly()
    {
        QFETCH(int, otherStaff);
        QFETCH(QString, deps);
        QFETCH(reports::archive::DepartmentReach, reach);
        // The drivers have no passes and are outside the operator's list: they change the share of
        // his staff and nothing in the expected rows.
        o->addDepartment(30, u"Гараж"_s);
        for (int uid = 100; uid < 100 + otherStaff; ++uid)
            o->exec(u"insert into PERSONNEL (USER_ID, F_NAME, DEPARTMENT_ID) values (:u, 'Водитель', 30)"_s, {{u"u"_s, uid}});
        // The department list and the staff must be in place before the window is created, because
        // its departmentReach() is asked straight after.
        GWorkDeps = deps;
        core::MessageScript msgs;
        TFRepATerm w;
        QCOMPARE(w.departmentReach(), reach);
        w.BBClearClick();
        w.BBFiltrClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'|')));
        // Passes 1 and 2 belong to person 1 and pass 4 to person 3, both of department 10; pass 3
        // belongs to person 2 of department 20.
        QCOMPARE(shown(w), (QList<int>{1, 2, 4}));
        // Read in time order the passes come off the date index without a sort; through his
        // staff they come by the department and person indexes.
        {
            // Asks for the plan of the very statement the grid has run, in a reading transaction
            // of its own. The block ends the query and then the transaction before the window
            // filters again.
            db::Transaction tr(o->tdb.connection(), db::TransactionParams::reading());
            db::Query q(o->tdb.connection(), tr, w.QLog->selectSql());
            const QString plan = q.plan();
            if (reach == reports::archive::DepartmentReach::TimeOrder)
                QVERIFY2(plan.contains(u"ORDER LOGTAB_DT"_s), qPrintable(plan));
            else
                QVERIFY2(plan.contains(u"LOGTAB_USER_DT"_s), qPrintable(plan));
        }
        w.RGvv->button(1)->setChecked(true);   // entries only
        w.BBFiltrClick();
        QCOMPARE(shown(w), (QList<int>{1, 4}));
        // Conditions add up from one filter to the next, so the direction is set back to both
        // before the surname is tried.
        w.RGvv->button(0)->setChecked(true);
        w.ChFio->setChecked(true);
        w.EFio->setText(u"ив%"_s);
        w.BBFiltrClick();
        QCOMPARE(shown(w), QList<int>{4});
        // Unticking the box switches the condition off although the text stays in the field.
        w.ChFio->setChecked(false);
        w.BBFiltrClick();
        w.DBGridEh1TitleBtnClick(w.QLog->fieldIndex(u"CLI_TEXT"_s));
        QCOMPARE(shown(w), (QList<int>{1, 2, 4}));   // "<b>&..." before "Ив%..."
        // An empty list means no departments at all, in contrast to "ALL".
        GWorkDeps = QString();
        w.BBFiltrClick();
        QCOMPARE(shown(w), QList<int>{});
    }

    void departmentReach_data()
    {
        QTest::addColumn<QString>("deps");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<reports::archive::DepartmentReach>("reach");
        using R = reports::archive::DepartmentReach;
        // Staff: department 1 holds 10, 2 holds 40, 3 holds 49, 4 holds 1 (100 in all).
        QTest::newRow("half") << u"1,1,2"_s << QList<int>{1, 2} << R::TimeOrder;
        // The part that is no number is dropped and the blank before 5 ignored. Department 5 has
        // no staff, so the share is 10 of 100: exactly a tenth still reads in time order, and
        // StaffFirst needs less than that.
        QTest::newRow("exactly a tenth") << u"1,x, 5"_s << QList<int>{1, 5} << R::TimeOrder;
        QTest::newRow("fewer than a tenth") << u"4"_s << QList<int>{4} << R::StaffFirst;
        // 0 of 100 is also below a tenth.
        QTest::newRow("no staff in his departments") << u"7"_s << QList<int>{7} << R::StaffFirst;
        QTest::newRow("everybody") << u"3,2,1,4"_s << QList<int>{3, 2, 1, 4} << R::TimeOrder;
    }
    void departmentReach()
    {
        QFETCH(QString, deps);
        QFETCH(QList<int>, codes);
        QFETCH(reports::archive::DepartmentReach, reach);
        // Repeated codes are kept once and the order of the text is preserved: "1,1,2" gives 1, 2
        // and "3,2,1,4" stays as it is.
        QCOMPARE(reports::archive::departmentCodes(deps), codes);
        const QHash<int, int> staff{{1, 10}, {2, 40}, {3, 49}, {4, 1}};
        QCOMPARE(reports::archive::departmentReach(codes, staff), reach);
    }

    void picturesOfSelectedPass()
    {
        core::MessageScript msgs;
        TFRepATerm w;
        selectDay(w);
        // Moving the current row is what loads the two pictures; no other call is needed.
        w.QLog->setCurrentRow(0);
        QVERIFY(!w.ImageF->pixmap().isNull());
        QVERIFY(!w.ImageV->pixmap().isNull());
        w.QLog->setCurrentRow(1);   // the exit: photo, no stop frame
        QVERIFY(!w.ImageF->pixmap().isNull());
        // ARC_IN_OUT does hold bytes for this pass, but they are no picture, so the image stays
        // empty. The photo goes by the person and is the same for both rows.
        QVERIFY(w.ImageV->pixmap().isNull());
    }

    // The export reads pictures by blocks of passes: the same pictures as the per-pass lookups
    // of the grid, one read per block.
    void picturesReadByBlocks()
    {
        // Serves here for its per-pass lookups photoOf() and stopFrameOf(), the reference for the
        // block reader; it is never filtered.
        TFRepATerm w;
        db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, u"select * from LOGTAB order by N"_s);
        const QList<reports::archive::Event> events = reports::archive::readEvents(q);
        QCOMPARE(events.size(), 5);
        QCOMPARE(events[0].userId, std::optional<int>(1));
        {
            // The last argument is the block size: five events in blocks of two make 2 + 2 + 1,
            // hence the three reads expected below. Asking for the photo and the frame of an event
            // must not add a read.
            reports::archive::ArchivePictures pictures(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, events, 2);
            for (const auto &e : events) {
                QCOMPARE(pictures.picture(e, false), w.photoOf(e.userId ? QVariant(*e.userId) : QVariant()));
                QCOMPARE(pictures.picture(e, true), w.stopFrameOf(e.n));
            }
            // Taken before events[0] is asked for again, so that it counts the one walk in order
            // of the events.
            QCOMPARE(pictures.blocksRead(), 3);
            // The comparisons above would also hold if both sides were empty, so one photo and one
            // frame are checked for content.
            QVERIFY(!pictures.picture(events[0], false).isEmpty());
            QVERIFY(!pictures.picture(events[0], true).isEmpty());
        }
    }

    // A database without the stop-frame table still exports the photos.
    void picturesWithoutStopFrameTable()
    {
        // Dropped before the window and the reader exist, so neither has seen the table.
        o->exec(u"drop table ARC_IN_OUT"_s);
        TFRepATerm w;
        db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, u"select * from LOGTAB order by N"_s);
        const QList<reports::archive::Event> events = reports::archive::readEvents(q);
        reports::archive::ArchivePictures pictures(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, events, 2);
        QVERIFY(pictures.picture(events[0], true).isEmpty());
        QCOMPARE(pictures.picture(events[0], false), w.photoOf(1));
        QVERIFY(!w.photoOf(1).isEmpty());
    }

    void workbookReadBack()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opener;
        TFRepATerm w;
        selectDay(w);
        const QString path = w.BBExcelClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'|')));
        QCOMPARE(path, out.path() + u"/Отчет о событиях за период с 03062026 по 03062026.xlsx"_s);
        QCOMPARE(opener.opened(), QStringList{path});
        // Prints the title, columns B to H of rows 3 to 5, cell types and the row heights. The
        // picture positions come straight from the drawing XML: anchors count from 0, hence the +
        // 1, and 12700 units make one point.
        const QString got = python(uR"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws['A1'].value)
for r in (3, 4, 5):
    print('|'.join('' if c.value is None else str(c.value) for c in ws[r][1:8]))
print(ws['D4'].data_type, ws['E4'].data_type, ws['A4'].number_format)
print(ws.row_dimensions[4].height, ws.row_dimensions[5].height)
import zipfile, re
z = zipfile.ZipFile(sys.argv[1])
xml = ''.join(z.read(n).decode() for n in z.namelist() if n.startswith('xl/drawings/drawing'))
for col, row, cx, cy in re.findall(r'<xdr:from><xdr:col>(\d+)</xdr:col>.*?<xdr:row>(\d+)</xdr:row>.*?<xdr:ext cx="(\d+)" cy="(\d+)"', xml):
    print(int(row) + 1, int(col) + 1, round(int(cx) / 12700), round(int(cy) / 12700))
)PY"_s, {path});
        const QStringList lines = got.split(u'\n');
        QCOMPARE(lines.value(0), u"Отчет о входах-выходах за период с 03.06.2026 по 03.06.2026"_s);
        QCOMPARE(lines.value(1), u"Событие|Сотрудник|Табельный номер|Код карты (hex)|На терминале|Фото|Видео"_s);
        QCOMPARE(lines.value(2), u"Вход|<b>&Иванов И.И.|007|12E45|Проходная||"_s);
        QCOMPARE(lines.value(3), u"Выход|<b>&Иванов И.И.|007|12E45|Проходная||"_s);
        // Both the personnel number and the card code must be text cells: as numbers "007" would
        // lose its zeros and "12E45" could be read as a power of ten.
        QCOMPARE(lines.value(4), u"s s dd.mm.yy hh:mm"_s);
        QCOMPARE(lines.value(5), u"187.0 187.0"_s);
        // The photo (300 x 400) of both rows and the entry's stop frame (640 x 480), each fitted
        // into its box: column G's width (186 points) by the row's 187 points.
        QCOMPARE(lines.mid(6), (QStringList{u"4 7 140 187"_s, u"4 8 186 139"_s, u"5 7 140 187"_s}));
    }

    void workbookCannotBeSaved()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opener;
        const QString blocker = out.path() + u"/file"_s;
        // An ordinary file stands where the path needs a folder, so creating the folder fails.
        QVERIFY(common::testing::writeFixture(blocker, QByteArray()));
        GReportsPath = blocker + u'/';   // a folder that cannot be made
        TFRepATerm w;
        w.BBFiltrClick();
        QVERIFY(w.BBExcelClick().isEmpty());
        QCOMPARE(msgs.shown().size(), 1);
        QVERIFY(msgs.contains(u"Не удалось сохранить отчет"_s));
        QVERIFY(w.BBRepClick().isEmpty());
        // The messages add up: one from the workbook and one from the page.
        QCOMPARE(msgs.shown().size(), 2);
        QVERIFY(opener.opened().isEmpty());
    }

    // A full reports folder: the export is refused with its message, the page exported before
    // stays as it was and no picture of the failed page is left behind.
    void fullDiskKeepsEarlierExport()
    {
        common::testing::SmallDisk disk;
        KORV_REQUIRE_SMALL_DISK(disk);
        core::MessageScript msgs;
        core::ReportOpenScript opener;
        GReportsPath = disk.path() + u'/';
        // Must be exactly the name the export builds for the period of selectDay(), otherwise the
        // export would not touch this page and the test would prove nothing.
        const QString page = disk.filePath(u"Отчет о событиях за период с 03062026 по 03062026.htm"_s);
        QVERIFY(common::testing::writeFixture(page, "<html>earlier export</html>\n"));
        // Comes after the earlier page is written, as there is no room for it later. It leaves the
        // file "filler" that the last check lists.
        QVERIFY(disk.fill() > 0);
        TFRepATerm w;
        selectDay(w);
        w.chPictToRep->setChecked(false);   // the page alone, small enough for any buffer
        QVERIFY(w.BBRepClick().isEmpty());
        QCOMPARE(msgs.shown().size(), 1);
        QVERIFY(opener.opened().isEmpty());
        QFile f(page);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<html>earlier export</html>\n"));
        w.chPictToRep->setChecked(true);
        QVERIFY(w.BBRepClick().isEmpty());
        // With pictures the page would bring P1.jpg, V1.jpg and P2.jpg; none of them may remain.
        // entryList sorts by name, which puts "filler" before the Cyrillic name.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), (QStringList{u"filler"_s, QFileInfo(page).fileName()}));
    }

    void htmlReadBack()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opener;
        TFRepATerm w;
        selectDay(w);
        const QString path = w.BBRepClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'|')));
        QCOMPARE(path, out.path() + u"/Отчет о событиях за период с 03062026 по 03062026.htm"_s);
        QCOMPARE(opener.opened(), QStringList{path});
        // The parser turns entities back into characters, so an escaped surname reads as
        // "<b>&Иванов", while an unescaped one would add a "TAG b" line. The heading row uses th
        // cells, which are not collected, and so prints nothing.
        const QString got = python(uR"(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(s):
        super().__init__(); s.cells = []; s.cur = None; s.out = []
    def handle_starttag(s, tag, attrs):
        a = dict(attrs)
        if tag == 'meta': s.out.append('meta ' + a.get('content', ''))
        if tag == 'tr': s.cells = []
        if tag == 'td': s.cur = ''
        if tag == 'img': s.cur += '[%s %s %s]' % (a['src'], a['width'], a['height'])
        if tag == 'b': s.out.append('TAG b')
    def handle_endtag(s, tag):
        if tag == 'td': s.cells.append(s.cur.strip()); s.cur = None
        if tag == 'tr' and s.cells: s.out.append('|'.join(s.cells))
    def handle_data(s, d):
        if s.cur is not None: s.cur += d
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); print('\n'.join(p.out))
)"_s, {path});
        // The pictures keep their proportions: 300 x 400 times 0.72 is 216 x 288, and 640 x 480 at
        // width 350 has the height 262.5, written as 262.
        QCOMPARE(got.split(u'\n'),
                 (QStringList{u"meta text/html; charset=UTF-8"_s,
                              u"03.06.2026 08:00|Вход|<b>&Иванов И.И.|007|12E45|Проходная|[P1.jpg 216 288]|[V1.jpg 350 262]"_s,
                              u"03.06.2026 17:00|Выход|<b>&Иванов И.И.|007|12E45|Проходная|[P2.jpg 216 288]|"_s}));
        QVERIFY(QFile::exists(out.path() + u"/V1.jpg"_s));
        // The damaged frame of the exit gets neither a file nor an img tag.
        QVERIFY(!QFile::exists(out.path() + u"/V2.jpg"_s));
        // Without pictures: six columns.
        w.chPictToRep->setChecked(false);
        // The second export has the same name; with the first page removed, what is read below can
        // only be the new one.
        QFile::remove(path);
        QVERIFY(!w.BBRepClick().isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(f.readAll());
        QVERIFY(!page.contains(u"<th>Фото</th>"_s));
        // Two passes by six columns; the heading cells are th and do not count.
        QCOMPARE(page.count(u"<td>"_s), 12);
    }
};

KORV_SMALL_DISK_MAIN(TstArchive)
#include "tst_reports_archive.moc"
