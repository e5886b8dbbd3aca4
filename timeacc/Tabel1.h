#pragma once

#include "timeacc/DayCells.h"
#include "timeacc/DayAnalysis.h"
#include "timeacc/ReportRun.h"
#include "timeacc/TimeText.h"

#include "common/Workbook.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <span>

// The attendance timesheet (timesheet type 1): one employee's month as a two-row block of cell
// values, computed from the month path's day outcomes. No database, no workbook file: the
// workbook side (timeacc/Tabel1Book.h) puts the blocks into the sheet.
//
// Block columns (1-based): A number, B personnel number, C name / job, D brigade, E F spare,
// G..V the days (1..15 in row 1, 16..31 in row 2), W days worked, X plan and fact hours,
// Y evening, Z night, AA holiday, AB overtime hours, AC worked absences, AD days off without
// work, then one column per totals column of the type by its rank in NUMCOL order, then the
// all-days / all-hours total.

namespace timeacc::tabel1 {

// One totals column of a timesheet type (TAB_REP_COL).
struct TotalsColumn
{
    int code = 0;     // CODE: what TIPE_ABS's mapping column holds
    int numCol = 0;   // NUMCOL: order within the type (gaps allowed)
    int nn = 0;       // 1 truancy, 2 unpaid leave passes, 3 lost time
    QString title;    // TTL_COL
    QString kod;      // KOD_COL
};

// Where the totals land in the block. A column is placed by its rank in NUMCOL order (the
// first at 31), so a deleted column leaves no gap and no figure outside the block.
struct Columns
{
    static constexpr int DaysOff = 30;   // AD: days off without work, before the first totals column
    int colZ = 0;
    QHash<int, int> byCode;   // TAB_REP_COL code -> block column
    int colNN = 0;            // truancy column; 0: the type has none
    int colUv = 0;            // unpaid leave-pass column; 0: none
    int colNoW = 0;           // lost-time column; 0: none
    QVector<TotalsColumn> ordered;
    int total() const { return colZ + 31; }
    // `first`: the block column of the first totals column (layouts differ in it).
    static Columns from(QVector<TotalsColumn> columns, int first = DaysOff + 1);
};

// Day codes of the parameter table.
struct Marks
{
    QString weekEnd = QStringLiteral("В");   // NmWE
    QString truancy = QStringLiteral("НН");  // NmN
    QString leave = QStringLiteral("ДО");    // NmNUv
    QString over = QStringLiteral("С");      // NmOv
    QString even = QStringLiteral("ВЧ");     // NmEv
    QString night = QStringLiteral("Н");     // NmNt
};

// Everything the month evaluation reads besides the days themselves.
struct Context
{
    Columns columns;
    Marks marks;
    TimeSettings settings;                 // night / evening counting and their windows
    bool russian = true;                   // report texts (GRusLang)
    bool showShift = false;                // ChSmen
    QChar decimal = u',';                  // the system's decimal separator
    QDate month;                           // first day
    QHash<int, int> absenceColumn;         // TIPE_ABS code -> TAB_REP_COL code of this type
    // The shift name of an employee-day's schedule row ("" when none).
    std::function<QString(int userId, const QDate &date)> shiftOf;
    // An employee-day whose event procedures failed: its engine text, "" when they did not.
    std::function<QString(int userId, const QDate &date)> failureOf;
};

// Month totals of one employee, added to by each period: days worked and their (fact) hours,
// the day's marks' hours, worked absences, days off without work, truancy, and the plan.
struct Totals : DayTotals
{
    double plan = 0;      // the norm of every day with a norm, a card and a schedule row
};

// An employee-day as every timesheet layout counts it: the shared rules on norms, absences,
// truancy, leave passes and lost time. Layouts build their cells and totals from it.
struct DayFigures
{
    // NotYet: a day whose event window has not closed at the run's moment, not judged; only
    // hasNorm, norma and normHours hold (its planned norm, with a card). Such a day covered by
    // an absence that counts on it is Analysed: the absence needs no events.
    enum State { NoSchedule, NoCard, Failed, Analysed, NotYet };
    State state = Analysed;
    bool hasNorm = false;          // one definition of a day with a norm: the analysis's
    double norma = 0;              // the day's norm (a length; 0 without a norm)
    double normHours = 0;          // its decimal hours
    const AbsenceRow *absence = nullptr;   // the absence that counts on the day (its row in the outcome)
    bool workTime = false;         // ... and counts as worked time (business trips)
    // Lengths without their date part, less than a minute counting as nothing. A worked-time
    // absence is present for the norm; night and evening are 0 when they are not counted.
    double presence = 0, overtime = 0, leave = 0;
    double night = 0, evening = 0, holiday = 0;
    bool truancy = false;          // a norm day without presence, overtime, leave pass or absence
    // A norm day without presence or overtime that a leave pass covers is the pass's day,
    // truancy or not; the norm hours the pass leaves uncovered are truancy hours.
    bool leaveDay = false;
    double truancyRest = 0;        // those uncovered hours (only on a truancy day with a pass)
    double lost = 0;               // hours a short day lost against its norm beyond the pass
    bool noFirstEntry = false, noLastExit = false;
    QString failure;               // Failed: the engine's text
};

// The figures of an employee-day. `failureOf` as in Context.
DayFigures dayFigures(const DayOutcome &o, const TimeSettings &st,
                      const std::function<QString(int userId, const QDate &date)> &failureOf);

// The error line of a day with a state other than Analysed, and those of a missing first entry
// or last exit; the date in the short format. Texts in Russian or Ukrainian.
void dayErrors(const DayFigures &f, const QString &fio, const QDate &date, bool russian, QStringList &errors);
// "<fio> - нет графика за Март2024г.": the line of a month without a schedule.
QString noMonthScheduleLine(const QString &fio, const QDate &month, bool russian);

// One employee's block and totals.
class EmployeeBlock final : private DayLayout
{
public:
    explicit EmployeeBlock(const Context &ctx);
    common::Block &cells() { return m_cells; }
    const common::Block &cells() const { return m_cells; }
    const Totals &totals() const { return m_totals; }

    // Fixed cells: running number, personnel number (kept as text), job, brigade.
    void setHead(int number, const QString &tabn, const QString &job, const QString &brigade);

    // Evaluates the days from..to (within the month) of one period; `days` are the employee's
    // outcomes of the month (the month path's order). Error lines go to `errors`.
    void addPeriod(const QString &fio, std::span<const DayOutcome> days, const QDate &from, const QDate &to,
                   QStringList &errors);

    // Writes the month totals into the block (once, after the last period).
    void finish();

private:
    void setDay(int day, const QString &text) override;
    void addToColumn(int column, int days, double hours) override;
    void countDay(const DayOutcome &o, const DayFigures &f) override;

    const Context &m_ctx;
    common::Block m_cells;
    Totals m_totals;
    QVector<double> m_colDays, m_colHours;   // by block column
};

// A department's timesheet with each brigade on a sheet of its own: a sheet for every brigade
// that has members among the department's staff (by the brigade's code KOD, then its name), its
// members by surname and first name; the staff outside any brigade stay on the main sheet in
// the staff's own order. `brigadeOf` gives each employee's brigade of the month
// (brigadesOfPeriod). Members are indexes into `staff`.
struct BrigadeSheet
{
    PeriodBrigade brigade;
    QVector<int> members;
};
struct BrigadeSplit
{
    QVector<BrigadeSheet> sheets;
    QVector<int> outside;
};
BrigadeSplit splitByBrigade(const QVector<StaffMember> &staff, const QHash<int, PeriodBrigade> &brigadeOf);

// Block row and column of a day of the month (1..15 row 1, 16..31 row 2).
int dayRow(int day);
int dayCol(int day);

} // namespace timeacc::tabel1
