// The report forms' fields as an operator uses them, offscreen: every date field takes a whole
// typed date wherever the field was clicked, and a period typed backwards stays as typed and is
// refused with nothing made.
#include "common/widgets/Messages.h"
#include "core/Globals.h"
#include "core/ReportOpen.h"
#include "reports/DepChoice.h"
#include "reports/TFDisturb.h"
#include "reports/TFParRep.h"
#include "reports/TFPresent.h"
#include "reports/TFRepATerm.h"
#include "reports/TFRepAbs.h"
#include "reports/TFSumZvit.h"
#include "reports/TFTabInOut.h"
#include "reports/TFTravel.h"
#include "reports/tests/ReadBack.h"
#include "timeacc/TFTabForm.h"

#include "common/Clock.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using MakeForm = std::function<std::unique_ptr<QDialog>()>;

// Returns a factory, not a form: Qt Test runs a _data function before init(), so a dialog built
// there would come too early. The test calls the factory once init() has opened the database.
template<typename Form>
MakeForm form()
{
    return [] { return std::make_unique<Form>(); };
}

// Keystrokes reach a widget only while its window is active, so typeInto() needs its dialog to
// have gone through here first.
void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// Clicks into the field's text at `x` (from the left; below 0 from the right) and types `text`,
// then for each of `again` clicks there once more (the field keeping the focus) and types it;
// then leaves the field for `next`.
void typeInto(QDateEdit *field, int x, const QString &text, QWidget *next, const QStringList &again = {})
{
    // The click goes to the line edit inside the field, so `x` counts in that child's coordinates.
    auto *line = field->findChild<QLineEdit *>();
    QVERIFY(line);
    const QPoint at(x >= 0 ? x : line->width() + x, line->height() / 2);
    for (const QString &t : QStringList{text} + again) {
        QTest::mouseClick(line, Qt::LeftButton, {}, at);
        // The inner line edit hands its focus to the date field, so the field is asked here and
        // the keys go to whichever widget holds the focus.
        QVERIFY(field->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), t);
    }
    // Losing the focus makes the field finish its editing, so callers read the date only after
    // this; pending events are delivered first.
    next->setFocus();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so every row opens its own database
// through the ReportDb base and closes it again.
class TstReportsForms : public QObject, reports::tests::ReportDb
{
    Q_OBJECT

private Q_SLOTS:
    void init() { open(QStringLiteral(KORV_TEMPLATE_DIR), {u"Template_SumZvit.xlsx"_s, u"Template_WorkTime.xlsx"_s}, false); }
    void cleanup()
    {
        // Reset here rather than at the end of farPeriodRefused(), because a failed check returns
        // early from the test while cleanup() still runs.
        common::setFixedNow(QDateTime());
        close();
    }

    void everyDateFieldTakesAWholeTypedDate_data()
    {
        QTest::addColumn<MakeForm>("make");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QStringList>("again");   // typed after a click once more
        const QList<QPair<const char *, MakeForm>> forms{
            {"violators", form<TFDisturb>()}, {"absentees", form<TFRepAbs>()},  {"presence", form<TFPresent>()},
            {"summary", form<TFSumZvit>()},   {"worked time", form<TFParRep>()}, {"entries and exits", form<TFTravel>()},
            {"archive", form<TFRepATerm>()}};
        for (const auto &[name, make] : forms) {
            QTest::addRow("%s, clicked on the year", name) << make << -4 << u"20.11.2025"_s << QDate(2025, 11, 20) << QStringList();
            // No separators are typed, so the field itself must split 20112025 into day 20, month
            // 11 and year 2025.
            QTest::addRow("%s, clicked on the month, digits only", name)
                << make << 30 << u"20112025"_s << QDate(2025, 11, 20) << QStringList();
            QTest::addRow("%s, clicked on the day", name) << make << 4 << u"20.11.2025"_s << QDate(2025, 11, 20) << QStringList();
            // The dot has to close a section after a single digit: 1.3.2026 is 1 March 2026.
            QTest::addRow("%s, one-digit day and month", name) << make << -4 << u"1.3.2026"_s << QDate(2026, 3, 1) << QStringList();
            // Two whole dates are typed in one go, without a click between them; the second,
            // 20.11.2025, must replace the first.
            QTest::addRow("%s, a second date typed on", name)
                << make << -4 << u"01.11.202520.11.2025"_s << QDate(2025, 11, 20) << QStringList();
            // The first date is typed, then the same spot is clicked again and `again` is typed.
            // The two dates differ only in the day, 01 against 05, so the expected 5 December
            // shows that the second one won.
            for (const auto &[where, x] : {std::pair{"day", 4}, std::pair{"month", 30}, std::pair{"year", -14}})
                QTest::addRow("%s, a date typed after a click on the %s", name, where)
                    << make << x << u"01.12.2026"_s << QDate(2026, 12, 5) << QStringList{u"05.12.2026"_s};
        }
    }
    void everyDateFieldTakesAWholeTypedDate()
    {
        QFETCH(MakeForm, make);
        QFETCH(int, x);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QStringList, again);
        core::MessageScript msgs;
        const std::unique_ptr<QDialog> w = make();
        showActive(w.get());
        // Fields are found by type, so one added to a form is tested without a change here; the
        // check for an empty list keeps the loop from passing with nothing tried.
        const QList<QDateEdit *> fields = w->findChildren<QDateEdit *>();
        QVERIFY(!fields.isEmpty());
        for (QDateEdit *f : fields) {
            // A field the form keeps hidden cannot be clicked or take the focus.
            if (!f->isVisibleTo(w.get()))
                continue;
            // A start value that no row expects, so typing that is ignored fails the check below.
            f->setDate(QDate(2026, 3, 17));
            typeInto(f, x, typed, w->findChild<QPushButton *>(), again);
            // One row goes through several fields, so the failure text names the field and shows
            // what it holds.
            QVERIFY2(f->date() == date, qPrintable(f->objectName() + u": "_s + f->text()));
        }
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'\n')));
    }

    // The archive's cleared date fields show nothing; a date typed into one is taken whole.
    void clearedDateTakesATypedDate()
    {
        TFRepATerm w;
        showActive(&w);
        w.BBClearClick();
        // The text is checked, not the date, because a QDateEdit keeps a date even while it
        // displays nothing.
        QVERIFY(w.DEStart->text().trimmed().isEmpty());
        typeInto(w.DEStart, 4, u"20.11.2025"_s, w.DEEnd);
        QCOMPARE(w.DEStart->date(), QDate(2025, 11, 20));
    }

    // A start typed after the end moves neither field; the run says the period is wrong and
    // makes nothing.
    void backwardPeriodRefused_data()
    {
        // The last three columns are object names, which the test looks up with findChild() so
        // that one body drives both forms.
        QTest::addColumn<MakeForm>("make");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("run");
        QTest::newRow("summary") << form<TFSumZvit>() << u"DE1"_s << u"DE2"_s << u"BBCreate"_s;
        QTest::newRow("worked time") << form<TFParRep>() << u"DE1"_s << u"DE2"_s << u"BBNext"_s;
    }
    void backwardPeriodRefused()
    {
        QFETCH(MakeForm, make);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, run);
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        const std::unique_ptr<QDialog> w = make();
        // Forms choose the department either through a DepChoice or through a plain combo box,
        // where findData() finds the row by its stored 10, not by position.
        if (auto *dep = w->findChild<reports::DepChoice *>())
            dep->setDepartment(10);
        else
            w->findChild<QComboBox *>(u"ComboDep"_s)->setCurrentIndex(w->findChild<QComboBox *>(u"ComboDep"_s)->findData(10));
        showActive(w.get());
        auto *from = w->findChild<QDateEdit *>(start);
        auto *to = w->findChild<QDateEdit *>(end);
        auto *button = w->findChild<QPushButton *>(run);
        from->setDate(QDate(2026, 3, 1));
        to->setDate(QDate(2026, 3, 10));
        // The period turns backward here, 20 March against an end of 10 March, and stays so once
        // 15 March is typed as the end. A form that pulled the start along would leave it at 10 or
        // 15 March.
        typeInto(from, -4, u"20.03.2026"_s, to);
        typeInto(to, -4, u"15.03.2026"_s, button);
        QCOMPARE(from->date(), QDate(2026, 3, 20));
        QCOMPARE(to->date(), QDate(2026, 3, 15));
        QTest::mouseClick(button, Qt::LeftButton);
        // The whole list is compared, so a second message fails as surely as a missing one.
        QCOMPARE(msgs.texts(), QStringList{u"Некорректно определён период!"_s});
        QVERIFY(opened.opened().isEmpty());
        QVERIFY(QDir(GReportsPath).entryList(QDir::Files).isEmpty());
    }

    // A period that no database holds, ending far past today or longer than five years, is
    // refused with its bound named by every form that takes a period (a month, in the
    // timesheets), in a warning as every refusal; nothing is made, and the dates typed stay.
    void farPeriodRefused_data()
    {
        QTest::addColumn<MakeForm>("make");
        QTest::addColumn<QString>("run");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("refusal");
        // The year in this text follows from the clock fixed in farPeriodRefused(): in 2026 the
        // next year ends on 31.12.2027. Change the two together.
        const QString far = u"Период не может кончаться позже 31.12.2027 (конца следующего года)!"_s;
        const QString longer = u"Период не может быть длиннее 5 лет!"_s;
        const QList<std::tuple<const char *, MakeForm, QString>> periods{
            {"worked time", form<TFParRep>(), u"BBNext"_s},
            {"summary", form<TFSumZvit>(), u"BBCreate"_s},
            {"entries and exits", form<TFTravel>(), u"BBDoIt"_s},
            {"archive", form<TFRepATerm>(), u"BBFiltr"_s}};
        for (const auto &[name, make, run] : periods) {
            // This period also exceeds five years, yet a single message is expected, so the bound
            // on the end must be reported ahead of the length.
            QTest::addRow("%s, to 31.12.9999", name) << make << run << QDate(2026, 12, 1) << QDate(9999, 12, 31) << far;
            // Six full years that end before the fixed today of 17.12.2026, so only the length is
            // wrong.
            QTest::addRow("%s, six years", name) << make << run << QDate(2020, 12, 1) << QDate(2026, 11, 30) << longer;
        }
        QTest::newRow("timesheet, December 3000") << form<TFTabForm>() << u"BBNext"_s << QDate(3000, 12, 1)
                                                 << QDate(3000, 12, 31) << far;
        // January 2028 is the first month past the bound.
        QTest::newRow("in/out timesheet, January 2028") << form<TFTabInOut>() << u"BBNext"_s << QDate(2028, 1, 1)
                                                       << QDate(2028, 1, 31) << far;
    }
    void farPeriodRefused()
    {
        QFETCH(MakeForm, make);
        QFETCH(QString, run);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, refusal);
        // Set before the form is made, so a date it takes from this clock while being built is
        // already the fixed one.
        common::setFixedNow(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        addEmployee({.uid = 1, .surname = u"Антонов"_s, .tabn = u"0042"_s, .deps = {10}, .card = 501, .days = {}});
        core::MessageScript msgs;
        core::ReportOpenScript opened;
        const std::unique_ptr<QDialog> w = make();
        // The forms differ in their selectors, so each is filled only where it exists.
        if (auto *dep = w->findChild<reports::DepChoice *>())
            dep->setDepartment(10);
        if (auto *deps = w->findChild<QComboBox *>(u"ComboDep"_s))
            deps->setCurrentIndex(deps->findData(10));
        if (auto *people = w->findChild<QComboBox *>(u"ComboSotr"_s))
            people->setCurrentIndex(people->findText(u"Антонов Иван Иванович"_s));
        const QList<QDateEdit *> dates = w->findChildren<QDateEdit *>();
        // A form with a month list gets its year and month from `to` alone, and the year box goes
        // by either of two names. The list counts from 0, so December is index 11.
        if (auto *months = w->findChild<QComboBox *>(u"ComboMes"_s)) {
            w->findChild<QSpinBox *>(u"CEPer"_s) ? w->findChild<QSpinBox *>(u"CEPer"_s)->setValue(to.year())
                                                 : w->findChild<QSpinBox *>(u"SEGod"_s)->setValue(to.year());
            months->setCurrentIndex(to.month() - 1);
        } else {
            // The first two date fields found are taken as start and end, so this relies on the
            // order in which the form creates them.
            QVERIFY(dates.size() >= 2);
            dates[0]->setDate(from);
            dates[1]->setDate(to);
        }
        showActive(w.get());
        auto *button = w->findChild<QPushButton *>(run);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(msgs.texts(), QStringList{refusal});
        // One kind of box for a refusal in every window, and what was typed stays.
        QCOMPARE(msgs.shown().first().kind, core::MessageKind::Warning);
        // Only forms with date fields are read back; in the timesheets `from` was never entered.
        if (!w->findChild<QComboBox *>(u"ComboMes"_s)) {
            QCOMPARE(dates[0]->date(), from);
            QCOMPARE(dates[1]->date(), to);
        }
        QVERIFY(opened.opened().isEmpty());
        QVERIFY(QDir(GReportsPath).entryList(QDir::Files).isEmpty());
    }
};

// Creates the QApplication that widgets need; the .moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstReportsForms)
#include "tst_reports_forms.moc"
