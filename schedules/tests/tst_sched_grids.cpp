// The grid kit in the schedule windows: typed dates, the focus after an insert, the rows still
// pending when a window closes, the floating-lunch check box, Tab out of the templates.
#include "common/TypedDate.h"
#include "core/DbNavigator.h"
#include "common/widgets/GridKit.h"
#include "common/widgets/Messages.h"
#include "db/DataSet.h"
#include "schedules/TFBrigade.h"
#include "schedules/TFCliGr.h"
#include "schedules/DepTreePanel.h"
#include "core/DepTree.h"
#include "core/DateEdit.h"
#include "schedules/TFHoliday.h"
#include "schedules/TFMoveHol.h"
#include "schedules/TFShabl.h"
#include "schedules/TFWEnd.h"
#include "schedules/DeviationBrowser.h"
#include "schedules/PeriodBar.h"
#include "schedules/TFAbsent.h"
#include "schedules/DayGrid.h"
#include "schedules/TFLPass.h"
#include "schedules/TFOverTime.h"
#include "schedules/TFTipAb.h"
#include "ScheduleSeed.h"

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QScrollBar>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using schedtest::Office;

namespace {

// Shows the window and makes it the active one, so that focus and keys behave as on screen.
void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void clickInsert(core::DbNavigator *nav)
{
    QTest::mouseClick(nav->button(core::DbNavigator::Insert), Qt::LeftButton);
}

// A day of the timekeeper's: a holiday, an extra day off, a template, and in department 1 an
// employee with an absence (no end yet), a leave pass and overtime in December 2026.
void seedDay(Office &o)
{
    o.exec(u"insert into HLDTAB (N, M, D, OPIS) values (gen_id(GEN_HLDTAB, 1), 1, 1, 'Новый год')"_qs);
    o.exec(u"insert into NEWWEEKEND (DAT) values ('04.11.2026')"_qs);
    schedtest::addTemplate(o, 1, 7);
    o.addDepartment(1, u"Цех"_qs);
    schedtest::addEmployee(o, 10, u"Абрамов"_qs, u"1"_qs);
    o.exec(u"insert into TIPE_ABS (CODE, NAIM_K, NAIM_D) values (4, 'О', 'Отпуск')"_qs);
    o.exec(u"insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (100, 10, 4, '10.12.2026', null)"_qs);
    o.exec(u"insert into LEAVEPASS (CODE, USER_ID, TYPEPASS, DATBEG, DATEND) "
           u"values (50, 10, '0', '10.12.2026 10:00', '10.12.2026 11:00')"_qs);
    // His day 10.12 from 08:00 for 9 hours, the overtime after it.
    o.exec(u"insert into GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (1, 10, '01.12.2026', 1)"_qs);
    o.exec(u"insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, "
           u"MAX_AB, COD_SMEN) values (1, '10.12.2026', '10.12.2026 08:00', '10.12.2026 09:00', '10.12.2026 12:00', "
           u"'10.12.2026 13:00', 0, 5, 10, 0, 30, 10)"_qs);
    o.exec(u"insert into OVERTIME (CODE, USER_ID, DAT, TYPEOVER, DATBEG, DATEND) "
           u"values (60, 10, '10.12.2026', '1', '10.12.2026 17:00', '10.12.2026 19:00')"_qs);
    schedtest::addBrigade(o, 1, u"01"_qs, u"Первая"_qs);
    o.exec(u"insert into CLIGROUP (CODE, NAIM) values (1, 'Сменщики')"_qs);
    o.exec(u"insert into CLI_IN_GR (USER_ID, COD_GR) values (10, 1)"_qs);
}

// One grid window of that day, opened on the seeded row.
struct GridWindow
{
    std::unique_ptr<QDialog> w;
    QTableView *grid = nullptr;
    db::DataSet *ds = nullptr;
    QAbstractButton *exit = nullptr;
};

// The absence, leave-pass and overtime windows on the employee of the seed.
template<typename W>
std::unique_ptr<W> onEmployee()
{
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
    core::setMainTreeDep(&mainTree);
    auto w = std::make_unique<W>();
    core::setMainTreeDep(nullptr);
    w->setWindowState(Qt::WindowNoState);
    w->Browser->Period->setPeriod(QDate(2026, 12, 1), QDate(2026, 12, 31));
    w->Browser->ComboNDatExit();
    w->Browser->Tree->selectDep(1);
    w->Browser->QSotr->locateKey(10);
    return w;
}

GridWindow openWindow(const QString &caption)
{
    GridWindow g;
    auto exitOf = [](QWidget *w) {
        auto *b = w->findChild<QAbstractButton *>(u"SBExit"_qs);
        return b ? b : w->findChild<QAbstractButton *>(u"BBExit"_qs);
    };
    if (caption == u"Праздники") {
        auto w = std::make_unique<TFHoliday>();
        g.grid = w->DBGrid, g.ds = w->QWork, g.w = std::move(w);
    } else if (caption == u"Дополнительные выходные") {
        auto w = std::make_unique<TFWEnd>();
        g.grid = w->DBGrid, g.ds = w->QWEnd, g.w = std::move(w);
    } else if (caption == u"Шаблоны рабочих графиков") {
        auto w = std::make_unique<TFShabl>();
        g.grid = w->GridSh, g.ds = w->QShabl, g.w = std::move(w);
    } else if (caption == u"Отсутствие по уважительным причинам") {
        auto w = onEmployee<TFAbsent>();
        g.grid = w->DBGridAb, g.ds = w->QAbs, g.w = std::move(w);
    } else if (caption == u"Увольнительные записки") {
        auto w = onEmployee<TFLPass>();
        g.grid = w->DBGridEh2, g.ds = w->QLPass, g.w = std::move(w);
    } else if (caption == u"Сверхурочные") {
        auto w = onEmployee<TFOverTime>();
        g.grid = w->DBGridOv, g.ds = w->QOver, g.w = std::move(w);
    } else if (caption == u"Бригады") {
        QTreeWidget mainTree;
        core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
        core::setMainTreeDep(&mainTree);
        auto w = std::make_unique<TFBrigade>();
        core::setMainTreeDep(nullptr);
        w->setWindowState(Qt::WindowNoState);
        w->Tree->selectDep(1);
        g.grid = w->DBGridBr, g.ds = w->QBrigDep, g.w = std::move(w);
    } else if (caption == u"Группы") {
        auto w = std::make_unique<TFCliGr>();
        g.grid = w->DBGridGr, g.ds = w->QGroup, g.w = std::move(w);
    } else if (caption == u"Типы отсутствий") {
        auto w = std::make_unique<TFTipAb>();
        g.grid = w->DBGridEhT, g.ds = w->QTAbs, g.w = std::move(w);
    }
    if (g.w) {
        g.exit = exitOf(g.w.get());
        showActive(*g.w);
    }
    // The types' first row is the business trip the database is made with: the seeded row is
    // the vacation after it.
    if (caption == u"Типы отсутствий")
        g.ds->locateKey(4);
    return g;
}

// The cell of `field` in the current row made current in the grid, which has the focus.
void goToCell(const GridWindow &g, const QString &field)
{
    g.grid->setFocus();
    g.grid->setCurrentIndex(g.ds->index(g.ds->currentRow(), g.ds->fieldIndex(field)));
}

// Typed as a person does: F2 on the cell, everything selected, the keys, Enter.
void typeInto(const GridWindow &g, const QString &field, const QString &keys)
{
    goToCell(g, field);
    QTest::keyClick(g.grid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY2(editor && g.grid->isAncestorOf(editor), qPrintable(field));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!g.grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == g.grid);
}

// A cell change of each window and how it is read back from the database.
struct Change
{
    QString field, keys, readBack, before, after;
};

Change changeOf(const QString &caption)
{
    if (caption == u"Праздники")   // New Year moved to 5 January
        return {u"D"_qs, u"5"_qs, u"select D from HLDTAB where OPIS = 'Новый год'"_qs, u"1"_qs, u"5"_qs};
    if (caption == u"Дополнительные выходные")
        return {u"DAT"_qs, u"05112026"_qs, u"select extract(day from DAT) from NEWWEEKEND"_qs, u"4"_qs, u"5"_qs};
    if (caption == u"Шаблоны рабочих графиков")   // a tolerance 10 -> 99
        return {u"P_IN"_qs, u"99"_qs, u"select P_IN from SHABL where CODE = 1"_qs, u"10"_qs, u"99"_qs};
    if (caption == u"Отсутствие по уважительным причинам")
        return {u"COMMENT"_qs, u"spravka"_qs, u"select coalesce(COMMENT, '-') from ABSENCE where CODE = 100"_qs,
                u"-"_qs, u"spravka"_qs};
    if (caption == u"Увольнительные записки")
        return {u"NDOC"_qs, u"N7"_qs, u"select coalesce(NDOC, '-') from LEAVEPASS where CODE = 50"_qs, u"-"_qs, u"N7"_qs};
    if (caption == u"Сверхурочные")
        return {u"REASON"_qs, u"remont"_qs, u"select coalesce(REASON, '-') from OVERTIME where CODE = 60"_qs, u"-"_qs,
                u"remont"_qs};
    if (caption == u"Бригады")
        return {u"NAIM"_qs, u"Vtoraya"_qs, u"select NAIM from BRIGTAB where CODE = 1"_qs, u"Первая"_qs, u"Vtoraya"_qs};
    if (caption == u"Группы")
        return {u"NAIM"_qs, u"Nochnye"_qs, u"select NAIM from CLIGROUP where CODE = 1"_qs, u"Сменщики"_qs,
                u"Nochnye"_qs};
    if (caption == u"Типы отсутствий")
        return {u"NAIM_D"_qs, u"Otpusk"_qs, u"select NAIM_D from TIPE_ABS where CODE = 4"_qs, u"Отпуск"_qs,
                u"Otpusk"_qs};
    return {};
}

const QStringList kEntryWindows{u"Праздники"_qs, u"Дополнительные выходные"_qs, u"Шаблоны рабочих графиков"_qs,
                                u"Отсутствие по уважительным причинам"_qs, u"Увольнительные записки"_qs,
                                u"Сверхурочные"_qs};
// Every window of the schedules that asks "Сохранить изменения?" when it closes over a row.
const QStringList kAskingWindows = kEntryWindows + QStringList{u"Бригады"_qs, u"Группы"_qs, u"Типы отсутствий"_qs};

} // namespace

class TstSchedGrids : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedDate_data();
    void typedDate();
    void insertFocusesTheNewRow();
    void badTypedDateKeepsTheRow();
    void closingSettlesPendingRows();
    void closingAsksBeforeStoring_data();
    void closingAsksBeforeStoring();
    void enterPostsTheRow_data();
    void enterPostsTheRow();
    void insertAddsARow_data();
    void insertAddsARow();
    void enterPostsInTheReportColumns();
    void tabLeavesAnEmptyDate();
    void absenceEndNeverEmptied();
    void timeCellRefusedOnce();
    void absenceEndBeforeStartRefused();
    void captionsAndListsShownWhole();
    void templateMovesOverPendingShiftAndDay();
    void brigadeTypedBeforeAnotherDepartmentIsFound();
    void textTheDatabaseCannotTakeIsExplained_data();
    void textTheDatabaseCannotTakeIsExplained();
    void exitButtonDropsUntouchedNewRow();
    void templatesTabAndCheckBox();
    void moveDaysOffAsksForBothDates();
    void keeperNeverTakesAnotherChild();
    void clickMovesNoColumn_data();
    void clickMovesNoColumn();
    void listFollowsQuickKeys_data();
    void listFollowsQuickKeys();
};

void TstSchedGrids::typedDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QDateTime>("expected");
    QTest::addColumn<int>("status");   // common::TypedStatus
    const auto valid = int(common::TypedStatus::Valid), invalid = int(common::TypedStatus::Invalid),
               empty = int(common::TypedStatus::Empty);
    const QDateTime jan8(QDate(2027, 1, 8), QTime(0, 0));
    QTest::newRow("masked date") << u"08.01.2027"_qs << false << jan8 << valid;
    QTest::newRow("bare digits") << u"08012027"_qs << false << jan8 << valid;
    QTest::newRow("slashes, short year") << u"8/1/27"_qs << false << jan8 << valid;
    QTest::newRow("no 31 February") << u"31.02.2026"_qs << false << QDateTime() << invalid;
    QTest::newRow("half typed") << u"08.1_.____"_qs << false << QDateTime() << invalid;
    QTest::newRow("untouched mask") << u"__.__.____"_qs << false << QDateTime() << empty;
    QTest::newRow("date-time, short year") << u"08.01.27 13:45"_qs << true << QDateTime(QDate(2027, 1, 8), QTime(13, 45))
                                           << valid;
    QTest::newRow("time left to the mask") << u"08.01.2027 __:__"_qs << true << jan8 << valid;
    QTest::newRow("minute 61") << u"08.01.2027 10:61"_qs << true << QDateTime() << invalid;
    QTest::newRow("time without date") << u"__.__.____ 10:00"_qs << true << QDateTime() << invalid;
}

void TstSchedGrids::typedDate()
{
    QFETCH(QString, text);
    QFETCH(bool, withTime);
    QFETCH(QDateTime, expected);
    QFETCH(int, status);
    const common::TypedDate r = withTime ? common::readTypedDateTime(text) : common::readTypedDate(text);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.value, expected);
}

// "Добавить группу", then the name typed at once: it lands in the new row, the space does not
// press the button again, and no nameless group is stored.
void TstSchedGrids::insertFocusesTheNewRow()
{
    Office o;
    core::MessageScript script;
    TFCliGr w;
    showActive(w);
    clickInsert(w.DBNavigator1);
    QCOMPARE(w.QGroup->state(), db::DataSet::State::Insert);
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(editor, "the focus should be in the new row's name");
    QTest::keyClicks(editor, u"Brigada A"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(editor.isNull());
    QTest::keyClick(w.DBGridGr, Qt::Key_Return);
    QCOMPARE(w.QGroup->state(), db::DataSet::State::Browse);
    QCOMPARE(o.scalar(u"select list(coalesce(NAIM, '<пусто>'), '|') from CLIGROUP"_qs).toString(), u"Brigada A"_qs);

    // Insert pressed twice: the untouched first row is dropped, not stored empty.
    clickInsert(w.DBNavigator1);
    clickInsert(w.DBNavigator1);
    QVERIFY(w.QGroup->state() == db::DataSet::State::Insert);
    QVERIFY(gridkit::settlePendingRows(&w));
    QCOMPARE(o.scalar(u"select count(*) from CLIGROUP"_qs).toInt(), 1);
}

// 31.02.2026 typed as an extra day off: the mask is the date mask, the message names the field,
// the row stays in edit and cannot be saved or left by closing; corrected, it is stored.
void TstSchedGrids::badTypedDateKeepsTheRow()
{
    Office o;
    core::MessageScript script;
    TFWEnd w;
    showActive(w);
    clickInsert(w.DBNavigator);
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->inputMask(), u"00.00.0000;_"_qs);
    QVERIFY(editor->placeholderText().isEmpty());
    QTest::keyClicks(editor, u"31022026"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    const QStringList named{u"Некорректная дата \"31.02.2026\" в поле \"Дата нового выходного дня\"."_qs};
    QTRY_COMPARE(script.texts(), named);
    QCOMPARE(w.QWEnd->state(), db::DataSet::State::Insert);
    // Back in the cell with what was typed.
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QCOMPARE(editor->text(), u"31.02.2026"_qs);

    script.clear();
    w.reject();
    QVERIFY(w.isVisible());
    QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs} + named);
    QCOMPARE(o.scalar(u"select count(*) from NEWWEEKEND"_qs).toInt(), 0);

    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    editor->selectAll();
    QTest::keyClicks(editor, u"08012027"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    w.reject();
    QVERIFY(!w.isVisible());
    QCOMPARE(o.scalar(u"select count(*) from NEWWEEKEND where DAT = '08.01.2027'"_qs).toInt(), 1);
}

// "Выход" over a pending row: typed and left, the operator is asked and "Да" saves it; added
// and left untouched, it goes without a word; missing what it needs, the window stays open and
// says what.
void TstSchedGrids::closingSettlesPendingRows()
{
    Office o;
    core::MessageScript script;
    {
        TFHoliday w;
        showActive(w);
        w.QWork->append();
        w.QWork->setField(u"D"_qs, 9);
        w.QWork->setField(u"M"_qs, 5);
        w.QWork->setField(u"OPIS"_qs, u"День Победы"_qs);
        w.reject();
        QVERIFY(!w.isVisible());
        QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    }
    QCOMPARE(o.scalar(u"select OPIS from HLDTAB where M = 5 and D = 9"_qs).toString(), u"День Победы"_qs);
    script.clear();
    {
        TFHoliday w;
        showActive(w);
        w.QWork->append();
        w.reject();
        QVERIFY(!w.isVisible());
        QVERIFY(script.texts().isEmpty());

        showActive(w);
        w.QWork->append();
        w.QWork->setField(u"OPIS"_qs, u"Без даты"_qs);
        w.reject();
        QVERIFY(w.isVisible());
        QCOMPARE(script.texts(), (QStringList{u"Сохранить изменения?"_qs, u"Не заполнено поле \"День\"."_qs}));
        QCOMPARE(w.QWork->state(), db::DataSet::State::Insert);
    }
    QCOMPARE(o.scalar(u"select count(*) from HLDTAB"_qs).toInt(), 1);
}

void TstSchedGrids::closingAsksBeforeStoring_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("byEsc");
    QTest::addColumn<int>("answer");   // core::Answer
    const QList<std::pair<core::Answer, const char *>> answers{
        {core::Answer::Yes, "Да"}, {core::Answer::No, "Нет"}, {core::Answer::Cancel, "Отмена"}};
    for (const QString &caption : kAskingWindows)
        for (const bool byEsc : {true, false})
            for (const auto &[answer, name] : answers)
                QTest::addRow("%s, %s, %s", qPrintable(caption), byEsc ? "Esc" : "Выход", name)
                    << caption << byEsc << int(answer);
}

// A cell edited and taken with Enter, then Esc or "Выход": the window asks before it stores the
// row; "Да" stores it, "Нет" takes it back, and the window closes either way; "Отмена" goes back
// to the window with the row as typed, stored by nothing, and the next close asks again. Read
// back from the database.
void TstSchedGrids::closingAsksBeforeStoring()
{
    QFETCH(QString, caption);
    QFETCH(bool, byEsc);
    QFETCH(int, answer);
    Office o;
    seedDay(o);
    const Change c = changeOf(caption);
    core::MessageScript script;
    GridWindow g = openWindow(caption);
    QVERIFY(g.w && g.exit);
    QCOMPARE(o.scalar(c.readBack).toString(), c.before);
    typeInto(g, c.field, c.keys);
    QVERIFY(g.ds->state() == db::DataSet::State::Edit);
    script.answer(core::Answer(answer));
    if (byEsc)
        QTest::keyClick(g.grid, Qt::Key_Escape);
    else
        QTest::mouseClick(g.exit, Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    if (core::Answer(answer) == core::Answer::Cancel) {
        QVERIFY(g.w->isVisible());
        QCOMPARE(g.ds->state(), db::DataSet::State::Edit);
        QVERIFY(g.ds->isModified());   // as typed: "Да" at the next close stores it
        QCOMPARE(o.scalar(c.readBack).toString(), c.before);
        script.clear();
        script.answer(true);
        g.w->reject();
        QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    }
    QVERIFY(!g.w->isVisible());
    QCOMPARE(o.scalar(c.readBack).toString(), core::Answer(answer) == core::Answer::No ? c.before : c.after);
}

void TstSchedGrids::enterPostsTheRow_data()
{
    QTest::addColumn<QString>("caption");
    for (const QString &caption : kEntryWindows)
        QTest::newRow(qPrintable(caption)) << caption;
}

// A cell typed and taken with Enter; the next Enter in the grid stores the row and leaves the
// window open.
void TstSchedGrids::enterPostsTheRow()
{
    QFETCH(QString, caption);
    Office o;
    seedDay(o);
    const Change c = changeOf(caption);
    core::MessageScript script;
    GridWindow g = openWindow(caption);
    QVERIFY(g.w);
    typeInto(g, c.field, c.keys);
    QCOMPARE(o.scalar(c.readBack).toString(), c.before);
    QTest::keyClick(g.grid, Qt::Key_Return);
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(g.ds->state(), db::DataSet::State::Browse);
    QCOMPARE(o.scalar(c.readBack).toString(), c.after);
    QVERIFY(g.w->isVisible());
    QVERIFY(script.texts().isEmpty());
    g.w->reject();
}

void TstSchedGrids::insertAddsARow_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("inDialog");   // new records of the window are made in its dialog
    for (const QString &caption : kEntryWindows)
        QTest::newRow(qPrintable(caption)) << caption
                                           << (caption == u"Увольнительные записки" || caption == u"Сверхурочные");
}

// Insert in a grid adds a row where the typed keys go; where new records are made in a dialog,
// it opens the dialog. The row under the cursor is never typed over.
void TstSchedGrids::insertAddsARow()
{
    QFETCH(QString, caption);
    QFETCH(bool, inDialog);
    Office o;
    seedDay(o);
    core::MessageScript script;
    GridWindow g = openWindow(caption);
    QVERIFY(g.w);
    goToCell(g, changeOf(caption).field);
    const int rows = g.ds->recordCount();
    QString opened;
    QTimer::singleShot(0, [&opened, &g] {
        QWidget *m = QApplication::activeModalWidget();
        if (auto *dlg = qobject_cast<QDialog *>(m); dlg && dlg != g.w.get()) {
            opened = dlg->windowTitle();
            dlg->reject();
        }
    });
    QTest::keyClick(g.grid, Qt::Key_Insert);
    if (inDialog) {
        QVERIFY2(!opened.isEmpty(), "the window's dialog for a new record");
        QCOMPARE(g.ds->recordCount(), rows);
    } else {
        QCOMPARE(g.ds->state(), db::DataSet::State::Insert);
        QCOMPARE(g.ds->recordCount(), rows + 1);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != g.grid && g.grid->isAncestorOf(editor));
    }
    g.w->reject();
    QVERIFY(!g.w->isVisible());
    QVERIFY(script.texts().isEmpty());
}

// The absence types' "Отображение в отчетах" grid is built apart from the others: Enter saves its
// row as well.
void TstSchedGrids::enterPostsInTheReportColumns()
{
    Office o;
    seedDay(o);
    core::MessageScript script;
    TFTipAb w;
    w.setWindowState(Qt::WindowNoState);
    showActive(w);
    w.PageControl1->setCurrentIndex(1);
    QVERIFY(w.QRepCol->locateKey(4));
    GridWindow g;
    g.grid = w.DBGridEhR;
    g.ds = w.QRepCol;
    typeInto(g, u"NAIM_D"_qs, u"Otpusk"_qs);
    QCOMPARE(w.QRepCol->state(), db::DataSet::State::Edit);
    QTest::keyClick(w.DBGridEhR, Qt::Key_Return);
    QCOMPARE(w.QRepCol->state(), db::DataSet::State::Browse);
    QCOMPARE(o.scalar(u"select NAIM_D from TIPE_ABS where CODE = 4"_qs).toString(), u"Otpusk"_qs);
    QVERIFY(w.isVisible());
    QVERIFY(script.texts().isEmpty());
}

// Tab from the absence's empty "Конец" goes on to "Комментарий", where the letters typed next
// land; the empty end is then stored as the start day.
void TstSchedGrids::tabLeavesAnEmptyDate()
{
    Office o;
    seedDay(o);
    core::MessageScript script;
    GridWindow g = openWindow(u"Отсутствие по уважительным причинам"_qs);
    QVERIFY(g.w);
    goToCell(g, u"DAT_K"_qs);
    QTest::keyClick(g.grid, Qt::Key_F2);
    auto *date = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(date && g.grid->isAncestorOf(date) && !date->inputMask().isEmpty());
    QTest::keyClick(date, Qt::Key_Tab);
    QTRY_COMPARE(g.grid->currentIndex().column(), g.ds->fieldIndex(u"COMMENT"_qs));
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    auto *comment = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(comment->inputMask().isEmpty());
    QTest::keyClicks(comment, u"bolnichnyj"_qs);
    QTest::keyClick(comment, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(g.grid));
    QTest::keyClick(g.grid, Qt::Key_Return);
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(g.ds->field(u"COMMENT"_qs).toString(), u"bolnichnyj"_qs);
    QCOMPARE(g.ds->state(), db::DataSet::State::Browse);
    QCOMPARE(o.scalar(u"select COMMENT || ' ' || extract(day from DAT_K) from ABSENCE where CODE = 100"_qs).toString(),
             u"bolnichnyj 10"_qs);
    QVERIFY(script.texts().isEmpty());
}

// An absence ending before it starts (10.12-05.12) is refused with its text, whether saved with
// Enter or by "Да" on closing; the window stays open and nothing is stored. "Нет" takes it back.
void TstSchedGrids::absenceEndBeforeStartRefused()
{
    Office o;
    seedDay(o);
    core::MessageScript script;
    GridWindow g = openWindow(u"Отсутствие по уважительным причинам"_qs);
    QVERIFY(g.w);
    const QString refusal = u"Дата окончания не может быть меньше даты начала отсутствия!"_qs;
    const QString stored = u"select coalesce(cast(DAT_K as varchar(30)), '-') from ABSENCE where CODE = 100"_qs;
    typeInto(g, u"DAT_K"_qs, u"05122026"_qs);
    QTest::keyClick(g.grid, Qt::Key_Return);
    QCOMPARE(script.texts(), QStringList{refusal});
    QCOMPARE(g.ds->state(), db::DataSet::State::Edit);
    QCOMPARE(g.ds->field(u"DAT_K"_qs).toDate(), QDate(2026, 12, 5));   // as typed
    QCOMPARE(o.scalar(stored).toString(), u"-"_qs);

    script.clear();
    script.answer(true);
    QTest::mouseClick(g.exit, Qt::LeftButton);
    QVERIFY(g.w->isVisible());
    QCOMPARE(script.texts(), (QStringList{u"Сохранить изменения?"_qs, refusal}));
    QCOMPARE(o.scalar(stored).toString(), u"-"_qs);

    script.clear();
    script.answer(false);
    QTest::keyClick(g.grid, Qt::Key_Escape);
    QVERIFY(!g.w->isVisible());
    QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    QCOMPARE(o.scalar(stored).toString(), u"-"_qs);
}

// An absence's end (12.01.2027) typed into and every key taken back stays; emptied, it is
// refused with "Введите дату" and the row keeps its end, nothing stored.
void TstSchedGrids::absenceEndNeverEmptied()
{
    Office o;
    seedDay(o);
    o.exec(u"update ABSENCE set DAT_K = '12.01.2027' where CODE = 100"_qs);
    core::MessageScript script;
    GridWindow g = openWindow(u"Отсутствие по уважительным причинам"_qs);
    QVERIFY(g.w);
    const QString stored = u"select DAT_K from ABSENCE where CODE = 100"_qs;
    goToCell(g, u"DAT_K"_qs);
    QTest::keyClick(g.grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && g.grid->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_1);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(editor->displayText(), u"12.01.2027"_qs);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(g.ds->field(u"DAT_K"_qs).toDate(), QDate(2027, 1, 12));

    if (g.ds->state() != db::DataSet::State::Browse)
        QVERIFY(g.ds->post());
    goToCell(g, u"DAT_K"_qs);
    QTest::keyClick(g.grid, Qt::Key_F2);
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && g.grid->isAncestorOf(editor));
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(script.contains(u"Введите дату"_qs));
    QCOMPARE(script.texts().size(), 1);
    QCOMPARE(g.ds->field(u"DAT_K"_qs).toDate(), QDate(2027, 1, 12));
    QVERIFY(!g.ds->post());
    QCOMPARE(o.scalar(stored).toDate(), QDate(2027, 1, 12));
    g.ds->cancel();
}

// "9" and Tab in a day grid's time cell: one refusal, the editor stays open on what was typed,
// the cell keeps its time.
void TstSchedGrids::timeCellRefusedOnce()
{
    core::MessageScript script;
    QTableView view;
    QStandardItemModel model(1, 2);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    view.setModel(&model);
    view.setItemDelegateForColumn(
        0, new schedules::DayDelegate(schedules::DayDelegate::Kind::Time, [](int) { return schedules::RowLook{}; },
                                      &view, [](int) { return QDate(2026, 12, 1); }));
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(cell);
    view.edit(cell);
    QCoreApplication::processEvents();
    auto *editor = view.findChild<QTimeEdit *>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_9);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(script.texts(), QStringList{u"Время \"9_:00\" введено не полностью."_qs});
    QCOMPARE(view.findChild<QTimeEdit *>(), editor);
    QVERIFY(editor->hasFocus());
    QCOMPARE(editor->findChild<QLineEdit *>()->text(), u"9_:00"_qs);
    QCOMPARE(model.data(cell).toDateTime().time(), QTime(8, 0));
}

// What a column or its title holds is shown whole: the leave pass's "не оплачиваемая" and the
// titles of the template days and the absence types, which once carried a hyphen and a blank.
void TstSchedGrids::captionsAndListsShownWhole()
{
    Office o;
    seedDay(o);
    core::MessageScript script;
    GridWindow g = openWindow(u"Увольнительные записки"_qs);
    QVERIFY(g.w);
    // Only a paid pass is read; the other choice, taken later, still shows whole.
    const int type = g.ds->fieldIndex(u"TYPEPASS"_qs);
    QCOMPARE(g.ds->field(u"TYPEPASS"_qs).toString(), u"0"_qs);
    const int wanted = g.grid->fontMetrics().horizontalAdvance(u"не оплачиваемая"_qs) + 8;
    QTRY_VERIFY2(g.grid->columnWidth(type) >= wanted,
                 qPrintable(QString::number(g.grid->columnWidth(type)) + u" < "_qs + QString::number(wanted)));
    g.w->reject();

    TFShabl w;
    const int len = w.QShField->fieldIndex(u"TIME_ALL"_qs);
    QCOMPARE(w.QShField->headerData(len, Qt::Horizontal).toString(), u"Длительность с перерывом"_qs);
    TFTipAb types;
    const int worked = types.QTAbs->fieldIndex(u"WTIME"_qs);
    QCOMPARE(types.QTAbs->headerData(worked, Qt::Horizontal).toString(), u"Считать отработанным"_qs);
}
// A shift or a cycle row still being typed when the navigator moves to another template (or
// shift) is saved first, not closed over; a cycle row that cannot be saved keeps its template.
void TstSchedGrids::templateMovesOverPendingShiftAndDay()
{
    Office o;
    schedtest::addTemplate(o, 1, 7);
    schedtest::addTemplate(o, 2, 5);
    core::MessageScript script;
    TFShabl w;
    showActive(w);
    auto lastTemplate = [&w] {
        QTest::mouseClick(w.NavSh->button(core::DbNavigator::Last), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    const auto at = [](int h) { return QDateTime(QDate(1899, 12, 30), QTime(h, 0)); };
    QVERIFY(w.QShabl->locateKey(1));
    w.QShSmen->append();
    w.QShSmen->setField(u"NAIM_K"_qs, u"Ночная"_qs);
    lastTemplate();
    QCOMPARE(w.QShabl->field(u"CODE"_qs).toInt(), 2);
    QCOMPARE(o.scalar(u"select COD_SH from SMENA where NAIM_K = 'Ночная'"_qs).toInt(), 1);
    QCOMPARE(o.scalar(u"select count(*) from SH_FIELD f join SMENA s on s.CODE = f.COD_SMEN "
                      u"where s.NAIM_K = 'Ночная'"_qs).toInt(), 7);

    QVERIFY(w.QShabl->locateKey(1));
    QVERIFY(w.QShSmen->locate(u"NAIM_K"_qs, u"Дневная"_qs));
    w.QShField->first();
    w.QShField->edit();
    w.QShField->setField(u"TIME_I"_qs, at(7));
    lastTemplate();
    QCOMPARE(w.QShabl->field(u"CODE"_qs).toInt(), 2);
    QCOMPARE(o.scalar(u"select count(*) from SH_FIELD where extract(hour from TIME_I) = 7"_qs).toInt(), 1);

    // Lunch outside the working day: refused, and the template stays with the row as typed.
    QVERIFY(w.QShabl->locateKey(1));
    QVERIFY(w.QShSmen->locate(u"NAIM_K"_qs, u"Дневная"_qs));
    w.QShField->first();
    w.QShField->edit();
    w.QShField->setField(u"TIME_DIN1"_qs, at(20));
    w.QShField->setField(u"TIME_DIN2"_qs, at(21));
    script.clear();
    lastTemplate();
    QCOMPARE(w.QShabl->field(u"CODE"_qs).toInt(), 1);
    QCOMPARE(w.QShField->state(), db::DataSet::State::Edit);
    QCOMPARE(script.texts(), QStringList{u"Обеденный перерыв должен лежать внутри рабочего дня!"_qs});
    w.QShField->cancel();
}

// A brigade typed and not yet saved when a search moves the tree to another department is saved
// for the department it was begun in.
void TstSchedGrids::brigadeTypedBeforeAnotherDepartmentIsFound()
{
    Office o;
    o.addDepartment(1, u"Цех"_qs);
    o.addDepartment(2, u"Склад"_qs);
    QTreeWidget mainTree;
    core::addDepNode(&mainTree, nullptr, u"Цех"_qs, 1);
    core::addDepNode(&mainTree, nullptr, u"Склад"_qs, 2);
    core::setMainTreeDep(&mainTree);
    core::MessageScript script;
    TFBrigade w;
    core::setMainTreeDep(nullptr);
    showActive(w);
    QVERIFY(w.Tree->selectDep(1));
    w.QBrigDep->append();
    w.QBrigDep->setField(u"KOD"_qs, u"Б1"_qs);
    w.QBrigDep->setField(u"NAIM"_qs, u"Первая бригада"_qs);
    w.DBGridBr->setFocus();
    QVERIFY(w.Tree->selectDep(2));   // as the department search does, the focus staying in the list
    QCOMPARE(o.scalar(u"select COD_DEP from BRIGTAB where KOD = 'Б1'"_qs).toInt(), 1);
    QVERIFY(script.texts().isEmpty());
}

void TstSchedGrids::textTheDatabaseCannotTakeIsExplained_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    QTest::newRow("characters outside the code page")
        << u"Смена Müller 漢字"_qs << u"В тексте есть знаки, которых база данных не может сохранить"_qs;
    QTest::newRow("longer than the column") << QString(60, u'Ж') << u"Текст длиннее, чем вмещает поле базы данных"_qs;
}

// A template name the database cannot store is refused with words a timekeeper can act on; the
// row stays in the grid as typed, and nothing is stored.
void TstSchedGrids::textTheDatabaseCannotTakeIsExplained()
{
    QFETCH(QString, name);
    QFETCH(QString, said);
    Office o;
    core::MessageScript script;
    TFShabl w;
    showActive(w);
    w.QShabl->append();
    w.QShabl->setField(u"NAIM_K"_qs, name);
    w.QShabl->setField(u"PERIOD"_qs, 7);
    QTest::mouseClick(w.NavSh->button(core::DbNavigator::Post), Qt::LeftButton);
    QCOMPARE(script.texts().size(), 1);
    QVERIFY2(script.texts().first().startsWith(said), qPrintable(script.texts().first()));
    QCOMPARE(w.QShabl->state(), db::DataSet::State::Insert);
    QCOMPARE(w.QShabl->field(u"NAIM_K"_qs).toString(), name);
    QCOMPARE(o.scalar(u"select count(*) from SHABL"_qs).toInt(), 0);
    w.QShabl->cancel();
}

// "Добавить" and then a click on "Выход", which takes the focus from the grid before the window
// closes: the untouched new group or shift is not stored, and the window closes without a word.
void TstSchedGrids::exitButtonDropsUntouchedNewRow()
{
    Office o;
    schedtest::addTemplate(o, 1, 7);
    const int shifts = o.scalar(u"select count(*) from SMENA"_qs).toInt();
    core::MessageScript script;
    {
        TFCliGr w;
        showActive(w);
        clickInsert(w.DBNavigator1);
        QCOMPARE(w.QGroup->state(), db::DataSet::State::Insert);
        QTest::mouseClick(w.SBExit, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
    QCOMPARE(o.scalar(u"select count(*) from CLIGROUP"_qs).toInt(), 0);
    {
        TFShabl w;
        showActive(w);
        clickInsert(w.NavSm);
        QCOMPARE(w.QShSmen->state(), db::DataSet::State::Insert);
        QTest::mouseClick(w.BBExit, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
    QCOMPARE(o.scalar(u"select count(*) from SMENA"_qs).toInt(), shifts);
    QVERIFY(script.texts().isEmpty());
}

// Templates: a new shift named at once after "Добавить смену" gets that name, not the template;
// Tab in the longest-absence column goes on to the shifts, saving the template; the floating
// lunch is a check box toggled by the space bar.
void TstSchedGrids::templatesTabAndCheckBox()
{
    Office o;
    schedtest::addTemplate(o, 1, 7);
    core::MessageScript script;
    TFShabl w;
    showActive(w);
    const QString tplName = w.QShabl->field(u"NAIM_K"_qs).toString();

    clickInsert(w.NavSm);
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && w.GridSm->isAncestorOf(editor));
    QTest::keyClicks(editor, u"Vecher"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(editor.isNull());
    QTest::keyClick(w.GridSm, Qt::Key_Return);
    QCOMPARE(w.QShSmen->state(), db::DataSet::State::Browse);
    QCOMPARE(o.scalar(u"select count(*) from SMENA where NAIM_K = 'Vecher'"_qs).toInt(), 1);
    QCOMPARE(o.scalar(u"select NAIM_K from SHABL where CODE = 1"_qs).toString(), tplName);

    // The floating lunch of the new shift, by the space bar on its cell.
    const int floatCol = w.QShSmen->fieldIndex(u"FLOAT_DIN"_qs);
    QVERIFY(dynamic_cast<gridkit::CheckDelegate *>(w.GridSm->itemDelegateForColumn(floatCol)));
    w.GridSm->setFocus();
    w.GridSm->setCurrentIndex(w.QShSmen->index(w.QShSmen->currentRow(), floatCol));
    QTest::keyClick(w.GridSm, Qt::Key_Space);
    QTest::keyClick(w.GridSm, Qt::Key_Return);
    QCOMPARE(o.scalar(u"select FLOAT_DIN from SMENA where NAIM_K = 'Vecher'"_qs).toInt(), 1);

    // Tab in MAX_AB of an edited template: to the shifts, the template saved on the way.
    w.GridSh->setFocus();
    const QModelIndex maxAb = w.QShabl->index(w.QShabl->currentRow(), w.QShabl->fieldIndex(u"MAX_AB"_qs));
    w.GridSh->setCurrentIndex(maxAb);
    w.GridSh->edit(maxAb);
    QWidget *spin = QApplication::focusWidget();
    QVERIFY(spin && w.GridSh->isAncestorOf(spin));
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, u"42"_qs);
    QTest::keyClick(spin, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.GridSm));
    QCOMPARE(w.QShabl->state(), db::DataSet::State::Browse);
    QCOMPARE(o.scalar(u"select MAX_AB from SHABL where CODE = 1"_qs).toInt(), 42);
}

// "Перенос выходных" opens with both dates empty; an empty or mistyped date stops the run with
// a message and changes nothing.
void TstSchedGrids::moveDaysOffAsksForBothDates()
{
    Office o;
    core::MessageScript script;
    TFMoveHol w;
    QVERIFY(w.DE1->isBlank());
    QVERIFY(w.DE2->isBlank());

    struct Case
    {
        const char *name;
        QString d1, d2, message;
    };
    const QList<Case> cases = {
        {"both empty", {}, {}, u"Укажите даты"_qs},
        {"second empty", u"06.06.2026"_qs, {}, u"Укажите даты"_qs},
        {"not a date", u"31.02.2026"_qs, u"10.06.2026"_qs, u"Некорректная дата \"31.02.2026\""_qs},
        {"the same day twice", u"06.06.2026"_qs, u"06.06.2026"_qs, u"Укажите две разные даты!"_qs},
    };
    for (const Case &c : cases) {
        script.clear();
        w.DE1->setText(c.d1);
        w.DE2->setText(c.d2);
        QTest::mouseClick(w.BBDoIt, Qt::LeftButton);
        QVERIFY2(script.texts() == QStringList{c.message}, c.name);
    }

    // Two dates and "No" to the question: nothing runs.
    script.clear();
    script.answer(false);
    w.DE1->setText(u"06.06.2026"_qs);
    w.DE2->setText(u"10.06.2026"_qs);
    QTest::mouseClick(w.BBDoIt, Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{u"Выполнить перенос графиков?"_qs});
}

// A grid's other children are never taken for the kit's column keeper: a child that happens to
// hold the dataset's address where the keeper keeps it (here on purpose, in the windows by
// chance of the heap) was once found as the keeper and the window crashed as it opened.
void TstSchedGrids::keeperNeverTakesAnotherChild()
{
    Office o;
    db::DataSet ds(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel);
    ds.setSelectSql(u"select CODE, NAIM from CLIGROUP"_qs);
    ds.open();
    QTableView grid;
    grid.setModel(&ds);
    struct Decoy : QObject
    {
        QTableView *grid = nullptr;
        db::DataSet *ds = nullptr;
        char room[256] = {};
    };
    auto *decoy = new Decoy;
    decoy->ds = &ds;
    decoy->setParent(&grid);
    gridkit::showFields(&grid, &ds, {u"NAIM"_qs});
    QVERIFY(grid.isColumnHidden(ds.fieldIndex(u"CODE"_qs)));
    QVERIFY(!grid.isColumnHidden(ds.fieldIndex(u"NAIM"_qs)));
}

void TstSchedGrids::clickMovesNoColumn_data()
{
    QTest::addColumn<QString>("caption");
    for (const QString &caption : kAskingWindows)
        QTest::newRow(qPrintable(caption)) << caption;
}

// Every grid and tree of the window, made narrow enough that its last column begins in sight
// and ends out of it: a click on that column's visible part, on a row other than the current
// one and then on the current row, moves no column sideways, also once the view's delayed
// scroll (and an editor opened by the second click) has come. In "Бригады" the codes stayed
// cut to their last digit.
void TstSchedGrids::clickMovesNoColumn()
{
    QFETCH(QString, caption);
    Office o;
    seedDay(o);
    schedtest::addBrigade(o, 2, u"12"_qs, u"Бригада номер двенадцать"_qs);
    core::MessageScript script;
    script.setDefaultAnswer(false);
    GridWindow g = openWindow(caption);
    QVERIFY(g.w);
    g.w->resize(1000, 700);
    QList<QAbstractItemView *> views;
    for (QAbstractItemView *v : g.w->findChildren<QAbstractItemView *>())
        if ((qobject_cast<QTableView *>(v) || qobject_cast<QTreeView *>(v)) && v->isVisible() && v->model()
            && v->model()->rowCount() > 0 && v->focusPolicy() != Qt::NoFocus)
            views.append(v);
    QVERIFY(!views.isEmpty());
    int walked = 0;
    int columned = 0;   // views of two columns or more, which a click could move sideways
    for (QAbstractItemView *v : std::as_const(views)) {
        auto *table = qobject_cast<QTableView *>(v);
        QHeaderView *h = table ? table->horizontalHeader() : static_cast<QTreeView *>(v)->header();
        int last = -1;
        for (int i = h->count() - 1; i >= 0 && last < 0; --i)
            if (!h->isSectionHidden(h->logicalIndex(i)))
                last = h->logicalIndex(i);
        QVERIFY(last >= 0);
        if (h->count() - h->hiddenSectionCount() > 1)
            ++columned;
        v->horizontalScrollBar()->setValue(0);
        // The view as wide as its last column's start plus a part of it.
        const int part = qMax(8, qMin(24, h->sectionSize(last) / 3));
        for (int round = 0; round < 3; ++round) {
            const int want = h->sectionViewportPosition(last) + part;
            v->setFixedWidth(qMax(40, v->width() + want - v->viewport()->width()));
            QCoreApplication::processEvents();
        }
        const int start = h->sectionViewportPosition(last);
        if (start <= 0 || start + h->sectionSize(last) <= v->viewport()->width())
            continue;   // a single column: nothing beside it to push out of sight
        ++walked;
        const QString name = caption + u'/' + v->objectName();
        const int rows = v->model()->rowCount();
        const int current = v->currentIndex().isValid() ? v->currentIndex().row() : 0;
        const int other = rows > 1 ? (current == 0 ? 1 : 0) : current;
        for (const int row : {other, other}) {
            const QModelIndex cell = v->model()->index(row, last);
            const QRect r = v->visualRect(cell) & v->viewport()->rect();
            if (r.isEmpty())
                continue;
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
            QTest::qWait(QApplication::doubleClickInterval() + 200);
            QVERIFY2(v->horizontalScrollBar()->value() == 0, qPrintable(name));
            if (QWidget *f = QApplication::focusWidget(); f && f != v && v->isAncestorOf(f))
                QTest::keyClick(f, Qt::Key_Escape);   // an editor the second click opened
        }
        v->setMinimumWidth(0);
        v->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    QCOMPARE(walked, columned);
}

void TstSchedGrids::listFollowsQuickKeys_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("keys");
    for (const QString &caption : {u"Отсутствие по уважительным причинам"_qs, u"Увольнительные записки"_qs,
                                   u"Сверхурочные"_qs})
        for (const int keys : {1, 2, 4})
            QTest::addRow("%s, %d keys", qPrintable(caption), keys) << caption << keys;
}

// Arrow keys in the department tree faster than the employees are read (all of them waiting
// when the first is handled): the highlighted department, the one the status line names and
// the one whose employees are listed are the same, after the keys and after every key.
void TstSchedGrids::listFollowsQuickKeys()
{
    QFETCH(QString, caption);
    QFETCH(int, keys);
    Office o;
    QTreeWidget mainTree;
    for (int d = 1; d <= 6; ++d) {
        o.addDepartment(d, u"Цех "_qs + QString::number(d));
        schedtest::addEmployee(o, 10 + d, u"Работник"_qs + QString::number(d), QString::number(100 + d), d);
        core::addDepNode(&mainTree, nullptr, u"Цех "_qs + QString::number(d), d);
    }
    core::setMainTreeDep(&mainTree);
    std::unique_ptr<QDialog> w;
    DeviationBrowser *b = nullptr;
    if (caption == u"Отсутствие по уважительным причинам") {
        auto a = std::make_unique<TFAbsent>();
        b = a->Browser, w = std::move(a);
    } else if (caption == u"Увольнительные записки") {
        auto a = std::make_unique<TFLPass>();
        b = a->Browser, w = std::move(a);
    } else {
        auto a = std::make_unique<TFOverTime>();
        b = a->Browser, w = std::move(a);
    }
    core::setMainTreeDep(nullptr);
    core::MessageScript script;
    w->setWindowState(Qt::WindowNoState);
    b->Period->setPeriod(QDate(2026, 12, 1), QDate(2026, 12, 31));
    b->ComboNDatExit();
    showActive(*w);
    QTreeWidget *tree = b->Tree->TreeDep;
    QVERIFY(b->Tree->selectDep(1));
    tree->setFocus();
    // The list, the status line, the highlight and the current node agree.
    auto agree = [&](int dep) {
        QTreeWidgetItem *current = tree->currentItem();
        QVERIFY(current);
        QCOMPARE(b->CdDep(), dep);
        const QList<QTreeWidgetItem *> highlighted = tree->selectedItems();
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first(), current);
        QCOMPARE(b->Panel2->text(), u"  Подразделение: Цех "_qs + QString::number(dep));
        QVERIFY(b->QSotr->isOpen());
        QCOMPARE(b->QSotr->recordCount(), 1);
        QCOMPARE(b->QSotr->field(u"USER_ID"_qs).toInt(), 10 + dep);
    };
    agree(1);
    // Every key is waiting before the first is handled, as when they come faster than a read.
    QList<int> seen;
    connect(tree, &QTreeWidget::currentItemChanged, this, [&](QTreeWidgetItem *item) {
        seen << (item ? item->data(0, core::DepCodeRole).toInt() : 0);
    });
    for (int i = 0; i < keys; ++i) {
        QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
    }
    QTRY_COMPARE(seen.size(), keys);
    QCoreApplication::processEvents();
    agree(1 + keys);
    // Each key handled on its own, after the list of the one before: the same.
    for (int i = 0; i < qMin(keys, 2); ++i) {
        QTest::keyClick(tree, Qt::Key_Up);
        QCoreApplication::processEvents();
        agree(keys - i);
    }
    QVERIFY(script.texts().isEmpty());
}

QTEST_MAIN(TstSchedGrids)
#include "tst_sched_grids.moc"
