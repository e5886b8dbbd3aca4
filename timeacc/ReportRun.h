#pragma once

#include "core/RunHooks.h"
#include "timeacc/NotJudged.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// The run of a template workbook report: everything the timesheets and the attendance reports
// share. No widgets: the window hands in its hooks (core/TFReportRun.h makes them for a form:
// status label, progress bar, message boxes, the error list window, the desktop's opening).
//
// Usage, for a report that makes one workbook per department:
//
//   timeacc::ReportRun run(setup, hooks);         // setup: folders, template, its sheets, texts
//   if (!run.checkTemplate())                      // box shown; nothing made
//       return;
//   std::optional<QList<Department>> deps = ...;   // see the department sets below
//   run.setManyWorkbooks(deps->size() > 1);        // errors collected per run, folder opened
//   run.planReadingAndWorkbooks(deps->size());     // the reading, then each department
//   // who the run covers and its months, read once (timeacc/RunMonths.h)
//   const RunPeople people = loadRunPeople(conn, tr, codesOf(*deps), from, to, order);
//   const MonthRun months = analyseMonths(run, tab, people.everyone, from, to, opt);
//   run.stepDone();
//   for (const Department &d : *deps) {
//       run.status(d.name);
//       run.makeWorkbook(d.name, d.name, [&](common::Workbook &wb) {
//           ... fill wb, run.addError("...") for each bad employee, run.progress(i, n) ...
//       });                                        // saved (or refused with its reason)
//       run.stepDone();
//       if (run.stopped()) break;                  // the folder cannot be written
//   }
//   run.finish();                                  // error list, opening, closing message
//
// Department sets: `oneDepartment`, `withDescendants` (a department and every department below
// it, any depth), `departmentList` (the operator's departments by name, after
// `confirmAllDepartments`) or `operatorTree` (the operator's departments with their structure).
// Every set holds each department once.

namespace common {
class Workbook;
}
namespace core {
class DepStructure;
struct WalkedDepartment;
}
namespace db {
class Connection;
class Transaction;
}

namespace timeacc {

struct Department
{
    int code = 0;
    QString name;
    bool operator==(const Department &o) const = default;
};

// How a run talks to its window (core/RunHooks.h).
using core::RunHooks;

// What a report tells the run about itself.
struct RunSetup
{
    QString progDir;          // program folder (GProgDir), holds the template
    QString reportsPath;      // reports folder (GReportsPath); empty: the program folder
    QString templateName;     // "Template_Tabel.xlsx"
    QString templateMissing;  // box when the template is missing: "Шаблон табеля \"...\" не найден!"
    QString wrongTemplate;    // box when it is no workbook or lacks a sheet: "Шаблон не верного формата!"
    QStringList sheets;       // sheets the template must hold
    QString errorSheet;       // sheet that receives the workbook's error lines ("" = none)
    QString errorTitle;       // cell A1 of that sheet
    QString doneTitle = QStringLiteral("Отчеты сохранены в папке");   // closing message of many workbooks
    // The report's own text for a workbook that cannot be written (the file's path, the
    // failure's message); empty: the run's own.
    std::function<QString(const QString &path, const QString &reason)> cannotCreate;
    // The language of the words the run adds itself (the stage of a month's reading).
    bool russian = true;
};

class ReportRun
{
public:
    ReportRun(RunSetup setup, RunHooks hooks);
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    // Reports folder of the run, with a trailing "/".
    const QString &folder() const { return m_folder; }
    QString templatePath() const;

    // The template exists and opens as a workbook with the named sheets, and the reports folder
    // can be written. Otherwise the box says which (template missing, wrong template, folder)
    // and the run is stopped. The template is read once a run: every workbook starts from a
    // copy of it in memory. Parts of the template the workbooks will not hold
    // (common::DroppedPart) head the run's list of error lines.
    bool checkTemplate();

    // Many workbooks: each one's error lines go, headed by its department's name, to the run's
    // list shown at the end, and the end opens the folder instead of each workbook.
    void setManyWorkbooks(bool many) { m_many = many; }
    bool manyWorkbooks() const { return m_many; }

    // One workbook: the template opened, `fill` run on it, its error lines written to the error
    // sheet, and saved in the reports folder as `name` (characters a file name may not hold
    // removed, ".xlsx" added; a name used before in this run gets " (2)", " (3)" ...; a file of
    // an earlier run is replaced). Nothing is written when `fill` throws or the file cannot be
    // written: the reason is shown (one workbook) or becomes a line of the run's list (many).
    // `department` heads its error lines in the run's list. Returns the saved path, or "".
    QString makeWorkbook(const QString &name, const QString &department,
                         const std::function<void(common::Workbook &wb)> &fill);

    // Error lines of the workbook being made.
    void addError(const QString &line);
    const QStringList &workbookErrors() const { return m_bookErrors; }
    // Error lines of the run so far (many workbooks).
    const QStringList &runErrors() const { return m_runErrors; }

    void status(const QString &text) const;
    // The stage of the work under the last status: "Идет расчет табеля ..." with the stage
    // "чтение проходов" reads "Идет расчет табеля: чтение проходов ...".
    void stage(const QString &name) const;
    // The last status shown again, the stage left off.
    void stageDone() const;
    bool russian() const { return m_setup.russian; }
    // The bar. Without a plan progress(value, maximum) is the whole bar (and each finished
    // workbook empties it). A run over several departments plans one step each: the bar is
    // then the whole run, progress(value, maximum) fills the current step's share (never
    // going back) and stepDone() completes it.
    void progress(int value, int maximum) const;
    // `firstWeight`: the first step's share of the bar, in steps.
    void planSteps(int steps, int firstWeight = 1);
    // A run that reads its months first and then makes `workbooks` workbooks (or departments):
    // the reading, most of such a run's time, is the first half of the bar, each workbook an
    // equal step of the rest.
    void planReadingAndWorkbooks(int workbooks);
    void stepDone();
    bool ask(const QString &question) const;
    // An error box: a failure the report words itself.
    void error(const QString &text) const;

    // The run cannot go on (template or folder failed); later workbooks are refused.
    bool stopped() const { return m_stopped; }
    void stop() { m_stopped = true; }

    // Days the run left out because they are not judged yet at its moment (each workbook says
    // so itself, NotJudged::text): the closing message says it for the whole run.
    void leftOut(const NotJudged &days) { m_leftOut.add(days); }

    // Workbooks saved so far, in order.
    const QStringList &results() const { return m_results; }

    // End of the run: the run's error lines in one error list, then the result opened (one
    // workbook) or the folder opened and the files listed (many). A workbook the spreadsheet
    // program could not be started for is told in every report's one text
    // (core::cannotCallSpreadsheet()) with the file's path. Status and progress cleared.
    // When the run left days out, the closing message says so (after a workbook opened, a box
    // of its own).
    void finish();

    // The closing message of a run of many workbooks.
    static QString doneMessage(const QString &title, const QString &folder, const QStringList &files);

private:
    RunSetup m_setup;
    RunHooks m_hooks;
    QString m_folder;
    bool m_many = false;
    bool m_stopped = false;
    int m_steps = 0, m_stepsDone = 0, m_firstWeight = 1;
    mutable int m_shown = 0;   // the bar's value in a planned run
    mutable QString m_status;  // the last status shown
    QStringList m_bookErrors, m_runErrors, m_results;
    NotJudged m_leftOut;
    struct Names;
    std::unique_ptr<Names> m_names;
    std::unique_ptr<common::Workbook> m_template;   // opened by the first check or workbook
    bool openTemplate();
};

// Reports folder: the setting, or the program folder when it is empty; with a trailing "/".
QString reportsFolder(const QString &reportsPath, const QString &progDir);

// --- department sets (each department once, in the order given)

// The question asked before a run over all the operator's departments, or "" when none is
// asked: an operator with every department is always asked; any other only above 2.
QString allDepartmentsQuestion(const QString &workDeps, int count);
// Asks it through the hooks; false when the operator says No.
bool confirmAllDepartments(const RunHooks &hooks, const QString &workDeps, int count);

// The operator's departments by name (the main window's department list): "ALL" every
// department, "" none, else the comma list of codes.
QList<Department> departmentList(db::Connection &conn, db::Transaction &tr, const QString &workDeps);

// Every department by code, with its name.
QHash<int, QString> departmentNames(db::Connection &conn, db::Transaction &tr);

// Every set is a walk of the department tree (core::DepStructure::walk): a structure row without
// a department passes its departments on to the branch above it, and each department comes once.

// `code` and every department below it, depth-first in structure order, to any depth.
QList<Department> withDescendants(const core::DepStructure &st, const QHash<int, QString> &names, int code);

// The operator's departments with their structure, as the main window's tree shows them:
// "ALL" the whole structure then the departments outside it; a code list each listed
// department with its descendants. A department listed twice (or below another listed one)
// is walked once.
QList<Department> operatorTree(const core::DepStructure &st, const QHash<int, QString> &names,
                               const QString &operDeps);
// The same walk with each department's depth and path in it.
QVector<core::WalkedDepartment> operatorWalk(const core::DepStructure &st, const QHash<int, QString> &names,
                                             const QString &operDeps);

// Reads both through the connection.
QList<Department> withDescendants(db::Connection &conn, db::Transaction &tr, int code);
QList<Department> operatorTree(db::Connection &conn, db::Transaction &tr, const QString &operDeps);

// --- staff of departments over a period

// One service-history period of an employee in a department, clipped to the asked period.
struct StaffPeriod
{
    QDate from, to;
    int professionId = 0;
};

struct StaffMember
{
    int userId = 0;
    QString fName, sName, mName;   // surname, first name, patronymic
    QString tabn;                  // personnel number
    QString fio;                   // "surname first-name patronymic"
    bool vip = false;
    int professionId = 0;          // current job (PERSONNEL)
    QVector<StaffPeriod> periods;  // in the department, by start
};

// The order of the staff lists (INI [Отчеты] "Сортировка": "FIO" by name, anything else by
// personnel number). By name, the report chooses the columns.
enum class NameOrder { SurnameFirstName, FullName };
struct StaffOrder
{
    bool byName = true;
    NameOrder names = NameOrder::SurnameFirstName;
    static StaffOrder fromSetting(const QString &sort, NameOrder names = NameOrder::SurnameFirstName)
    {
        return {sort.trimmed().compare(QStringLiteral("FIO"), Qt::CaseInsensitive) == 0, names};
    }
};

// The day an employee was dismissed, his last working day: the end of his latest service
// period when it ended with a dismissal on `from` or later; invalid when he is in service (or
// was taken on again) or left before `from`. A timesheet of one employee shows no day after it.
// One statement. Throws db::Error.
QDate dismissalDay(db::Connection &conn, db::Transaction &tr, int userId, const QDate &from);

// The staff of every department of `departments` over from..to (employees, CLI_KIND > 0, with a
// history row there meeting the period), read in one statement, by department, in `order`.
// Throws db::Error.
QHash<int, QVector<StaffMember>> loadDepartmentStaff(db::Connection &conn, db::Transaction &tr,
                                                     const QList<int> &departments, const QDate &from,
                                                     const QDate &to, const StaffOrder &order);

// --- captions

// The captions of every sheet (the rows printed atop each page) as the printout shows them:
// columns widened so that no word of a caption breaks, rows raised so that no line of one is
// cut (common::Worksheet::fitWords, fitLines). A sheet without such rows is left as it is.
void fitCaptions(common::Workbook &wb);

// --- brigades over a period

// The brigade an employee is counted in over a period.
struct PeriodBrigade
{
    int code = 0;      // BRIGTAB code
    QString kod, naim;
    QString text() const { return kod + u' ' + naim; }   // "KOD NAIM", as the sheets show it
    bool operator==(const PeriodBrigade &o) const = default;
};

// Each employee's brigade over from..to: of his memberships that meet the period, the one with
// the latest start (the later key among equal starts), so that nobody counts in two brigades.
// Read in one statement. Throws db::Error.
QHash<int, PeriodBrigade> brigadesOfPeriod(db::Connection &conn, db::Transaction &tr, const QDate &from,
                                           const QDate &to);

} // namespace timeacc
