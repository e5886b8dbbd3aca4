#pragma once

#include "db/Progress.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace db {

class Connection;

// What the sample-data generator makes. The same options (seed included) give the same rows
// in a new database, whatever the machine.
struct SampleOptions
{
    quint32 seed = 1;
    int employees = 100;
    int months = 2;
    // The 1st of the first month with schedules; invalid: the months that end with the
    // current one (then the data follow the calendar, not the seed alone).
    QDate firstMonth;
    // No pass events after this day (a demo run stops at today); invalid: events on every
    // working day of the months.
    QDate eventsUntil;
    // No pass event after the moment the data are made (common::now()): a demo made in the
    // night holds none of the day to come.
    bool passesUntilNow = false;
    bool passEvents = true;
    // The computer name (COMP) of the checkpoint terminal row; the demo set-up gives this
    // computer's name so the terminal program finds its row here.
    QString terminalComputer = QStringLiteral("KPP-1");
    // The first month also holds the cases of time accounting for the first twelve employees:
    // night shifts (one with a floating lunch) over midnight, clock-change nights, a night shift
    // that runs into a day shift, lateness and early leaving within and beyond the allowances,
    // a missing exit and entry, a double tap, two exits in a row, leave passes paid and
    // unpaid, an absence, overtime before, after and on a day off, a card replaced mid-month,
    // a schedule-based (VIP) employee, a floating day lunch, and an extra day off.
    bool accountingCases = false;
    // Every month also holds excused absences of the employees beyond the first twelve, of
    // three types that the standard timesheets count in their totals columns: vacation
    // ("ОТ"), sickness ("Б", counted on days off too) and business trips ("К", worked time);
    // the absent days keep no pass events.
    bool absences = false;
    // Departments with at least four employees (the first three of them) each get two brigades;
    // most of their staff belong to one, and one member moves from the second to the first in
    // the middle of the last month.
    bool brigades = false;
};

// What was made, for callers that look rows up afterwards.
struct SampleSummary
{
    QDate firstMonth;
    int months = 0;
    int departments = 0;
    int deepestLevel = 0;     // levels of the deepest branch of the structure (top = 1)
    int jobs = 0;
    int employees = 0;
    int firstUserId = 0;      // employees have USER_ID firstUserId .. firstUserId + employees - 1
    int scheduleMonths = 0;   // GRAPHS rows
    int dayRows = 0;          // TIMETABLE rows
    int holidays = 0;
    qint64 passEvents = 0;
    int templateCode = 0;     // SHABL.CODE of the weekly template
    int shiftCode = 0;        // SMENA.CODE of its shift
    int terminalCode = 0;     // KORV_TERMINAL.CODE of the checkpoint
};

// Fills a database made by the installer with a consistent enterprise: a department tree
// several levels deep (one branch deeper than ten levels), jobs, employees each with a card,
// its expiry and open pass history, service periods, a weekly schedule template, month
// schedules with their day rows, holidays, a checkpoint terminal and pass events around the
// schedules (entries and exits with some lateness, early leaving and absences). Everything
// runs in one transaction on prepared statements. Throws db::Error.
SampleSummary generateSampleData(Connection &conn, const SampleOptions &options, const ProgressFn &progress = {});

// Appends `count` pass events quickly, for benchmarks and large tests: each cardholder
// already in the database enters in the morning and leaves in the evening of each day from
// `firstDay` on, until `count` rows are written. Returns the number written. Throws db::Error
// (also when the database holds no cardholder).
qint64 insertPassEvents(Connection &conn, qint64 count, quint32 seed, const QDate &firstDay,
                        const ProgressFn &progress = {});

} // namespace db
