#pragma once

#include "reports/DayFacts.h"

#include "common/Workbook.h"

#include <QStringList>
#include <QVector>

// The discipline check of one employee on the date of the violators lists: late arrival, early
// leaving, absence, and the stays outside the schedule. Each finding is one row of one of four
// lists (its cells in column order); an employee without a card or schedule row, or whose
// events could not be read, gets an error line instead.

namespace reports::discipline {

using Row = QVector<common::CellValue>;

// How the run judges lateness and early leaving.
struct Rules
{
    bool lateFromSchedule = true;    // the schedule row's P_IN; else `lateMinutes`
    int lateMinutes = 1;             // negative: the threshold lies before the start (time to the cloakroom)
    bool earlyFromSchedule = true;   // the schedule row's R_OUT; else `earlyMinutes`
    int earlyMinutes = 1;            // negative: the threshold lies after the end
    bool rus = true;                 // texts in Russian, else Ukrainian
};

// The four lists and the error lines of a run. Rows carry their running numbers.
struct Lists
{
    QVector<Row> late;      // columns A..L
    QVector<Row> goHome;    // A..L
    QVector<Row> absent;    // A..G
    QVector<Row> shedul;    // A..I
    QStringList errors;
    int lateNo = 0, goHomeNo = 0, absentNo = 0, shedulNo = 0;
};

// Whether the employee's date is judged for the lists at the moment `now` (a day count; 0: every
// day is): once its event window has closed (reports::judged) and, but for a VIP, whose stays
// outside the schedule are not listed, once the date's off-schedule window has closed too (at
// midnight, or four hours after the end of a shift that runs past it).
bool judged(const Person &who, const PersonDay &day, double now);
// The moment after which the date is judged for the lists (a day count).
double closes(const Person &who, const PersonDay &day);
// Whether the date, once judged, can put a row on the lists: it has a card and a schedule row
// (else it gives an error line alone), and is not a VIP's day off or excused day (a VIP's
// stays outside the schedule are not listed). Any other date can: outside the schedule at least.
bool canShow(const Person &who, const PersonDay &day);

// Judges one employee-day and appends its rows and error lines.
void check(const Person &who, const PersonDay &day, const Rules &rules, Lists &out);

} // namespace reports::discipline
