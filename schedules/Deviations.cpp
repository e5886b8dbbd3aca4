/*
 * Turns dates and times passed in as values into browser periods, refusal texts and overtime
 * verdicts. Nothing is kept between calls, so the result depends on the arguments alone. The
 * refusal functions answer with an empty string when the record is acceptable. The overtime check
 * returns a verdict that also carries the times to store, which can differ from those entered, so
 * a caller has to take them from the verdict and not from its own record.
 */
#include "schedules/Deviations.h"

namespace schedules::deviations {

namespace {
// Serves both as the step that carries a lunch over midnight and as the longest span of a leave
// pass or overtime record.
const qint64 kDayMs = 24LL * 3600 * 1000;

QDate firstOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate lastOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

QString hhnn(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("hh:mm"));
}
} // namespace

ListPeriod monthsPeriod(BrowserKind kind, const QDate &first, const QDate &last)
{
    ListPeriod p;
    p.from = firstOfMonth(first).startOfDay();
    const QDate end = lastOfMonth(last);
    p.to = kind == BrowserKind::Absences ? end.startOfDay() : QDateTime(end, QTime(23, 59, 59, 59));
    return p;
}

ListPeriod openingPeriod(BrowserKind kind, const QDate &today, int monthsBack, int monthsAhead, const QDate &keptStart)
{
    const QDate month = firstOfMonth(today);
    if (kind == BrowserKind::LeavePasses) {
        const QDate first = keptStart.isValid() ? keptStart : today.addMonths(-6);
        return monthsPeriod(kind, first, today.addMonths(3));
    }
    monthsBack = qBound(0, monthsBack, 5);
    monthsAhead = qBound(0, monthsAhead, 5);
    return monthsPeriod(kind, month.addMonths(-monthsBack), month.addMonths(monthsAhead));
}

QDate absenceEnd(const QDate &start, const QDate &end)
{
    return end.isValid() ? end : start;
}

QString absenceRefusal(const QDate &start, const QDate &end)
{
    // Only two valid dates are compared, so an empty start or end is never refused here.
    if (start.isValid() && end.isValid() && end < start)
        return QStringLiteral("Дата окончания не может быть меньше даты начала отсутствия!");
    return {};
}

qint64 DayRow::workMSecs() const
{
    // A lunch from 23:30 to 00:15 first gives minus 23 h 15 min; adding a day makes it 45 minutes.
    // Equal lunch times give zero and take nothing off the duration.
    qint64 lunch = lunchEnd.msecsSinceStartOfDay() - lunchStart.msecsSinceStartOfDay();
    if (lunch < 0)
        lunch += kDayMs;
    return duration.msecsSinceStartOfDay() - lunch;
}

QString leavePassRefusal(const QDateTime &begin, const QDateTime &end)
{
    // Missing times are refused with the same text as a reversed or zero-length pass, so the
    // length check below works on two valid, ordered moments.
    if (!begin.isValid() || !end.isValid() || begin >= end)
        return QStringLiteral("Дата окончания должна быть больше даты начала увольнительной!");
    if (begin.msecsTo(end) > kDayMs)
        return QStringLiteral("Увольнительная не может быть выдана больше, чем на сутки!");
    return {};
}

std::pair<QDateTime, QDateTime> eventWindow(const QDate &date, const std::optional<DayRow> &row)
{
    // The test for a missing row must come first, because `isDayOff` reads through the optional.
    // For a row starting at 20:00 and lasting 12 hours the result runs from 16:00 to 12:00 of the
    // next day.
    if (!row || row->isDayOff())
        return {date.startOfDay(), QDateTime(date, QTime(23, 59))};
    return {row->start.addSecs(-4 * 3600), row->end().addSecs(4 * 3600)};
}

// The first failed check decides the message, so moving a check changes what the operator sees.
// Only when `ok` is true are `begin` and `end` fit to store.
OvertimeVerdict checkOvertime(const OvertimeRecord &r, const std::optional<DayRow> &row, bool duplicate,
                              OvertimeWindow window)
{
    using core::MessageKind;
    const bool dialog = window == OvertimeWindow::Dialog;
    // Applies to the refusals about the order of the times, the type, a missing schedule row and
    // the length; the others have a fixed kind.
    const MessageKind listKind = dialog ? MessageKind::Information : MessageKind::Warning;
    OvertimeVerdict v;
    v.begin = r.begin;
    v.end = r.end;
    // Changes the shared verdict and returns a copy of it, so each check can refuse in a single
    // return statement.
    auto refuse = [&v](MessageKind kind, const QString &text) {
        v.ok = false;
        v.kind = kind;
        v.message = text;
        return v;
    };
    const QString dateText = r.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (!r.date.isValid())
        return refuse(MessageKind::Warning,
                      QStringLiteral("Обязательно укажите дату за которую будем учитывать сверхурочные!"));
    // The dialog also ties the times to the accounting date: for 10.03 they must lie between 10.03
    // 00:00 and 12.03 00:00, both included. The list skips these two checks.
    if (dialog && r.begin.isValid() && r.begin < r.date.startOfDay())
        return refuse(MessageKind::Information, QStringLiteral("Не верно заполнено поле \"С\". Идет оформление сверхурочных на ")
                                                    + dateText + QStringLiteral(" !"));
    if (dialog && r.end.isValid() && r.end > r.date.addDays(2).startOfDay())
        return refuse(MessageKind::Information, QStringLiteral("Не верно заполнено поле \"По\". Идет оформление сверхурочных на ")
                                                    + dateText + QStringLiteral(" !"));
    if (duplicate)
        return refuse(MessageKind::Information,
                      QStringLiteral("На указанную дату сотруднику уже введены сверхурочные с таким типом!"));
    if (!r.begin.isValid() || !r.end.isValid() || r.begin >= r.end)
        return refuse(listKind, QStringLiteral("Дата окончания должна быть больше даты начала сверхурочных!"));
    // Past this point the type is one of three known values, so "not 2" below can only mean before
    // or after the working day.
    if (r.type != QLatin1String("0") && r.type != QLatin1String("1") && r.type != QLatin1String("2"))
        return refuse(listKind, QStringLiteral("Укажите тип сверхурочных!"));

    const bool beforeOrAfter = r.type != QLatin1String("2");
    if (row) {
        const QDateTime s = row->start;
        const QDateTime e = row->end();
        const QString schedule = QStringLiteral("с ") + hhnn(s) + QStringLiteral(" по ") + hhnn(e);
        if (beforeOrAfter) {
            if (row->isDayOff())
                return refuse(MessageKind::Information,
                              QStringLiteral("Не корректный тип сверхурочных! У сотрудника этот день - выходной!"));
            // Overtime before the day must begin before the schedule starts, and overtime after it
            // must end after the schedule ends. This also guarantees that something is left once
            // the overlap is cut off below.
            if ((r.type == QLatin1String("0") && r.begin >= s) || (r.type == QLatin1String("1") && r.end <= e))
                return refuse(MessageKind::Information,
                              QStringLiteral("Не корректно введены сверхурочные! График сотрудника на этот день: ") + schedule);
            // Overlap with the working day is trimmed, not refused. With a schedule of 08:00 to
            // 17:00, type "0" entered as 06:00 to 09:00 is stored as 06:00 to 08:00, and type "1"
            // entered as 16:00 to 19:00 becomes 17:00 to 19:00.
            if (r.type == QLatin1String("0") && r.end > s)
                v.end = s;
            if (r.type == QLatin1String("1") && r.begin < e)
                v.begin = e;
        } else if (!row->isDayOff()) {
            return refuse(MessageKind::Information,
                          QStringLiteral("Не корректный тип сверхурочных! У сотрудника на этот день введен график ") + schedule);
        }
    } else if (beforeOrAfter) {
        return refuse(listKind, QStringLiteral("Не корректный тип сверхурочных! У сотрудника нет графика на этот день."));
    }
    // Measured on the trimmed times: 16:00 to 16:30 the next day is over the limit as entered, but
    // passes once its start has moved to 17:00.
    if (v.begin.msecsTo(v.end) > kDayMs)
        return refuse(listKind, QStringLiteral("Сверхурочные не могут быть оформлены больше, чем на сутки!"));
    return v;
}

} // namespace schedules::deviations
