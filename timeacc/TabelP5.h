#pragma once

#include "timeacc/Tabel1.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <span>

// The P-5 timesheet (timesheet type 2): one employee's month as a four-row block, computed from
// the month path's day outcomes. Rows 1 and 3 hold a code per day (1..15 and 16..31), rows 2
// and 4 that day's hours; then the month totals. No database, no workbook file: the workbook
// side (timeacc/TabelP5Book.h) puts the blocks into the sheet.
//
// Block columns (1-based): A number, B personnel number, C gender, D name (row 1) and job
// (row 3), E..T the days, U days worked, V hours worked, W overtime, X night, Y evening,
// Z holiday hours, AA business-trip days / hours, AB absence days / hours, then one column per
// totals column of the type by its rank in NUMCOL order (days in row 1, hours in row 3), then
// the salary column left to the sheet.

namespace timeacc::tabelp5 {

using tabel1::TotalsColumn;

constexpr int DaysWorked = 21;   // U
constexpr int HoursWorked = 22;  // V
constexpr int Overtime = 23;     // W
constexpr int Night = 24;        // X
constexpr int Evening = 25;      // Y
constexpr int Holiday = 26;      // Z
constexpr int Trip = 27;         // AA
constexpr int Absence = 28;      // AB
constexpr int FirstTotals = 29;  // AC

// Where the totals land: by rank in NUMCOL order from AC; at least three columns are laid out.
struct Columns
{
    int colZ = 3;
    QHash<int, int> byCode;   // TAB_REP_COL code -> block column
    int colNN = 0;            // truancy column; 0: the type has none
    int colUv = 0;            // unpaid leave-pass column; 0: none
    int colNoW = 0;           // lost-time column; 0: none
    QVector<TotalsColumn> ordered;
    // The last column of the block: the salary column.
    int last() const { return colZ + 29; }
    static Columns from(const QVector<TotalsColumn> &columns);
};

// Day codes: the parameter table's, or the P-5 defaults.
struct Marks
{
    QString day = QStringLiteral("P");            // NmDay (Latin P)
    QString over = QStringLiteral("PВ");          // NmOv (Latin P, Cyrillic В)
    QString truancy = QStringLiteral("НЗ");       // NmN
    QString leave = QStringLiteral("НА");         // NmNUv
    QString weekEnd;                              // NmWE, empty when not configured
};

struct Context
{
    Columns columns;
    Marks marks;
    TimeSettings settings;
    bool russian = true;
    QDate month;                            // first day
    QHash<int, int> absenceColumn;          // TIPE_ABS code -> TAB_REP_COL code of this type
    // An employee-day whose event procedures failed: its engine text, "" when they did not.
    std::function<QString(int userId, const QDate &date)> failureOf;
};

struct Totals
{
    int daysWorked = 0;
    double hours = 0, overtime = 0, night = 0, evening = 0, holiday = 0;
    int tripDays = 0;
    double tripHours = 0;
    int absDays = 0;
    double absHours = 0;
};

// "Иванов И.П." from surname, first name and patronymic.
QString shortName(const QString &surname, const QString &firstName, const QString &patronymic);
// "ж", "м" (Russian) / "ч" (Ukrainian) from the patronymic's ending; "" when it tells nothing.
QString gender(const QString &patronymic, bool russian);

// Block row and column of a day's code (its hours are one row below).
int dayRow(int day);
int dayCol(int day);

class EmployeeBlock
{
public:
    // Clears the block once: every day "-", the days past the month's end and T1:T2 "X".
    EmployeeBlock(const Context &ctx, int daysInMonth);
    common::Block &cells() { return m_cells; }
    const common::Block &cells() const { return m_cells; }
    const Totals &totals() const { return m_totals; }

    void setHead(int number, const QString &tabn, const QString &shortName, const QString &patronymic,
                 const QString &job);

    // Adds the days from..to of one period (each period of the month adds to the same block).
    void addPeriod(const QString &shortName, std::span<const DayOutcome> days, const QDate &from, const QDate &to,
                   QStringList &errors);

    // Writes the month totals (once, after the last period); zero totals columns are blank.
    void finish();

    // Days and hours of a totals column (block column), for the department's totals.
    double columnDays(int column) const { return m_colDays.value(column); }

private:
    void setDay(int day, const QString &code, const QString &hours);
    void addToColumn(int column, int days, double hours);

    const Context &m_ctx;
    common::Block m_cells;
    Totals m_totals;
    bool m_scheduled = false;   // some period had a schedule
    QVector<double> m_colDays, m_colHours;
};

} // namespace timeacc::tabelp5
