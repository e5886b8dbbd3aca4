// Layouts of the office windows: every column title of a grid can be read whole, and every
// window fits the smallest screen the program is used on (1024 x 768) with its buttons in sight.
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFMobTerm.h"
#include "core/WindowRegistry.h"
#include "db/DataSet.h"
#include "db/SampleData.h"
#include "OfficeFixture.h"

#if __has_include("personnel/Windows.h")
#include "personnel/TFPictEditor.h"
#include "personnel/TFUserCard.h"
#include "personnel/TFViewHist.h"
#include "personnel/Windows.h"
#define KORV_HAS_PERSONNEL 1
#endif
#if __has_include("schedules/Windows.h")
#include "schedules/Windows.h"
#define KORV_HAS_SCHEDULES 1
#endif
#if __has_include("reports/Windows.h")
#include "reports/Windows.h"
#define KORV_HAS_REPORTS 1
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using core::tests::Office;

namespace {

// The client area of a window on a 1024 x 768 screen, less its title bar and a task bar.
const QSize kSmallScreen(1024, 740);

// What is wrong with the window at the small screen's size: it asks for more room than the
// screen has, or a button of it lies outside the window or is cut.
QStringList misfits(QWidget *w)
{
    QStringList out;
    w->setWindowState(Qt::WindowNoState);
    w->resize(kSmallScreen);
    QCoreApplication::processEvents();
    const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
    if (min.width() > kSmallScreen.width() || min.height() > kSmallScreen.height())
        out << u"asks for %1 x %2"_qs.arg(min.width()).arg(min.height());
    if (w->width() > kSmallScreen.width() || w->height() > kSmallScreen.height())
        out << u"is %1 x %2"_qs.arg(w->width()).arg(w->height());
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(w) || b->window() != w || b->text().isEmpty())
            continue;
        const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
        if (!w->rect().contains(r))
            out << u"\"%1\" lies outside the window"_qs.arg(b->text());
        else if (b->width() < b->sizeHint().width() && qobject_cast<QPushButton *>(b))
            out << u"\"%1\" is cut (%2 of %3)"_qs.arg(b->text()).arg(b->width()).arg(b->sizeHint().width());
    }
    return out;
}

// Runs `check` on the first modal window that opens while `open` runs, then closes it; false
// when none opened.
bool whenModal(const std::function<void()> &open, const std::function<void(QWidget *)> &check)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || seen)
            return;
        seen = true;
        timer.stop();
        check(w);
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    });
    timer.start();
    open();
    return seen;
}

} // namespace

class TstOfficeLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void terminalTitlesShownWhole();
    void windowsFitSmallScreen_data();
    void windowsFitSmallScreen();
    void employeeWindowsFitSmallScreen();

private:
    std::unique_ptr<Office> m_office;
};

void TstOfficeLayout::initTestCase()
{
    dbtest::TestDatabase::Options options;
    db::SampleOptions sample;
    sample.employees = 60;
    sample.months = 1;
    options.sample = sample;
    m_office = std::make_unique<Office>(options);
    // Long names, as real catalogues hold them, must not widen the windows that list them.
    m_office->exec(u"update DEPARTMENT set NAME = 'Управление материально-технического снабжения и логистики' "
                   "where CODE = (select min(CODE) from DEPARTMENT)"_qs);
    m_office->exec(u"update PROFESSION set NAME = 'Ведущий инженер по эксплуатации зданий и сооружений' "
                   "where PROFESSION_ID = (select min(PROFESSION_ID) from PROFESSION)"_qs);
#ifdef KORV_HAS_PERSONNEL
    personnel::registerWindows();
#endif
#ifdef KORV_HAS_SCHEDULES
    schedules::registerWindows();
#endif
#ifdef KORV_HAS_REPORTS
    reports::registerWindows();
#endif
}

void TstOfficeLayout::terminalTitlesShownWhole()
{
    TFMobTerm w;
    w.show();
    QCoreApplication::processEvents();
    QHeaderView *header = w.DBGrid->horizontalHeader();
    for (const QString &name : {u"COMP"_qs, u"NAIM"_qs, u"CONFIRM"_qs}) {
        const int c = w.QTerm->fieldIndex(name);
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(name));
        QVERIFY2(header->sectionViewportPosition(c) + header->sectionSize(c) <= header->viewport()->width(),
                 qPrintable(name));
    }
}

void TstOfficeLayout::windowsFitSmallScreen_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("help");   // the window's help topic; 0: not checked here
    const QList<QPair<QString, int>> items{
        {u"NRegCard"_qs, 110}, {u"NFCard"_qs, 107}, {u"NTermin"_qs, 128}, {u"NSDep"_qs, 0}, {u"NSJob"_qs, 0},
        {u"NStruct"_qs, 0}, {u"NSotr"_qs, 0}, {u"NGroup"_qs, 0}, {u"NBrig"_qs, 0}, {u"NShabl"_qs, 0},
        {u"NGraf"_qs, 115}, {u"NTpAbs"_qs, 0}, {u"NHol"_qs, 0}, {u"NWEnd"_qs, 0}, {u"NMoveHol"_qs, 125},
        {u"NSDay"_qs, 0}, {u"NRTime"_qs, 0}, {u"NAbs"_qs, 0}, {u"NLPass"_qs, 0}, {u"NOver"_qs, 0},
        {u"NDelGr"_qs, 0}, {u"NInOut"_qs, 0}, {u"NRepATerm"_qs, 0}};
    for (const auto &[item, help] : items)
        if (core::hasWindow(item))
            QTest::newRow(qPrintable(item)) << item << help;
}

void TstOfficeLayout::windowsFitSmallScreen()
{
    QFETCH(QString, item);
    QFETCH(int, help);
    core::MessageScript script;
    script.setDefaultAnswer(false);
    QStringList wrong;
    int topic = -1;
    const bool opened = whenModal([&] { core::openWindow(item, nullptr); },
                                  [&](QWidget *w) {
                                      wrong = misfits(w);
                                      topic = core::helpContext(w);
                                  });
    if (!opened)
        QSKIP(qPrintable(u"the window did not open: "_qs + script.texts().join(u"; "_qs)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_qs)));
    if (help > 0)
        QCOMPARE(topic, help);
}

// The employee's own windows, opened from the register: his card, its pass history and the
// photo editor.
void TstOfficeLayout::employeeWindowsFitSmallScreen()
{
#ifdef KORV_HAS_PERSONNEL
    core::MessageScript script;
    script.setDefaultAnswer(false);
    const int uid = m_office->scalar(u"select min(USER_ID) from PERSONNEL where CLI_N > 0"_qs).toInt();
    m_office->exec(u"update PERSONNEL set DEPARTMENT_ID = (select min(CODE) from DEPARTMENT), PROFESSION_ID = "
                   "(select min(PROFESSION_ID) from PROFESSION) where USER_ID = :pU"_qs,
                   {{u"pU"_qs, uid}});
    {
        TFUserCard card;
        QVERIFY(card.loadEmployee(uid));
        card.ManualCreate();
        card.show();
        const QStringList wrong = misfits(&card);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"employee card: "_qs + wrong.join(u"; "_qs)));
    }
    {
        TFViewHist hist;
        hist.show();
        const QStringList wrong = misfits(&hist);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"card history: "_qs + wrong.join(u"; "_qs)));
    }
    {
        TFPictEditor editor;
        editor.show();
        const QStringList wrong = misfits(&editor);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"image editor: "_qs + wrong.join(u"; "_qs)));
    }
#else
    QSKIP("the office program is built without its personnel windows");
#endif
}

QTEST_MAIN(TstOfficeLayout)
#include "tst_office_layout.moc"
