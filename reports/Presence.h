#pragma once

#include "reports/DayFacts.h"

#include "common/Workbook.h"

#include <QStringList>
#include <QVector>

// Presence at a moment: whether one employee is at the workplace at a chosen date and time,
// counted per department, with four lists of persons. An employee is present when the last of
// his entries and exits between the start of the event window and the moment is an entry.

namespace reports::presence {

using Row = QVector<common::CellValue>;   // personnel number, name, job, last field (columns C..F)

struct Counts
{
    int staff = 0;       // employees of the department on the date
    int due = 0;         // whose shift covers the moment
    int inSched = 0;     // present, shift covers the moment
    int outSched = 0;    // present, shift does not cover the moment
    int lunch = 0;       // out during the lunch break
    int excused = 0;     // excused absence or leave pass
    int absent = 0;      // absent for no known reason
};

struct Lists
{
    QVector<Row> absent;    // "Absent"
    QVector<Row> shedul;    // "Shedul": present outside the shift
    QVector<Row> present;   // "Present": everyone present
    QVector<Row> ill;       // "Ill": excused, with the reason
};

// The moment as a day count; false when the time text is not a valid "hh:nn" time.
bool momentOf(const QDate &date, const QString &timeText, double *moment);

// The first event that matters for the moment: the event window's start.
double windowStart(const PersonDay &day, double moment);

// How the employee's entries and exits stand at the moment: his last entry that still counts
// (0: none; an exit more than an hour before the start of the shift covering the moment cancels
// the entries before it) and whether he is in (the last of his entries and exits from the
// window's start up to the moment is an entry). Without a schedule row, the window starts at
// the date's midnight.
struct Passage
{
    double lastIn = 0;
    bool in = false;
    bool entered() const { return lastIn > 0; }
};
Passage passage(const PersonDay &day, double moment);

// Judges one employee at the moment, counts him and lists him; error lines go to `errors`.
void judge(const Person &who, const PersonDay &day, double moment, bool rus, Counts &counts, Lists &lists,
           QStringList &errors);

} // namespace reports::presence
