// The timesheet windows offscreen on a fresh database, messages through the script: the
// totals settings window's saves and refusals, the timesheet dialog's validation, and a
// working-time use timesheet built from the dialog.
#include "timeacc/TDTab.h"
#include "timeacc/TFParReports.h"
#include "timeacc/TFReportRun.h"
#include "timeacc/TFTabForm.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/tests/OfficeFixture.h"
#include "core/tests/GlobalsGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

class TestTimesheetWindows : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

    std::unique_ptr<core::tests::Office> office;

    static int rowOf(QTableWidget *g, const QString &text)
    {
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, 0) && g->item(r, 0)->text() == text)
                return r;
        return -1;
    }

private Q_SLOTS:
    void init() { m_globals.emplace(); office = std::make_unique<core::tests::Office>(); }
    void cleanup() { office.reset(); m_globals.reset(); }

    void totalsSettings()
    {
        core::MessageScript script;
        TFParReports w;
        QCOMPARE(w.GridTab->rowCount(), 3);
        const int standard = rowOf(w.GridTab, u"Табель учета рабочего времени"_qs);
        QVERIFY(standard >= 0);
        w.GridTab->setCurrentCell(standard, 0);
        QCOMPARE(w.GridCol->rowCount(), 6);
        QCOMPARE(w.LTab->text(), u"для отчета \"Табель учета рабочего времени\""_qs);

        // A standard type's name stays.
        w.GridTab->item(standard, 0)->setText(u"Другое имя"_qs);
        QVERIFY(w.postType().startsWith(u"Это стандартный отчет"_qs));
        QVERIFY(w.deleteType().startsWith(u"Удаление этой формы табеля запрещено!"_qs));

        // A new type: a service column is refused and the row stays as typed; a lower-case
        // column name is saved as typed.
        w.SBTabCancel->click();
        script.clear();
        w.addType();
        const int r = w.GridTab->currentRow();
        w.GridTab->item(r, 0)->setText(u"Свой табель"_qs);
        w.GridTab->item(r, 1)->setText(u"WDAY"_qs);
        QVERIFY(w.postType().startsWith(u"Колонка WDAY таблицы TIPE_ABS является служебной!"_qs));
        QCOMPARE(w.GridTab->item(r, 1)->text(), u"WDAY"_qs);
        w.GridTab->item(r, 1)->setText(u"colt13"_qs);
        QCOMPARE(w.postType(), QString());
        const int saved = rowOf(w.GridTab, u"Свой табель"_qs);
        QVERIFY(saved >= 0);
        QCOMPARE(w.GridTab->item(saved, 1)->text(), u"colt13"_qs);
        QCOMPARE(w.GridTab->currentRow(), saved);

        // Its first column gets number 1, the next 2; a duplicate number is refused.
        for (const char16_t *title : {u"Отгулы", u"Прогулы"}) {
            w.addColumn();
            w.GridCol->item(w.GridCol->currentRow(), 1)->setText(QString::fromUtf16(title));
            QCOMPARE(w.postColumn(), QString());
        }
        QCOMPARE(w.GridCol->rowCount(), 2);
        QCOMPARE(w.GridCol->item(0, 0)->text(), u"1"_qs);
        QCOMPARE(w.GridCol->item(1, 0)->text(), u"2"_qs);
        w.GridCol->setCurrentCell(1, 0);
        w.GridCol->item(1, 0)->setText(u"1"_qs);
        QCOMPARE(w.postColumn(), u"В данном отчете уже есть колонка с таким номером!"_qs);
        QCOMPARE(w.moveColumn(true), u"Сначала сохраните изменения!"_qs);
        w.SBRefreshClick();
        w.GridCol->setCurrentCell(1, 0);
        QCOMPARE(w.moveColumn(true), QString());
        QCOMPARE(w.GridCol->item(0, 1)->text(), u"Прогулы"_qs);
        QCOMPARE(w.GridCol->currentRow(), 0);

        // Deleting the type asks, then takes its columns with it.
        script.answer(true);
        QCOMPARE(w.deleteType(), QString());
        QVERIFY(script.contains(u"Удалить запись"_qs));
        QCOMPARE(w.GridTab->rowCount(), 3);
        QCOMPARE(office->scalar(u"select count(*) from TAB_REP_COL where COD_TR > 3"_qs).toInt(), 0);
    }

    // Every column title of both grids shows whole in the window as it opens.
    void totalsSettingsTitlesWhole()
    {
        TFParReports w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QTableWidget *g : {w.GridTab, w.GridCol}) {
            const QHeaderView *h = g->horizontalHeader();
            for (int c = 0; c < g->columnCount(); ++c)
                QVERIFY2(h->sectionSize(c) >= h->sectionSizeHint(c),
                         qPrintable(g->horizontalHeaderItem(c)->text() + u": "_qs + QString::number(h->sectionSize(c))
                                    + u" < "_qs + QString::number(h->sectionSizeHint(c))));
            const int used = h->sectionPosition(g->columnCount() - 1) + h->sectionSize(g->columnCount() - 1);
            QVERIFY2(used <= g->viewport()->width(), qPrintable(QString::number(used)));
        }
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
