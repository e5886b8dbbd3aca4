#pragma once

#include "timeacc/DayAnalysis.h"
#include "timeacc/TimeMath.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <span>

// The worked-time report's totals of one employee over a range of days: planned and worked
// hours, night, evening, overtime and holiday hours, and the counts and hours of each kind of
// violation, summed over the day results of the month path. Days that deviate from the schedule
// give a line of fields for the "Detail" sheet; days that cannot be judged give an error line.
// No database and no widgets here.

namespace reports::worktime {

// An employee's period totals (the report's columns D to U).
struct Totals
{
    double plan = 0;      // D: planned hours
    double fact = 0;      // E: worked hours, overtime and absences paid as worked time included
    double night = 0;     // G
    double even = 0;      // H
    double over = 0;      // I
    double hol = 0;       // J
    int workDays = 0;     // K: days with worked time
    int passDays = 0;     // L: days with leave-pass time
    double passHours = 0; // M
    int excused = 0;      // N: days of excused absence
    int truancy = 0;      // O
    int late = 0;         // P
    double lateHours = 0; // Q
    int away = 0;         // R: early leavings
    double awayHours = 0; // S
    int dinner = 0;       // T: days with absence beyond the planned lunch
    double dinnerHours = 0; // U
    bool leftOut = false;   // a day not judged yet at the run's moment shows nowhere in them
    double leftUntil = 0;   // the last moment such a day waits for (timeacc::dayWaitsUntil)

    // The 18 values of columns D to U: D, E, E - D, then G to U.
    QVector<double> values() const;
};

inline constexpr int kValues = 18;

// What a run tells the totals about itself.
struct Context
{
    timeacc::TimeSettings settings;
    bool russian = true;
    QString overtimeMark;   // NMOVER of the parameter table, after the overtime hours of a line
    // The analysis's own text for a day it could not judge (the events could not be read, a
    // tolerance that is no time of day); empty when there is none.
    std::function<QString(int userId, const QDate &date)> failureOf;
};

struct Person
{
    int userId = 0;
    QString fio;
    QString tabn;
    QString department;   // named in the line of a day the analysis could not judge
};

// A deviation line: the 17 fields of columns A to Q of the "Detail" sheet, texts as shown.
using DetailLine = QStringList;

// Adds the days of `days` from `from` to `to` (both included) to `t`, appends the deviation
// lines to `lines` and the error lines (no card, no schedule, no first entry or last exit, a
// day the analysis could not judge) to `errors`. A day that could not be judged adds nothing.
void addPeriod(const Person &p, std::span<const timeacc::DayOutcome> days, const QDate &from, const QDate &to,
               const Context &ctx, Totals &t, QVector<DetailLine> &lines, QStringList &errors);

// The employee's row of the "Rep" sheet, columns A to U: personnel number, name and job as
// texts, hours and counts as numbers, and an empty (null) value where the cell stays empty: the
// deviation when within 0.001 h, an hour or count that is 0 (the worked days are always shown).
QVector<QVariant> employeeRow(const Person &p, const QString &job, const Totals &t);

// The totals of the levels of a department tree, as deep as the tree is: a department's
// employees are added at its level; when the department and all its descendants are done,
// `close` gives its total row and carries it into the level above.
class LevelTotals
{
public:
    void add(int level, const QVector<double> &values);
    // The totals of `level` (zeros when nothing was added), carried into level - 1 and cleared.
    QVector<double> close(int level);

private:
    QVector<double> &at(int level);
    QVector<QVector<double>> m_levels;
};

} // namespace reports::worktime
