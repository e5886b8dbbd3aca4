#include "timeacc/DayCells.h"

#include "timeacc/Tabel1.h"
#include "timeacc/TimeText.h"

namespace timeacc {

void addPeriodDays(const DaySheet &sheet, const DayCellStyle &style, DayLayout &layout, DayTotals &t,
                   const QString &fio, std::span<const DayOutcome> days, const QDate &from, const QDate &to,
                   QStringList &errors)
{
    using tabel1::DayFigures;
    const bool ru = sheet.russian;
    const QString noSchedule = ru ? QStringLiteral("Нет графика") : QStringLiteral("Немає графіка");

    // No schedule for the month at all: one line, every day of the period marked.
    if (monthWithoutSchedule(days)) {
        errors << tabel1::noMonthScheduleLine(fio, sheet.month, ru);
        for (QDate d = from; d <= to; d = d.addDays(1))
            layout.setDay(d.day(), noSchedule);
        return;
    }

    const QString sep = QStringLiteral("   ");
    const tabel1::Marks &mk = sheet.marks;
    const tabel1::Columns &cols = sheet.columns;
    const QString holidayMark = ru ? QStringLiteral("пр") : QStringLiteral("свт");
    for (const DayOutcome &o : days) {
        if (o.date < from || o.date > to)
            continue;
        const int d = o.date.day();
        const DayFigures f = tabel1::dayFigures(o, sheet.settings, sheet.failureOf);
        tabel1::dayErrors(f, fio, o.date, ru, errors);
        switch (f.state) {
        case DayFigures::NoSchedule:
            layout.setDay(d, noSchedule);
            continue;
        case DayFigures::NoCard:
            layout.setDay(d, style.noCard);
            continue;
        case DayFigures::Failed:
            // The events could not be read: the day is unknown, not a truancy.
            layout.setDay(d, ru ? QStringLiteral("Ошибка") : QStringLiteral("Помилка"));
            continue;
        case DayFigures::NotYet:
            // A day still to come is not judged: its cell stays empty.
            layout.countDay(o, f);
            layout.setDay(d, QString());
            continue;
        case DayFigures::Analysed:
            break;
        }

        layout.countDay(o, f);
        const double presence = f.presence, overtime = f.overtime, leave = f.leave;
        if (f.workTime) {
            ++t.workedAbsDays;
            t.workedAbsHours += f.normHours;
        }

        bool counted = false;   // the day counts once in the all-days total
        QString text;
        if (f.absence) {
            text = f.absence->naimK;
            while (text.size() < style.absenceWidth)
                text += u' ';
            // A day is counted in one column only: a worked-time absence (a business trip) on a
            // day it makes worked is among the days worked, and its own column takes the day
            // only when the absence counts on a day without work (a day off it allows).
            const int col = cols.byCode.value(sheet.absenceColumn.value(f.absence->codAbs), 0);
            const bool worked = f.workTime && presence > 0;
            if (col > 0 && !worked) {
                layout.addToColumn(col, 1, f.workTime ? 0.0 : f.normHours);
                counted = true;
            } else if (f.workTime) {
                // A worked-time absence without a column of its own still counts as a day.
                counted = true;
            }
        } else {
            if (!f.hasNorm) {
                text = mk.weekEnd;
                if (presence == 0 && overtime == 0) {
                    ++t.daysOff;
                    counted = true;
                }
            }
            if (f.truancy) {
                ++t.truancyDays;
                t.truancyHours += f.normHours;
                text = mk.truancy;
                counted = true;
            }
            if (f.truancyRest > 0 && cols.colNN > 0)
                layout.addToColumn(cols.colNN, 0, f.truancyRest);
        }
        // The worked time after what the cell already says.
        auto addWorked = [&](const QString &hours) {
            text = text.isEmpty() && !style.separatorFirst ? hours : text + sep + hours;
        };
        if (presence > 0 || overtime > 0) {
            ++t.workDays;
            t.workHours += hoursOf(presence) + hoursOf(overtime);
            counted = true;
            if (overtime > 0) {
                t.overtime += hoursOf(overtime);
                if (presence > 0 || style.overtimeAloneSummed)
                    addWorked(hnn(presence + overtime));
                text += sep + mk.over + hnn(overtime);
            } else {
                addWorked(hnn(presence));
            }
        } else if (leave > 0) {
            text = mk.leave;
        }
        if (f.hasNorm && !f.absence) {
            if (leave > 0) {
                layout.addToColumn(cols.colUv, f.leaveDay ? 1 : 0, hoursOf(leave));
                counted = counted || f.leaveDay;
            }
            if (cols.colNoW > 0 && f.lost > 0)
                layout.addToColumn(cols.colNoW, 0, f.lost);
        }
        if (f.evening > 0) {
            t.evening += hoursOf(f.evening);
            text += style.marksSeparator + mk.even + hnn(f.evening);
        }
        if (f.night > 0) {
            t.night += hoursOf(f.night);
            text += style.marksSeparator + mk.night + hnn(f.night);
        }
        if (f.holiday > 0) {
            t.holiday += hoursOf(f.holiday);
            text += style.marksSeparator + holidayMark + hnn(f.holiday);
        }
        if (style.shiftOf && f.hasNorm && !text.isEmpty()) {
            const QString shift = style.shiftOf(o.userId, o.date).trimmed();
            if (!shift.isEmpty() && shift != QStringLiteral("Без смен"))
                text += sep + shift;
        }
        layout.setDay(d, text);
        if (counted)
            ++t.allDays;
    }
}

} // namespace timeacc
