#pragma once

#include "timeacc/DayAnalysis.h"
#include "timeacc/TimeMath.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

// The day cells of the attendance timesheet (type 1) and the working-time use timesheet
// (type 3): one loop over an employee's period, with the texts the two write apart in a style
// record and each layout's own totals behind a hook. The rules of the day itself are dayFigures
// (timeacc/Tabel1.h).

namespace timeacc::tabel1 {
struct Columns;
struct DayFigures;
struct Marks;
} // namespace timeacc::tabel1

namespace timeacc {

// What the layouts write apart in a day cell.
struct DayCellStyle
{
    QString noCard;                   // the cell of a day without a card
    int absenceWidth = 0;             // an absence's short name is padded with blanks to this width
    bool separatorFirst = false;      // the worked time follows the separator in an empty cell too
    bool overtimeAloneSummed = false; // overtime without presence still shows the day's sum before its mark
    QString marksSeparator;           // before the evening, night and holiday figures
    // The shift name of a norm day's schedule row, put last; no shift when not set.
    std::function<QString(int userId, const QDate &date)> shiftOf;
};

// What the loop reads of the timesheet besides the days.
struct DaySheet
{
    const tabel1::Columns &columns;   // the type's totals columns as block columns
    const tabel1::Marks &marks;
    const TimeSettings &settings;
    bool russian = true;
    QDate month;                      // first day
    const QHash<int, int> &absenceColumn;   // TIPE_ABS code -> TAB_REP_COL code of this type
    const std::function<QString(int userId, const QDate &date)> &failureOf;
};

// Month totals that both layouts count alike.
struct DayTotals
{
    int workDays = 0;        // days with presence or overtime
    double workHours = 0;    // their presence and overtime hours
    double evening = 0, night = 0, holiday = 0, overtime = 0;
    int workedAbsDays = 0;   // absences counted as worked time (business trips)
    double workedAbsHours = 0;
    int truancyDays = 0;
    double truancyHours = 0;
    int daysOff = 0;         // days off without work
    int allDays = 0;         // days counted anywhere, each once
};

// A layout's side of the loop: where its day cells and totals columns lie, and what it counts
// of its own.
class DayLayout
{
public:
    virtual void setDay(int day, const QString &text) = 0;
    // Adds to one of the type's totals columns; any other column is left alone.
    virtual void addToColumn(int column, int days, double hours) = 0;
    // The layout's own totals of a day that was analysed or is still to come.
    virtual void countDay(const DayOutcome &o, const tabel1::DayFigures &f) = 0;

protected:
    ~DayLayout() = default;
};

// Fills the cells of the days from..to (one period within the month) from the employee's
// outcomes of the month and adds them to `totals`; error lines name the employee by `fio`.
// A month without a schedule gives one error line and marks every day of the period.
void addPeriodDays(const DaySheet &sheet, const DayCellStyle &style, DayLayout &layout, DayTotals &totals,
                   const QString &fio, std::span<const DayOutcome> days, const QDate &from, const QDate &to,
                   QStringList &errors);

} // namespace timeacc
