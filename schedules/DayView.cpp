/*
 * Shows one employee's day: the schedule row of a date and the pass events within a time window.
 * loadDate clears the old result, reads m_day, derives the window fields from it and calls
 * SBRefreshClick for the events; the button runs that last step alone, with the window as the
 * operator left it. ID must be set before either, since both read with it. m_day is the state they
 * share: its zone can narrow the events. loadDate ends by emitting dateLoaded, with an invalid
 * date too, so listeners can keep in step.
 */
#include "schedules/DayView.h"

#include "common/widgets/GridKit.h"
#include "common/widgets/WholeDates.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Messages.h"
#include "common/TypedDate.h"
#include "core/DateEdit.h"
#include "core/TMainDM.h"

#include <QAction>
#include <QLineEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// A date typed as dd.mm.yyyy; an empty field is no date.
QLineEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *e = new core::DateEdit(parent);
    e->setObjectName(name);
    // Wide enough for a whole date and no wider, however much the row's grid beside it asks for.
    e->setFixedWidth(e->maximumWidth());
    return e;
}

QDate dateOf(const QLineEdit *e)
{
    return common::parseTypedDate(e->displayText());
}

void setDateOf(QLineEdit *e, const QDate &d)
{
    e->setText(d.isValid() ? d.toString(kDateFormat) : QString());
}

// Takes a clock time, not minutes; an invalid time gives an empty string and so a blank cell.
QString hhmm(const QTime &t)
{
    return t.toString(QStringLiteral("hh:mm"));
}
} // namespace

DayView::DayView(bool applyZone, bool showTolerances, const QString &dateCaption, QWidget *parent)
    : QWidget(parent)
    , m_zone(applyZone)
{
    DE = dateEdit(this, QStringLiteral("DE"));
    LGraf = new QLabel(QStringLiteral("График сотрудника на указанную дату:"), this);
    LGraf->setObjectName(QStringLiteral("LGraf"));
    DBGridGr = new QTableWidget(1, 6, this);
    DBGridGr->setObjectName(QStringLiteral("DBGridGr"));
    gridkit::keepColumnsOnClick(DBGridGr);
    DBGridGr->setHorizontalHeaderLabels({QStringLiteral("Начало рабочего дня"), QStringLiteral("Конец рабочего дня"),
                                         QStringLiteral("Начало обеден. перерыва"), QStringLiteral("Конец обеден. перерыва"),
                                         QStringLiteral("Длит-ть рабочего дня"), QStringLiteral("Смена")});
    DBGridGr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridGr->verticalHeader()->hide();
    DBGridGr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGridGr->resizeColumnsToContents();
    // Room for the header, one row, the frame and the horizontal scroll bar. The vertical bar is
    // switched off, so with less height the row could not be scrolled into view.
    DBGridGr->setFixedHeight(DBGridGr->horizontalHeader()->sizeHint().height() + DBGridGr->verticalHeader()->defaultSectionSize()
                             + 2 * DBGridGr->frameWidth() + DBGridGr->horizontalScrollBar()->sizeHint().height());
    // The grid and NoRow exclude each other: loadDate hides both and then shows one, or neither
    // when there is no date.
    DBGridGr->hide();
    NoRow = new QLabel(QStringLiteral("Нет графика"), this);
    NoRow->hide();
    Tolerances = new QLabel(this);
    Tolerances->setWordWrap(true);   // the long line must not widen the dialog past a small screen
    Tolerances->setVisible(showTolerances);

    auto *left = new QVBoxLayout;
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(dateCaption, this));
    dateRow->addWidget(DE);
    dateRow->addStretch(1);
    left->addLayout(dateRow);
    left->addWidget(LGraf);
    left->addWidget(DBGridGr);
    left->addWidget(NoRow);
    left->addWidget(Tolerances);
    left->addStretch(1);

    auto *box = new QGroupBox(QStringLiteral("Входы-выходы"), this);
    DE1 = dateEdit(box, QStringLiteral("DE1"));
    ME1 = new QTimeEdit(box);
    ME1->setObjectName(QStringLiteral("ME1"));
    ME1->setDisplayFormat(QStringLiteral("hh:mm"));
    DE2 = dateEdit(box, QStringLiteral("DE2"));
    ME2 = new QTimeEdit(box);
    ME2->setObjectName(QStringLiteral("ME2"));
    ME2->setDisplayFormat(QStringLiteral("hh:mm"));
    for (QTimeEdit *t : {ME1, ME2}) {
        common::typeWholeTimes(t);
        // This policy makes the right click show the widget's own actions, the two added below, in
        // place of the editor's usual menu.
        t->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *minT = new QAction(QStringLiteral("Поставить минимальное время"), t);
        auto *maxT = new QAction(QStringLiteral("Поставить максимальное время"), t);
        connect(minT, &QAction::triggered, t, [t] { t->setTime(QTime(0, 0)); });
        // 23:59 is the latest time the hh:mm format can show; the seconds stay 0.
        connect(maxT, &QAction::triggered, t, [t] { t->setTime(QTime(23, 59)); });
        t->addActions({minT, maxT});
    }
    SBRefresh = new QToolButton(box);
    SBRefresh->setObjectName(QStringLiteral("SBRefresh"));
    SBRefresh->setText(QStringLiteral("Обновить выборку"));
    Events = new QTableWidget(0, 3, box);
    Events->setObjectName(QStringLiteral("Events"));
    gridkit::keepColumnsOnClick(Events);
    Events->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Событие"), QStringLiteral("Точка прохода")});
    Events->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Events->horizontalHeader()->setStretchLastSection(true);
    Events->verticalHeader()->hide();
    auto *win = new QHBoxLayout;
    win->addWidget(new QLabel(QStringLiteral("с"), box));
    win->addWidget(DE1);
    win->addWidget(ME1);
    win->addWidget(new QLabel(QStringLiteral("по"), box));
    win->addWidget(DE2);
    win->addWidget(ME2);
    win->addWidget(SBRefresh);
    auto *boxLay = new QVBoxLayout(box);
    boxLay->addLayout(win);
    boxLay->addWidget(Events, 1);

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(left, 1);
    lay->addWidget(box, 1);

    // Enter in DE emits this even when the date is unchanged, so a window the operator has altered
    // goes back to the one derived from the schedule row.
    connect(DE, &QLineEdit::editingFinished, this, &DayView::loadDate);
    connect(SBRefresh, &QToolButton::clicked, this, &DayView::SBRefreshClick);
}

QDate DayView::date() const
{
    return dateOf(DE);
}

void DayView::setDate(const QDate &d)
{
    setDateOf(DE, d);
}

void DayView::loadDate()
{
    // The former day is cleared before anything can fail, so an unreadable date or a failed read
    // leaves no row or events of another day on screen. The window fields keep their values until
    // a row is found.
    m_day.reset();
    DBGridGr->hide();
    NoRow->hide();
    Tolerances->clear();
    Events->setRowCount(0);
    const QDate d = date();
    // The message does not end the method: the test of d below decides how it goes on, so
    // listeners still get dateLoaded.
    if (const QString fault = common::readTypedDate(DE->displayText()).fault; !fault.isEmpty())
        core::showInformation(common::followedBy(fault, QStringLiteral("Укажите дату в виде дд.мм.гггг.")), this);
    if (!d.isValid()) {
        LGraf->setText(QStringLiteral("График сотрудника на указанную дату:"));
        Q_EMIT dateLoaded(d);
        return;
    }
    LGraf->setText(QStringLiteral("График сотрудника на ") + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(':'));
    try {
        // When the read throws, m_day stays empty; after the report the view goes on as for a day
        // without a row.
        m_day = schedules::deviations::readDay(MainDM->pFIBdbUrv, ID, d);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    if (m_day) {
        const auto &r = m_day->row;
        // A day off counts as zero only if its start is 00:00 as well; its end and working time
        // are then shown as 00:00 without being calculated.
        const bool zero = r.start.time() == QTime(0, 0) && r.isDayOff();
        const qint64 work = zero ? 0 : r.workMSecs();
        // The order must match the six header labels. The working time becomes a clock time by
        // adding it to midnight: 28,800,000 ms gives 08:00. A negative one is held at 0, because
        // addMSecs would wrap it back past midnight, minus one hour showing as 23:00.
        const QStringList cells{hhmm(r.start.time()), hhmm(zero ? QTime(0, 0) : r.end().time()), hhmm(r.lunchStart),
                                hhmm(r.lunchEnd), hhmm(QTime(0, 0).addMSecs(int(qMax<qint64>(0, work)))), m_day->shift};
        // The table owns the items and deletes the one it replaces, so loading again leaks
        // nothing.
        for (int c = 0; c < cells.size(); ++c)
            DBGridGr->setItem(0, c, new QTableWidgetItem(cells.at(c)));
        DBGridGr->show();
        // The text is set whether or not the label is visible; showTolerances decided that in the
        // constructor.
        Tolerances->setText(QStringLiteral("Допустимые интервалы в минутах: опоздания %1, ухода раньше %2, "
                                           "максимального отсутствия %3")
                                .arg(m_day->pIn)
                                .arg(m_day->rOut)
                                .arg(m_day->maxAb));
        const auto [from, to] = schedules::deviations::eventWindow(d, m_day->row);
        setDateOf(DE1, from.date());
        ME1->setTime(from.time());
        setDateOf(DE2, to.date());
        ME2->setTime(to.time());
        // Must come after the four window fields are set, because the window is read from them.
        // Without a schedule row no events are read here, but the button can still ask for them.
        SBRefreshClick();
    } else {
        NoRow->show();
    }
    // Sent last, so a listener that calls day() gets the record of this date.
    Q_EMIT dateLoaded(d);
}

void DayView::SBRefreshClick()
{
    const QDate d = date();
    // Each missing end of the window is filled by itself from the date in DE. With both empty and
    // 5 March chosen, the window runs from 5 March 00:00 to 6 March 00:00.
    if (!dateOf(DE1).isValid() && d.isValid()) {
        setDateOf(DE1, d);
        ME1->setTime(QTime(0, 0));
    }
    if (!dateOf(DE2).isValid() && d.isValid()) {
        setDateOf(DE2, d.addDays(1));
        ME2->setTime(QTime(0, 0));
    }
    Events->setRowCount(0);
    // Still without a date when DE has none either; the table then stays empty and no message
    // appears.
    if (!dateOf(DE1).isValid() || !dateOf(DE2).isValid())
        return;
    const QDateTime from(dateOf(DE1), ME1->time());
    const QDateTime to(dateOf(DE2), ME2->time());
    bool hadCard = false;
    QList<schedules::deviations::PassEvent> events;
    try {
        // The zone is passed only if the view was made with applyZone and a row has been read;
        // otherwise an empty QVariant goes in its place. hadCard is filled by the same call.
        events = schedules::deviations::readEvents(MainDM->pFIBdbUrv, ID, from, to,
                                                   m_zone && m_day ? m_day->zone : QVariant(), &hadCard);
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    // Having had no card is told apart from having no events: the latter just leaves an empty
    // table, without a message.
    if (!hadCard) {
        core::showInformation(QStringLiteral("В указанный период сотруднику не была выдана карта."), this);
        return;
    }
    // The rows must exist before the loop, as setItem does not add rows by itself.
    Events->setRowCount(int(events.size()));
    for (int i = 0; i < events.size(); ++i) {
        const auto &e = events.at(i);
        Events->setItem(i, 0, new QTableWidgetItem(e.moment.toString(QStringLiteral("dd.MM.yy hh:mm"))));
        Events->setItem(i, 1, new QTableWidgetItem(schedules::deviations::eventWord(e.event)));
        Events->setItem(i, 2, new QTableWidgetItem(e.point));
    }
}
