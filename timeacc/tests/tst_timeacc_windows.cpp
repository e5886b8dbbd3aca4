// The timesheet windows offscreen on a fresh database, messages through the script: the
// totals settings window's saves and refusals, the timesheet dialog's validation, and a
// working-time use timesheet built from the dialog.
#include "timeacc/TDTab.h"
#include "timeacc/TFParReports.h"
#include "core/TFReportRun.h"
#include "timeacc/TFTabForm.h"

#include "common/IniFile.h"
#include "core/DbNavigator.h"
#include "db/DataSet.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/tests/OfficeFixture.h"
#include "core/tests/GlobalsGuard.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/LockWaits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <optional>
#include <thread>

class TestTimesheetWindows : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

    std::unique_ptr<core::tests::Office> office;

    static void showActive(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    // Types a text into a cell and ends the editor with Enter: the row stays in edit.
    static void typeInto(QTableView *grid, db::DataSet *ds, const QString &field, const QString &text)
    {
        grid->setFocus();
        const QModelIndex idx = ds->index(ds->currentRow(), ds->fieldIndex(field));
        grid->setCurrentIndex(idx);
        grid->edit(idx);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        editor->selectAll();
        editor->insert(text);   // as typed (key clicks carry Latin letters only)
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    }

    QString columnText(int code, const char *field)
    {
        return office->scalar(u"select "_qs + QLatin1String(field) + u" from TAB_REP_COL where CODE = :c"_qs, {{u"c"_qs, code}})
            .toString();
    }

private Q_SLOTS:
    void init() { m_globals.emplace(); office = std::make_unique<core::tests::Office>(); }
    void cleanup() { office.reset(); m_globals.reset(); }

    // The grids save what was typed whichever way the operator leaves it: a column row edited
    // and left for the next, a column row edited and another type chosen, a type name typed and
    // "Выход"; an untouched new column goes, and a column missing its number keeps the type and
    // the window where they are, saying what is missing.
    void totalsSettings()
    {
        office->exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (1001, 'Цеховой табель', 'COLT13', '0')"_qs);
        office->exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (1002, 1001, 1, 0, 'Отгулы')"_qs);
        office->exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (1003, 1001, 2, 0, 'Прогулы')"_qs);
        office->exec(u"alter sequence GEN_TAB_REP restart with 2000"_qs);
        core::MessageScript script;
        TFParReports w;
        showActive(w);
        QCOMPARE(w.QTabRep->recordCount(), 4);
        QVERIFY(w.QTabRep->locateKey(1001));
        QCOMPARE(w.LTab->text(), u"для отчета \"Цеховой табель\""_qs);
        QCOMPARE(w.QCol->recordCount(), 2);

        // The first column's title typed, then down to the next row: the first is stored.
        typeInto(w.GridCol, w.QCol, u"TTL_COL"_qs, u"Отгулы за свой счет"_qs);
        QTest::keyClick(w.GridCol, Qt::Key_Down);
        QCOMPARE(w.QCol->currentRow(), 1);
        QCOMPARE(columnText(1002, "TTL_COL"), u"Отгулы за свой счет"_qs);
        // The second one's code typed, then the first type chosen by the navigator, the focus
        // still in the columns: the column is stored before the type changes.
        typeInto(w.GridCol, w.QCol, u"KOD_COL"_qs, u"ПР"_qs);
        QTest::mouseClick(w.NavTab->button(core::DbNavigator::First), Qt::LeftButton);
        QCOMPARE(columnText(1003, "KOD_COL"), u"ПР"_qs);
        QVERIFY(w.QTabRep->field(u"CODE"_qs).toInt() != 1001);
        QCOMPARE(w.QCol->param(u"pCD"_qs), w.QTabRep->field(u"CODE"_qs));
        QVERIFY(script.texts().isEmpty());

        // A column whose number was emptied: the type stays, the window stays open.
        QVERIFY(w.QTabRep->locateKey(1001));
        w.QCol->first();
        w.QCol->setField(u"NUMCOL"_qs, QVariant());
        QTest::mouseClick(w.NavTab->button(core::DbNavigator::First), Qt::LeftButton);
        QCOMPARE(w.QTabRep->field(u"CODE"_qs).toInt(), 1001);
        const QStringList missing{u"Не заполнено поле \"№ колонки\"."_qs};
        QCOMPARE(script.texts(), missing);
        script.clear();
        w.reject();   // asked, "Да": refused as it stands
        QVERIFY(w.isVisible());
        QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs} + missing);
        QCOMPARE(w.QCol->state(), db::DataSet::State::Edit);
        w.QCol->cancel();
        script.clear();

        // Moving a column: refused while one is being edited, then the second goes up.
        w.QCol->last();
        w.QCol->setField(u"KOD_COL"_qs, u"П"_qs);
        QCOMPARE(w.SBUpClick(), u"Сначала сохраните изменения!"_qs);
        w.QCol->cancel();
        QCOMPARE(w.SBUpClick(), QString());
        QCOMPARE(w.QCol->currentRow(), 0);
        QCOMPARE(w.QCol->field(u"TTL_COL"_qs).toString(), u"Прогулы"_qs);
        script.clear();

        // An untouched new column, then the type's name typed and "Выход": asked; "Отмена" goes
        // back to the name as typed, and at the next "Выход" "Да" stores the name; the empty
        // column is not stored.
        QTest::mouseClick(w.NavCol->button(core::DbNavigator::Insert), Qt::LeftButton);
        QCOMPARE(w.QCol->state(), db::DataSet::State::Insert);
        typeInto(w.GridTab, w.QTabRep, u"NAIM_K"_qs, u"Цеховой табель 2"_qs);
        QCOMPARE(w.QTabRep->state(), db::DataSet::State::Edit);
        script.answer(core::Answer::Cancel);
        QTest::mouseClick(w.SBExit, Qt::LeftButton);
        QVERIFY(w.isVisible());
        QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
        QCOMPARE(w.QTabRep->state(), db::DataSet::State::Edit);
        QCOMPARE(w.QTabRep->field(u"NAIM_K"_qs).toString(), u"Цеховой табель 2"_qs);
        QCOMPARE(office->scalar(u"select NAIM_K from TAB_REP where CODE = 1001"_qs).toString(), u"Цеховой табель"_qs);
        script.clear();
        QTest::mouseClick(w.SBExit, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
        QCOMPARE(office->scalar(u"select NAIM_K from TAB_REP where CODE = 1001"_qs).toString(), u"Цеховой табель 2"_qs);
        QCOMPARE(office->scalar(u"select count(*) from TAB_REP_COL where COD_TR = 1001"_qs).toInt(), 2);
    }

    // "Обновить данные" while a column is being typed: the column is saved first and the list
    // then shows another operator's new column too. A column that cannot be saved keeps what
    // was typed, says why, and the list is not read again over it.
    void totalsRefreshSavesTheColumnFirst()
    {
        office->exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (1001, 'Цеховой табель', 'COLT13', '0')"_qs);
        office->exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (1002, 1001, 1, 0, 'Отгулы')"_qs);
        office->exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (1003, 1001, 2, 0, 'Прогулы')"_qs);
        core::MessageScript script;
        TFParReports w;
        showActive(w);
        QVERIFY(w.QTabRep->locateKey(1001));
        office->exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (1004, 1001, 3, 0, 'Больничные')"_qs);

        // The title typed, its editor still open.
        w.GridCol->setFocus();
        const QModelIndex idx = w.QCol->index(0, w.QCol->fieldIndex(u"TTL_COL"_qs));
        w.GridCol->setCurrentIndex(idx);
        w.GridCol->edit(idx);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && w.GridCol->isAncestorOf(editor));
        editor->selectAll();
        editor->insert(u"Отгулы за свой счет"_qs);
        QTest::mouseClick(w.SBRefresh, Qt::LeftButton);
        QVERIFY(script.texts().isEmpty());
        QCOMPARE(columnText(1002, "TTL_COL"), u"Отгулы за свой счет"_qs);
        QCOMPARE(w.QCol->recordCount(), 3);
        QCOMPARE(w.QCol->state(), db::DataSet::State::Browse);

        office->exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (1005, 1001, 4, 0, 'Неявки')"_qs);
        QVERIFY(w.QCol->locateKey(1003));
        typeInto(w.GridCol, w.QCol, u"TTL_COL"_qs, u"Прогулы без причины"_qs);
        w.QCol->setField(u"NUMCOL"_qs, QVariant());
        QTest::mouseClick(w.SBRefresh, Qt::LeftButton);
        QCOMPARE(script.texts(), QStringList{u"Не заполнено поле \"№ колонки\"."_qs});
        QCOMPARE(w.QCol->state(), db::DataSet::State::Edit);
        QCOMPARE(w.QCol->field(u"TTL_COL"_qs).toString(), u"Прогулы без причины"_qs);
        QCOMPARE(w.QCol->recordCount(), 3);
        QCOMPARE(columnText(1003, "TTL_COL"), u"Прогулы"_qs);
    }

    // Another operator deletes a type (its columns with it) while this one saves a column of
    // it, renames it or deletes it too: the save waits for him and then says that the type was
    // deleted, never the engine's own words.
    void totalsTypeDeletedMeanwhile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("waiting");   // the statement of this operator's save that waits, whole
        const QString gone = u"Этот табель удален другим оператором."_qs;
        const QString typeLock = u"update TAB_REP set CODE = CODE where CODE = :pC"_qs;
        QTest::newRow("a column saved") << "column" << QStringList{gone} << typeLock;
        QTest::newRow("the type renamed") << "rename"
                                          << QStringList{u"Запись не сохранена: её изменил или удалил другой "
                                                         "пользователь. Обновите данные и повторите."_qs}
                                          << u"select NAIM_K from TAB_REP where CODE = :OLD_CODE with lock"_qs;
        QTest::newRow("the type deleted") << "delete" << QStringList{u"Удалить запись"_qs, gone} << typeLock;
    }
    void totalsTypeDeletedMeanwhile()
    {
        dbtest::LongLockWaits longWaits;   // no wait of this test ends before it is seen
        QFETCH(QString, action);
        QFETCH(QStringList, texts);
        QFETCH(QString, waiting);
        office->exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (1001, 'Цеховой табель', 'COLT13', '0')"_qs);
        office->exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (1002, 1001, 1, 0, 'Отгулы')"_qs);
        core::MessageScript script;
        TFParReports w;
        QVERIFY(w.QTabRep->locateKey(1001));
        QVERIFY(w.QCol->locateKey(1002));
        if (action == u"column"_qs)
            w.QCol->setField(u"TTL_COL"_qs, u"Отгулы за свой счет"_qs);
        else if (action == u"rename"_qs)
            w.QTabRep->setField(u"NAIM_K"_qs, u"Табель цеха"_qs);

        // The other operator's delete, as his window runs it, not committed yet.
        db::Connection other;
        other.open(office->tdb.params());
        db::Transaction b(other);
        db::Query(other, b, u"update TAB_REP set CODE = CODE where CODE = 1001"_qs).exec();
        db::Query(other, b, u"delete from TAB_REP_COL where COD_TR = 1001"_qs).exec();
        db::Query(other, b, u"delete from TAB_REP where CODE = 1001"_qs).exec();
        dbtest::CommitOnceSeenWaiting commitLater(office->tdb.params(), b, dbtest::LockStatement::text(waiting));
        if (action == u"column"_qs)
            w.SBRefreshClick();
        else if (action == u"rename"_qs)
            w.NavTab->doPost();
        else
            w.NavTab->doDelete();
        QVERIFY(commitLater.finish());
        QCOMPARE(script.texts(), texts);
        QCOMPARE(office->scalar(u"select count(*) from TAB_REP where CODE = 1001"_qs).toInt(), 0);
        QCOMPARE(office->scalar(u"select count(*) from TAB_REP_COL where CODE = 1002"_qs).toInt(), 0);
    }

    // Deleting a type asks, then takes its columns with it; a standard type is refused first.
    void totalsSettingsDelete()
    {
        office->exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (1001, 'Цеховой табель', 'COLT13', '0')"_qs);
        office->exec(u"insert into TAB_REP_COL (CODE, COD_TR, NUMCOL, NN, TTL_COL) values (1002, 1001, 1, 0, 'Отгулы')"_qs);
        core::MessageScript script;
        TFParReports w;
        QVERIFY(w.QTabRep->locateKey(1));
        QVERIFY(!w.NavTab->doDelete());
        QCOMPARE(script.texts(), QStringList{u"Удаление этой формы табеля запрещено! Вы можете только редактировать список итоговых колонок."_qs});
        QVERIFY(w.QTabRep->locateKey(1001));
        script.clear();
        script.answer(true);
        QVERIFY(w.NavTab->doDelete());
        QCOMPARE(script.texts(), QStringList{u"Удалить запись"_qs});
        QCOMPARE(office->scalar(u"select count(*) from TAB_REP_COL where COD_TR = 1001"_qs).toInt(), 0);
        QCOMPARE(w.QTabRep->recordCount(), 3);
    }

    // Every column title of both grids shows whole in the window as it opens, its words whole.
    void totalsSettingsTitlesWhole()
    {
        TFParReports w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList titles;
        for (QTableView *g : {w.GridTab, w.GridCol}) {
            const QHeaderView *h = g->horizontalHeader();
            int last = -1;
            for (int c = 0; c < h->count(); ++c) {
                if (h->isSectionHidden(c))
                    continue;
                titles << g->model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(h->sectionSize(c) >= h->sectionSizeHint(c),
                         qPrintable(g->model()->headerData(c, Qt::Horizontal).toString() + u": "_qs
                                    + QString::number(h->sectionSize(c)) + u" < "_qs
                                    + QString::number(h->sectionSizeHint(c))));
                if (last < 0 || h->sectionPosition(c) > h->sectionPosition(last))
                    last = c;
            }
            QVERIFY(last >= 0);
            const int used = h->sectionPosition(last) + h->sectionSize(last);
            QVERIFY2(used <= g->viewport()->width(), qPrintable(QString::number(used)));
        }
        QVERIFY2(titles.contains(u"№ колонки"_qs), qPrintable(titles.join(u" | "_qs)));
        for (const QString &t : titles)
            QVERIFY2(t == t.simplified() && !t.contains(QRegularExpression(u"\\w- \\w"_qs)), qPrintable(t));
    }

    void timesheetValidation_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("department not chosen") << "dep" << 1 << "Выберите подразделение!";
        QTest::newRow("employee not chosen") << "emp" << 1 << "Выберите сотрудника!";
        QTest::newRow("brigade not chosen") << "brig" << 1 << "Выберите бригаду!";
        QTest::newRow("type without totals column setting")
            << "all" << 0 << "В режиме \"Настройка итоговой части табелей\" не выполнены настройки для этого табеля!";
    }
    void timesheetValidation()
    {
        QFETCH(QString, scope);
        QFETCH(int, type);
        QFETCH(QString, message);
        if (type == 0)
            office->exec(u"update TAB_REP set COL_TABS = null where CODE = 1"_qs);
        core::MessageScript script;
        TFTabForm w;
        w.setType(1);
        if (scope == u"dep"_qs) {
            w.RBDep->setChecked(true);
            w.ComboDep->setCurrentIndex(-1);
        } else if (scope == u"emp"_qs) {
            w.RBSotr->setChecked(true);
            w.ComboSt->setCurrentIndex(-1);
        } else if (scope == u"brig"_qs) {
            w.RBBrig->setChecked(true);
            w.ComboBrig->setCurrentIndex(-1);
        } else {
            w.RBAll->setChecked(true);
        }
        QCOMPARE(w.BBNextClick(), message);
        QCOMPARE(script.texts(), QStringList{message});
    }

    // The attachment ended under the open window (the server restarted, an administrator cut
    // it): the check of the type's settings cannot read them and says the connection was lost,
    // never that the settings are missing; the next click attaches again and goes on.
    void lostConnectionIsNotMissingSettings()
    {
        core::MessageScript script;
        script.setDefaultAnswer(false);
        TFTabForm w;
        w.setType(1);
        w.RBAll->setChecked(true);
        const QVariant id = [] {
            db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
            db::Query q(MainDM->pFIBdbUrv, tr, u"select CURRENT_CONNECTION from RDB$DATABASE"_qs);
            return q.scalar();
        }();
        office->exec(u"delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id"_qs, {{u"id"_qs, id}});

        const QString shown = w.BBNextClick();
        QVERIFY2(shown.contains(db::connectionLostText()), qPrintable(shown));
        QVERIFY(!shown.contains(u"не выполнены настройки"_qs));
        QCOMPARE(script.texts(), QStringList{shown});

        w.BBNextClick();
        for (const QString &t : script.texts().mid(1)) {
            QVERIFY2(!t.contains(db::connectionLostText()), qPrintable(t));
            QVERIFY2(!t.contains(u"не выполнены настройки"_qs), qPrintable(t));
        }
        db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
        db::Query q(MainDM->pFIBdbUrv, tr, u"select CURRENT_CONNECTION from RDB$DATABASE"_qs);
        QVERIFY(q.scalar() != id);
    }

    // Typing in the employee field chooses the employee, whatever scope was chosen before: a
    // name of nobody is refused (neither the department's timesheet nor the all-departments
    // question follows), a name of the list is that employee.
    void typedEmployeeChoosesTheScope_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("found");
        const QString settings = u"В режиме \"Настройка итоговой части табелей\" не выполнены настройки для этого табеля!"_qs;
        QTest::newRow("department before, nobody typed") << u"dep"_qs << u"Никтоев"_qs << u"Выберите сотрудника!"_qs << false;
        QTest::newRow("all departments before, nobody typed") << u"all"_qs << u"Никтоев"_qs << u"Выберите сотрудника!"_qs << false;
        QTest::newRow("brigade before, nobody typed") << u"brig"_qs << u"Ник"_qs << u"Выберите сотрудника!"_qs << false;
        // Taken as the employee, the run goes on to the type's settings (none here).
        QTest::newRow("department before, a name typed whole") << u"dep"_qs << u"сидоров сидор петрович"_qs << settings << true;
        QTest::newRow("all departments before, a name typed whole") << u"all"_qs << u"Сидоров Сидор Петрович "_qs << settings << true;
    }
    void typedEmployeeChoosesTheScope()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(bool, found);
        office->addDepartment(10, u"Цех"_qs);
        office->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPARTMENT_ID) "
                     "values (7, 'Сидоров', 'Сидор', 'Петрович', 1, 10)"_qs);
        office->exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (1, '01', 'Первая', 10)"_qs);
        office->exec(u"update TAB_REP set COL_TABS = null where CODE = 1"_qs);
        core::MessageScript script;
        TFTabForm w;
        w.setType(1);
        if (before == u"dep"_qs) {
            w.ComboDep->setCurrentIndex(w.ComboDep->findData(10));
            QVERIFY(w.RBDep->isChecked());
        } else if (before == u"brig"_qs) {
            w.ComboBrig->setCurrentIndex(0);
            QVERIFY(w.RBBrig->isChecked());
        } else {
            w.RBAll->setChecked(true);
        }
        // Typed key by key, as an operator does (QTest::keyClicks takes Latin letters only).
        for (const QChar c : typed) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w.ComboSt->lineEdit(), &press);
        }
        QVERIFY(w.RBSotr->isChecked());
        QCOMPARE(w.BBNextClick(), message);
        QCOMPARE(script.texts(), QStringList{message});
        QCOMPARE(w.ComboSt->currentData().toInt(), found ? 7 : 0);
        if (found)
            QCOMPARE(w.ComboSt->currentText(), u"Сидоров Сидор Петрович"_qs);
    }

    // A surname typed into "Для сотрудника" with a click into the field, while another scope is
    // chosen: the first key switches the scope and is kept with every key after it.
    void firstKeyKeptWhenTheScopeSwitches_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("department chosen") << u"dep"_qs;
        QTest::newRow("brigade chosen") << u"brig"_qs;
        QTest::newRow("all departments chosen") << u"all"_qs;
        QTest::newRow("employee chosen already") << u"emp"_qs;
    }
    void firstKeyKeptWhenTheScopeSwitches()
    {
        QFETCH(QString, before);
        office->addDepartment(10, u"Цех"_qs);
        office->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPARTMENT_ID) values "
                     "(7, 'Nikitin', 'Nikolai', 'Petrovich', 1, 10)"_qs);
        office->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPARTMENT_ID) values "
                     "(8, 'Ivanov', 'Ivan', 'Ivanovich', 1, 10)"_qs);
        office->exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (1, '01', 'Первая', 10)"_qs);
        core::MessageScript script;
        TFTabForm w;
        w.setType(1);
        if (before == u"dep"_qs)
            w.ComboDep->setCurrentIndex(w.ComboDep->findData(10));
        else if (before == u"brig"_qs)
            w.ComboBrig->setCurrentIndex(0);
        else if (before == u"emp"_qs)
            w.ComboSt->setCurrentIndex(w.ComboSt->findData(8));
        else
            w.RBAll->setChecked(true);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit *field = w.ComboSt->lineEdit();
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        if (before == u"emp"_qs)
            field->selectAll();   // the name shown is typed over
        const QString typed = u"Nikitin"_qs;
        for (int i = 0; i < typed.size(); ++i) {
            // The keys go where the focus is, as on the screen.
            QTest::keyClicks(QApplication::focusWidget(), typed.mid(i, 1));
            QVERIFY(w.RBSotr->isChecked());
            QVERIFY2(field->text().startsWith(typed.left(i + 1), Qt::CaseInsensitive),
                     qPrintable(QString::number(i) + u": "_qs + field->text()));
        }
        QVERIFY(script.texts().isEmpty());
    }

    // Type 3 for a department with the departments below it: one workbook, opened.
    void workingTimeUseFromDialog()
    {
        dbtest::TestDatabase::Options o;
        db::SampleOptions so;
        so.employees = 6;
        so.months = 1;
        so.firstMonth = QDate(2024, 5, 1);
        o.sample = so;
        office.reset();
        office = std::make_unique<core::tests::Office>(o);
        TDTab tab(office->dm->pFIBdbUrv, office->dm->pFIBTrUrvSel);
        DTab = &tab;
        QTemporaryDir dir;
        GProgDir = dir.path() + u"/"_qs;
        GReportsPath = dir.path() + u"/out/"_qs;
        QVERIFY(QFile::copy(QStringLiteral(KORV_TEMPLATE_DIR "/Template_Tab1.xlsx"), GProgDir + u"Template_Tab1.xlsx"_qs));
        core::MessageScript script;
        core::ReportOpenScript opened;
        ErrorListScript lists;

        TFTabForm w;
        w.setType(3);
        QVERIFY(w.ChBrig->isVisibleTo(&w));
        QVERIFY(!w.GBRecv->isVisibleTo(&w));
        w.ComboMes->setCurrentIndex(4);
        w.CEPer->setValue(2024);
        w.ComboDep->setCurrentIndex(w.ComboDep->findText(u"Предприятие"_qs));   // the sample's top department
        QVERIFY(w.ComboDep->currentIndex() >= 0);
        w.ChIn->setChecked(true);
        w.ChBrig->setChecked(true);
        QCOMPARE(w.BBNextClick(), QString());
        QCOMPARE(opened.opened().size(), 1);
        QVERIFY2(opened.opened().first().endsWith(u" включая вложенные  Табель_ за 5-2024.xlsx"_qs),
                 qPrintable(opened.opened().first()));
        QVERIFY(QFile::exists(opened.opened().first()));
        QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'\n')));

        DTab = nullptr;
        GProgDir.clear();
        GReportsPath.clear();
    }

    // A type that no layout builds: nothing is made, the dialog says so and stays open.
    void otherTypeBuildsNothing()
    {
        office->exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (4, 'Свой табель', 'COLT13', '0')"_qs);
        core::MessageScript script;
        core::ReportOpenScript opened;
        TFTabForm w;
        w.show();
        w.setType(4);
        QCOMPARE(w.ComboTab->currentData().toInt(), 4);
        w.RBAll->setChecked(true);
        const QString said = w.BBNextClick();
        QCOMPARE(said, u"Табели этого типа программа не формирует. Выберите другой тип табеля."_qs);
        QCOMPARE(script.texts(), QStringList{said});
        QVERIFY(opened.opened().isEmpty());
        QVERIFY(w.isVisible());
    }

    // The dialog comes back where and as large as it was left, through the settings file.
    void timesheetPlacementKept()
    {
        QTemporaryDir dir;
        common::IniFile ini(dir.filePath(u"Korvantis.INI"_qs));
        GIniFile = &ini;
        const QRect left(40, 50, 700, 440);
        {
            TFTabForm w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.setGeometry(left);
            QTRY_COMPARE(w.geometry().size(), left.size());
        }
        QCOMPARE(ini.readInteger(u"TFTabForm"_qs, u"Width"_qs, 0), left.width());
        QCOMPARE(ini.readInteger(u"TFTabForm"_qs, u"Height"_qs, 0), left.height());
        TFTabForm again;
        QCOMPARE(again.size(), left.size());
        QCOMPARE(QPoint(ini.readInteger(u"TFTabForm"_qs, u"Left"_qs, -1), ini.readInteger(u"TFTabForm"_qs, u"Top"_qs, -1)),
                 again.pos());
        GIniFile = nullptr;
    }

    // The brigade box: for layout 1 it puts each brigade on a sheet of its own, the P-5 and
    // layout 3 sort by brigade.
    void brigadeBoxFollowsType()
    {
        TFTabForm w;
        w.setType(1);
        QCOMPARE(w.ChBrig->text(), u"Побригадно на отдельных листах"_qs);
        QVERIFY(w.ChBrig->isVisibleTo(&w));
        w.setType(3);
        QCOMPARE(w.ChBrig->text(), u"С сортировкой по бригадам"_qs);
        QVERIFY(w.ChBrig->isVisibleTo(&w));
        w.setType(2);
        QCOMPARE(w.ChBrig->text(), u"С сортировкой по бригадам"_qs);
        QVERIFY(w.ChBrig->isVisibleTo(&w));
    }
};

QTEST_MAIN(TestTimesheetWindows)
#include "tst_timeacc_windows.moc"
