#include "schedules/DayView.h"

#include "core/ErrorReport.h"
#include "core/Messages.h"
#include "core/TMainDM.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QDate kNoDate(2000, 1, 1);

QDateEdit *dateEdit(QWidget *parent, const QString &name, bool allowEmpty)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    if (allowEmpty) {
        e->setMinimumDate(kNoDate);
        e->setSpecialValueText(QStringLiteral(" "));
        e->setDate(kNoDate);
    }
    return e;
}

QString hhmm(const QTime &t)
{
    return t.toString(QStringLiteral("hh:mm"));
}
} // namespace

DayView::DayView(bool applyZone, bool showTolerances, const QString &dateCaption, QWidget *parent)
    : QWidget(parent)
    , m_zone(applyZone)
{
    DE = dateEdit(this, QStringLiteral("DE"), true);
    LGraf = new QLabel(QStringLiteral("График сотрудника на указанную дату:"), this);
    LGraf->setObjectName(QStringLiteral("LGraf"));
    DBGridGr = new QTableWidget(1, 6, this);
    DBGridGr->setObjectName(QStringLiteral("DBGridGr"));
    DBGridGr->setHorizontalHeaderLabels({QStringLiteral("Начало рабочего дня"), QStringLiteral("Конец рабочего дня"),
                                         QStringLiteral("Начало обеден. перерыва"), QStringLiteral("Конец обеден. перерыва"),
                                         QStringLiteral("Длит-ть рабочего дня"), QStringLiteral("Смена")});
    DBGridGr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridGr->verticalHeader()->hide();
    DBGridGr->setMaximumHeight(DBGridGr->horizontalHeader()->sizeHint().height() + DBGridGr->fontMetrics().height() + 16);
    DBGridGr->hide();
    NoRow = new QLabel(QStringLiteral("Нет графика"), this);
    Tolerances = new QLabel(this);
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
    DE1 = dateEdit(box, QStringLiteral("DE1"), true);
    ME1 = new QTimeEdit(box);
    ME1->setObjectName(QStringLiteral("ME1"));
    ME1->setDisplayFormat(QStringLiteral("hh:mm"));
    DE2 = dateEdit(box, QStringLiteral("DE2"), true);
    ME2 = new QTimeEdit(box);
    ME2->setObjectName(QStringLiteral("ME2"));
    ME2->setDisplayFormat(QStringLiteral("hh:mm"));
    for (QTimeEdit *t : {ME1, ME2}) {
        t->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *minT = new QAction(QStringLiteral("Поставить минимальное время"), t);
        auto *maxT = new QAction(QStringLiteral("Поставить максимальное время"), t);
        connect(minT, &QAction::triggered, t, [t] { t->setTime(QTime(0, 0)); });
        connect(maxT, &QAction::triggered, t, [t] { t->setTime(QTime(23, 59)); });
        t->addActions({minT, maxT});
    }
    SBRefresh = new QToolButton(box);
    SBRefresh->setObjectName(QStringLiteral("SBRefresh"));
    SBRefresh->setText(QStringLiteral("Обновить выборку"));
    Events = new QTableWidget(0, 3, box);
    Events->setObjectName(QStringLiteral("Events"));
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

    connect(DE, &QDateEdit::editingFinished, this, &DayView::loadDate);
    connect(SBRefresh, &QToolButton::clicked, this, &DayView::SBRefreshClick);
}

QDate DayView::date() const
{
    return DE->date() == kNoDate ? QDate() : DE->date();
}

void DayView::setDate(const QDate &d)
{
    DE->setDate(d.isValid() ? d : kNoDate);
}

void DayView::loadDate()
{
    m_day.reset();
    DBGridGr->hide();
    NoRow->hide();
    Tolerances->clear();
    Events->setRowCount(0);
    const QDate d = date();
    if (!d.isValid()) {
        LGraf->setText(QStringLiteral("График сотрудника на указанную дату:"));
        Q_EMIT dateLoaded(d);
        return;
    }
    LGraf->setText(QStringLiteral("График сотрудника на ") + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(':'));
    try {
        m_day = schedules::deviations::readDay(MainDM->pFIBdbUrv, ID, d);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    if (m_day) {
        const auto &r = m_day->row;
        const bool zero = r.start.time() == QTime(0, 0) && r.isDayOff();
        const qint64 work = zero ? 0 : r.workMSecs();
        const QStringList cells{hhmm(r.start.time()), hhmm(zero ? QTime(0, 0) : r.end().time()), hhmm(r.lunchStart),
                                hhmm(r.lunchEnd), hhmm(QTime(0, 0).addMSecs(int(qMax<qint64>(0, work)))), m_day->shift};
        for (int c = 0; c < cells.size(); ++c)
            DBGridGr->setItem(0, c, new QTableWidgetItem(cells.at(c)));
        DBGridGr->show();
        Tolerances->setText(QStringLiteral("Допустимые интервалы в минутах: опоздания %1, ухода раньше %2, "
                                           "максимального отсутствия %3")
                                .arg(m_day->pIn)
                                .arg(m_day->rOut)
                                .arg(m_day->maxAb));
        const auto [from, to] = schedules::deviations::eventWindow(d, m_day->row);
        DE1->setDate(from.date());
        ME1->setTime(from.time());
        DE2->setDate(to.date());
        ME2->setTime(to.time());
        SBRefreshClick();
    } else {
        NoRow->show();
    }
    Q_EMIT dateLoaded(d);
}

void DayView::SBRefreshClick()
{
    const QDate d = date();
    if (DE1->date() == kNoDate && d.isValid()) {
        DE1->setDate(d);
        ME1->setTime(QTime(0, 0));
    }
    if (DE2->date() == kNoDate && d.isValid()) {
        DE2->setDate(d.addDays(1));
        ME2->setTime(QTime(0, 0));
    }
    Events->setRowCount(0);
    if (DE1->date() == kNoDate || DE2->date() == kNoDate)
        return;
    const QDateTime from(DE1->date(), ME1->time());
    const QDateTime to(DE2->date(), ME2->time());
    bool hadCard = false;
    QList<schedules::deviations::PassEvent> events;
    try {
        events = schedules::deviations::readEvents(MainDM->pFIBdbUrv, ID, from, to,
                                                   m_zone && m_day ? m_day->zone : QVariant(), &hadCard);
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    if (!hadCard) {
        core::showInformation(QStringLiteral("В указанный период сотруднику не была выдана карта."), this);
        return;
    }
    Events->setRowCount(int(events.size()));
    for (int i = 0; i < events.size(); ++i) {
        const auto &e = events.at(i);
        Events->setItem(i, 0, new QTableWidgetItem(e.moment.toString(QStringLiteral("dd.MM.yy hh:mm"))));
        Events->setItem(i, 1, new QTableWidgetItem(schedules::deviations::eventWord(e.event)));
        Events->setItem(i, 2, new QTableWidgetItem(e.point));
    }
}
