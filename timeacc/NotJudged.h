#pragma once

#include <QDate>
#include <QSet>
#include <QString>

#include <span>

// What a report or timesheet leaves out because it is not judged yet at the run's moment (see
// dayJudged in timeacc/DayAnalysis.h): the employees with such days, each once, and the line
// that says so on the workbook's first sheet and in the run's closing message, for example
// "На 17.12.2026 09:41 смены 291 сотрудника ещё не закончились и не учтены".
//
//   NotJudged left(opt.now);
//   left.addDays(p.userId, month.daysOf(p.userId), per.from, per.to);   // or left.add(userId)
//   sheet.setValue(row, 1, left.text(ru));
//   run.leftOut(left);

namespace timeacc {

struct DayOutcome;

class NotJudged
{
public:
    NotJudged() = default;
    // `moment`: the run's moment as a day count (MonthOptions::now).
    explicit NotJudged(double moment) : m_moment(moment) {}

    double moment() const { return m_moment; }

    // An employee with a day left out.
    void add(int userId) { m_ids.insert(userId); }
    // The employee's days from `from` to `to` that show nothing for now: not judged, and no
    // absence entered ahead shows on them (absenceAhead).
    void addDays(int userId, std::span<const DayOutcome> days, const QDate &from, const QDate &to);
    // Another part of the run; its moment when this one has none.
    void add(const NotJudged &other);

    int employees() const { return int(m_ids.size()); }
    bool isEmpty() const { return m_ids.isEmpty(); }

    // The line in Russian or Ukrainian; "" when nothing was left out.
    QString text(bool russian = true) const;

private:
    double m_moment = 0;
    QSet<int> m_ids;
};

// The line for `employees` employees (above 0) at `moment` (a day count).
QString notJudgedText(double moment, int employees, bool russian = true);

} // namespace timeacc
