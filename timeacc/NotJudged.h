#pragma once

#include <QDate>
#include <QSet>
#include <QString>

#include <span>

// What a report or timesheet leaves out because it is not judged yet at the run's moment (see
// dayJudged in timeacc/DayAnalysis.h): the employees whose days, once judged, would change what
// the workbook shows, each once, the last moment those days wait for, and the line that says so
// under the title of the workbook's first sheet and in the run's closing message, for example
// "На 17.12.2026 09:41 ещё не учтены дни 291 сотрудника (ждут до 17.12.2026 21:00)".
//
//   NotJudged left(opt.now);
//   left.addDays(p.userId, month.daysOf(p.userId), per.from, per.to);   // or left.add(userId, until)
//   putNotJudgedLine(sheet, 2, left.text(ru));
//   run.leftOut(left);

namespace common {
class Worksheet;
}

namespace timeacc {

struct DayOutcome;

class NotJudged
{
public:
    NotJudged() = default;
    // `moment`: the run's moment as a day count (MonthOptions::now).
    explicit NotJudged(double moment) : m_moment(moment) {}

    double moment() const { return m_moment; }
    // The last moment the days left out wait for (a day count); 0 when nothing was left out.
    double until() const { return m_until; }

    // An employee with a day left out that waits until `until` (a day count).
    void add(int userId, double until);
    // The employee's days from `from` to `to` that show nothing for now: not judged, and no
    // absence entered ahead shows on them (absenceAhead); each waits until its event window
    // closes (dayCloses), a date without a schedule row until its midnight.
    void addDays(int userId, std::span<const DayOutcome> days, const QDate &from, const QDate &to);
    // Another part of the run; its moment when this one has none.
    void add(const NotJudged &other);

    int employees() const { return int(m_ids.size()); }
    bool isEmpty() const { return m_ids.isEmpty(); }

    // The line in Russian or Ukrainian; "" when nothing was left out.
    QString text(bool russian = true) const;

private:
    double m_moment = 0;
    double m_until = 0;
    QSet<int> m_ids;
};

// The moment a day left out waits until: its event window's end, or the midnight after a date
// without a schedule row.
double dayWaitsUntil(const DayOutcome &o);

// The line for `employees` employees (above 0) at `moment`, whose days wait until `until` (day
// counts).
QString notJudgedText(double moment, int employees, double until, bool russian = true);

// Puts the line (when not empty) in a row of its own inserted at `row` of the sheet, under the
// title, so that it stands on the first printed page; the rows from `row` on move down one.
// Returns the rows inserted (0 or 1).
int putNotJudgedLine(common::Worksheet &sheet, int row, const QString &line);

} // namespace timeacc
