#pragma once

#include "timeacc/Tabel1.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

// The working-time use timesheet (timesheet type 3): one employee's month as a two-row block of
// cell values, computed from the month path's day outcomes with the rules every timesheet shares
// (timeacc/Tabel1.h: dayFigures) by the day loop it shares with layout 1 (timeacc/DayCells.h).
// No database, no workbook file: the workbook side (timeacc/Tabel3Book.h) puts the blocks into
// the sheet.
//
// Block columns (1-based): A number, B personnel number (text), C name / job, D..AH the days
// 1..31 in row 1, AI days (row 1) and hours (row 2) worked in days 1..15, AJ the same for the
// month, AK..AN evening, night, holiday and overtime hours (texts), AO business-trip days /
// hours, AP hours over the calendar norm, then one column per totals column of the type by its
// rank in NUMCOL order (at least two), then days off, then the total of days.

namespace timeacc::tabel3 {

using tabel1::TotalsColumn;

constexpr int NTtl = 44;         // the days-off column with two totals columns, less one
constexpr int FirstDay = 4;      // D: day 1
constexpr int WorkedHalf = 35;   // AI
constexpr int Worked = 36;       // AJ
constexpr int Evening = 37;      // AK
constexpr int Night = 38;        // AL
constexpr int Holiday = 39;      // AM
constexpr int Overtime = 40;     // AN
constexpr int Trip = 41;         // AO
constexpr int Extra = 42;        // AP
constexpr int FirstTotals = 43;  // AQ

// Where the totals land: by rank in NUMCOL order from AQ; at least two columns are laid out.
struct Columns
{
    tabel1::Columns placed;   // byCode, colNN, colUv, colNoW as block columns; `ordered` for the captions
    int colZ = 2;
    int daysOff() const { return NTtl + colZ - 1; }
    int total() const { return NTtl + colZ; }
    static Columns from(const QVector<TotalsColumn> &columns);
};

// Day codes of the parameter table: layout 1's.
using Marks = tabel1::Marks;

struct Context
{
    Columns columns;
    Marks marks;
    TimeSettings settings;
    bool russian = true;
    QChar decimal = u',';                   // the system's decimal separator
    QDate month;                            // first day
    QList<int> weekEnds;                    // day numbers of the calendar's days off
    QList<int> holidays;                    // day numbers of the holidays
    bool nextMonthHoliday = false;          // the next month's first day is a holiday
    QHash<int, int> absenceColumn;          // TIPE_ABS code -> TAB_REP_COL code of this type
    // An employee-day whose event procedures failed: its engine text, "" when they did not.
    std::function<QString(int userId, const QDate &date)> failureOf;
};

// Calendar hours of a day: 8; 7 before a holiday (the month's last day too when the next
// month starts with one); 0 on a holiday or a calendar day off.
int calendarHours(const Context &ctx, int day);

// Month totals: those both layouts count (workedAbs* are the business trips), the first half of
// the month, and the hours over the calendar norm.
struct Totals : DayTotals
{
    int workDays1 = 0;      // days 1..15: days worked
    double workHours1 = 0;  // ... and their hours
    double extra = 0;       // worked hours less calendar hours, over the month
};

class EmployeeBlock final : private DayLayout
{
public:
    // Clears the block: every day "-", the days past the month's end "X".
    explicit EmployeeBlock(const Context &ctx);
    common::Block &cells() { return m_cells; }
    const common::Block &cells() const { return m_cells; }
    const Totals &totals() const { return m_totals; }

    // Number, personnel number (kept as text), short name and job.
    void setHead(int number, const QString &tabn, const QString &shortName, const QString &job);

    // Adds the days from..to of one period (each period of the month adds to the same block);
    // `fio` names the employee in error lines.
    void addPeriod(const QString &fio, std::span<const DayOutcome> days, const QDate &from, const QDate &to,
                   QStringList &errors);

    // Writes the month totals (once, after the last period); zero totals columns are blank.
    void finish();

    // Days and hours of a block column after finish(), 0 for an empty cell or a text.
    double figure(int row, int column) const;

private:
    void setDay(int day, const QString &text) override;
    void addToColumn(int column, int days, double hours) override;
    void countDay(const DayOutcome &o, const tabel1::DayFigures &f) override;

    const Context &m_ctx;
    common::Block m_cells;
    Totals m_totals;
    QVector<double> m_colDays, m_colHours;   // by block column
};

} // namespace timeacc::tabel3
