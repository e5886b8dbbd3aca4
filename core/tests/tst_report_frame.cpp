// The frame every report run holds its form in (the timesheets', the reports', the schedule
// report's): the period a run may cover, and the form held while the run goes on.
#include "core/ReportPeriod.h"
#include "core/TFReportRun.h"

#include "common/widgets/Messages.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestReportFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodBounds_data();
    void periodBounds();
    void windowHeldWhileRunning();
};

void TestReportFrame::periodBounds_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("refusal");
    const QString far = u"Период не может кончаться позже 31.12.2027 (конца следующего года)!"_qs;
    const QString longer = u"Период не может быть длиннее 5 лет!"_qs;
    QTest::newRow("to the end of next year") << QDate(2027, 12, 1) << QDate(2027, 12, 31) << QString();
    QTest::newRow("a day past it") << QDate(2027, 12, 1) << QDate(2028, 1, 1) << far;
    QTest::newRow("to 31.12.9999") << QDate(2026, 12, 1) << QDate(9999, 12, 31) << far;
    QTest::newRow("begins past it") << QDate(2030, 1, 1) << QDate(2029, 1, 1) << far;
    QTest::newRow("five years") << QDate(2021, 1, 1) << QDate(2025, 12, 31) << QString();
    QTest::newRow("five years and a day") << QDate(2021, 1, 1) << QDate(2026, 1, 1) << longer;
    QTest::newRow("from the year 1") << QDate(1, 1, 1) << QDate(2026, 12, 17) << longer;
    QTest::newRow("open start") << QDate() << QDate(2027, 1, 1) << QString();
    QTest::newRow("open start, far end") << QDate() << QDate(2100, 1, 1) << far;
    QTest::newRow("open end") << QDate(1990, 1, 1) << QDate() << QString();
}

// A period runs when it ends by the end of next year and covers at most five years; an open
// end is no bound.
void TestReportFrame::periodBounds()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, refusal);
    QCOMPARE(core::periodRefusal(from, to, QDate(2026, 12, 17)), refusal);
}

void TestReportFrame::windowHeldWhileRunning()
{
    QDialog form;
    auto *lay = new QVBoxLayout(&form);
    auto *make = new QPushButton(u"Создать"_qs, &form);
    auto *off = new QPushButton(u"off"_qs, &form);
    off->setEnabled(false);
    auto *label = new QLabel(&form);
    auto *bar = new QProgressBar(&form);
    for (QWidget *w : {static_cast<QWidget *>(make), static_cast<QWidget *>(off), static_cast<QWidget *>(label),
                       static_cast<QWidget *>(bar)})
        lay->addWidget(w);
    form.show();
    {
        TFReportRun busy(&form, label, bar);
        const core::RunHooks h = busy.hooks();
        h.status(u"Цех 1"_qs);
        h.progress(3, 10);
        QVERIFY(TFReportRun::isBusy(&form));
        QVERIFY(!make->isEnabled());
        QVERIFY(label->isEnabled() && bar->isEnabled());
        QCOMPARE(label->text(), u"Цех 1"_qs);
        QCOMPARE(bar->value(), 3);
        QCOMPARE(bar->maximum(), 10);
        // Progress cleared at the end of a run: an empty bar, not the busy animation of 0..0.
        h.progress(0, 0);
        QVERIFY(bar->maximum() > bar->minimum());
        QCOMPARE(bar->value(), 0);
        // The close button and Esc in the middle of the run (served while the run reports its
        // progress) wait for the run and say so in the status line: no box comes up, which
        // would hold the run still for as long as it is up, and the run goes on to its end.
        // Other keys do nothing meanwhile.
        core::MessageScript script;
        QList<int> barAtBox;
        script.setOnShow([&](const core::ShownMessage &) { barAtBox << bar->value(); });
        for (int i = 1; i <= 40; ++i) {
            if (i == 10) {
                QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
                QCoreApplication::postEvent(&form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                QCoreApplication::postEvent(&form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            }
            h.progress(i, 40);
        }
        QVERIFY2(barAtBox.isEmpty(), "a box came up in the middle of the run");
        QVERIFY(script.texts().isEmpty());
        QCOMPARE(bar->value(), 40);
        QVERIFY(form.isVisible());
        QCOMPARE(label->text(), TFReportRun::stillRunningText());
        // The run's status is kept meanwhile and comes back a few seconds later.
        h.status(u"Цех 2"_qs);
        QCOMPARE(label->text(), TFReportRun::stillRunningText());
        QVERIFY(!form.close());
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), u"Цех 2"_qs, TFReportRun::NoteMs * 3);
        QVERIFY(form.isVisible());
    }
    QVERIFY(!TFReportRun::isBusy(&form));
    QVERIFY(make->isEnabled());
    QVERIFY(!off->isEnabled());   // what was off before stays off
    QVERIFY(label->text().isEmpty());
    QCOMPARE(bar->value(), 0);
    QVERIFY(form.close());
}

QTEST_MAIN(TestReportFrame)
#include "tst_report_frame.moc"
