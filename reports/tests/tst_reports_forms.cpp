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
#include "reports/TFTravel.h"
#include "reports/tests/ReadBack.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using MakeForm = std::function<std::unique_ptr<QDialog>()>;

template<typename Form>
MakeForm form()
{
    return [] { return std::make_unique<Form>(); };
}

void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// Clicks into the field's text at `x` (from the left; below 0 from the right), types `text`
// and leaves the field for `next`.
void typeInto(QDateEdit *field, int x, const QString &text, QWidget *next)
{
    auto *line = field->findChild<QLineEdit *>();
    QVERIFY(line);
    const QPoint at(x >= 0 ? x : line->width() + x, line->height() / 2);
    QTest::mouseClick(line, Qt::LeftButton, {}, at);
    QVERIFY(field->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), text);
    next->setFocus();
    QCoreApplication::processEvents();
}

} // namespace

class TstReportsForms : public QObject, reports::tests::ReportDb
{
    Q_OBJECT

private Q_SLOTS:
    void init() { open(QStringLiteral(KORV_TEMPLATE_DIR), {u"Template_SumZvit.xlsx"_s, u"Template_WorkTime.xlsx"_s}, false); }
    void cleanup() { close(); }

    void everyDateFieldTakesAWholeTypedDate_data()
    {
        QTest::addColumn<MakeForm>("make");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        const QList<QPair<const char *, MakeForm>> forms{
            {"violators", form<TFDisturb>()}, {"absentees", form<TFRepAbs>()},  {"presence", form<TFPresent>()},
            {"summary", form<TFSumZvit>()},   {"worked time", form<TFParRep>()}, {"entries and exits", form<TFTravel>()},
            {"archive", form<TFRepATerm>()}};
        for (const auto &[name, make] : forms) {
            QTest::addRow("%s, clicked on the year", name) << make << -4 << u"20.11.2025"_s << QDate(2025, 11, 20);
            QTest::addRow("%s, clicked on the month, digits only", name) << make << 30 << u"20112025"_s << QDate(2025, 11, 20);
            QTest::addRow("%s, clicked on the day", name) << make << 4 << u"20.11.2025"_s << QDate(2025, 11, 20);
            QTest::addRow("%s, one-digit day and month", name) << make << -4 << u"1.3.2026"_s << QDate(2026, 3, 1);
            QTest::addRow("%s, a second date typed on", name) << make << -4 << u"01.11.202520.11.2025"_s << QDate(2025, 11, 20);
        }
    }
    void everyDateFieldTakesAWholeTypedDate()
    {
        QFETCH(MakeForm, make);
        QFETCH(int, x);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        core::MessageScript msgs;
        const std::unique_ptr<QDialog> w = make();
        showActive(w.get());
        const QList<QDateEdit *> fields = w->findChildren<QDateEdit *>();
        QVERIFY(!fields.isEmpty());
        for (QDateEdit *f : fields) {
            if (!f->isVisibleTo(w.get()))
                continue;
            f->setDate(QDate(2026, 3, 17));
            typeInto(f, x, typed, w->findChild<QPushButton *>());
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
        QVERIFY(w.DEStart->text().trimmed().isEmpty());
        typeInto(w.DEStart, 4, u"20.11.2025"_s, w.DEEnd);
        QCOMPARE(w.DEStart->date(), QDate(2025, 11, 20));
    }

    // A start typed after the end moves neither field; the run says the period is wrong and
    // makes nothing.
    void backwardPeriodRefused_data()
    {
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
        typeInto(from, -4, u"20.03.2026"_s, to);
        typeInto(to, -4, u"15.03.2026"_s, button);
        QCOMPARE(from->date(), QDate(2026, 3, 20));
        QCOMPARE(to->date(), QDate(2026, 3, 15));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(msgs.texts(), QStringList{u"Некорректно определён период!"_s});
        QVERIFY(opened.opened().isEmpty());
        QVERIFY(QDir(GReportsPath).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TstReportsForms)
#include "tst_reports_forms.moc"
