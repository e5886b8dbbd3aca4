/*
 * Carries a report run from the template check to the closing message, and reads the department,
 * staff and brigade lists such runs work on. checkTemplate loads the template and tries the target
 * folder; makeWorkbook then fills and saves a copy of the template and records its path or its
 * failure; finish shows the collected errors and opens the result. A stop flag set on the way
 * makes later makeWorkbook calls return an empty path. Messages and progress go through optional
 * hooks. The query functions need no run, only the caller's connection and transaction.
 */
#include "timeacc/ReportRun.h"

#include "common/writemark/WriteMark.h"
#include "common/DayCount.h"
#include "common/Workbook.h"
#include "common/WorkbookFiles.h"
#include "core/DepTree.h"
#include "core/FileNames.h"
#include "core/Spreadsheet.h"
#include "db/Error.h"
#include "db/Query.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <exception>

namespace timeacc {

namespace {

QString native(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

QString reasonOf(const std::exception &e)
{
    // A database error reached through the base reference gives its user text in place of the
    // plain what().
    if (auto *dbe = dynamic_cast<const db::Error *>(&e))
        return dbe->userText();
    return QString::fromUtf8(e.what());
}

bool connectionLost(const std::exception &e)
{
    auto *dbe = dynamic_cast<const db::Error *>(&e);
    return dbe && dbe->isConnectionLost();
}

// Most files named in the closing message; the rest are counted.
constexpr int ListedFiles = 20;

// A workbook's file name from its report's name: the characters a file name may not hold
// removed, and with them a blank before them when one follows, so that "Цех 1 / Б1 Сварщики"
// (a brigade as the lists show it) becomes "Цех 1 Б1 Сварщики", not "Цех 1  Б1 Сварщики".
QString fileBase(const QString &name)
{
    // The lookahead asks for a blank after the forbidden characters but leaves it in place. In
    // "A/B" nothing matches here, and the slash is left to DelForbidSimbol.
    static const QRegularExpression between(QStringLiteral("\\s+[|/\\\\:*?\"<>]+(?=\\s)"));
    return core::DelForbidSimbol(QString(name).replace(between, QString())).trimmed();
}

} // namespace

struct ReportRun::Names
{
    common::ReportFileNames names;
};

QString reportsFolder(const QString &reportsPath, const QString &progDir)
{
    // A blank setting falls back to the program folder. If that is empty too, the result stays
    // empty, since a lone slash would point at the root of the file system.
    QString dir = reportsPath.trimmed().isEmpty() ? progDir : reportsPath.trimmed();
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

ReportRun::ReportRun(RunSetup setup, RunHooks hooks)
    : m_setup(std::move(setup)), m_hooks(std::move(hooks)), m_names(std::make_unique<Names>())
{
    // The folder ends with a slash whenever it is not empty, so file names are appended to it
    // directly.
    m_folder = reportsFolder(m_setup.reportsPath, m_setup.progDir);
}

// Defined where Names is complete, because destroying the unique_ptr to it needs the full type.
ReportRun::~ReportRun() = default;

QString ReportRun::templatePath() const
{
    return reportsFolder(QString(), m_setup.progDir) + m_setup.templateName;
}

bool ReportRun::checkTemplate()
{
    auto refuse = [&](const std::function<void(const QString &)> &box, const QString &text) {
        if (box)
            box(text);
        // Set whether or not a box could be shown, so that makeWorkbook does nothing after a
        // failed check.
        m_stopped = true;
        return false;
    };
    if (!QFileInfo(templatePath()).isFile())
        return refuse(m_hooks.information, m_setup.templateMissing);
    if (!openTemplate())
        return refuse(m_hooks.information, m_setup.wrongTemplate);
    // The folder must take a new file: a run of sixty departments should not fail sixty times.
    try {
        common::prepareTargetFile(m_folder + QStringLiteral("probe.xlsx"));
        // an empty file, removed at once: no content to write whole (marked for the test build's check)
        const common::MarkedWrite probeMark;
        QTemporaryFile probe(m_folder + QStringLiteral("korv-XXXXXX.tmp"));
        // Thrown only to reach the handler below, so that a folder that cannot be prepared and one
        // that takes no file end in the same box.
        if (!probe.open())
            throw common::WorkbookError(common::WorkbookError::Kind::CannotWrite,
                                        QStringLiteral("Нет права записи в папку \"%1\"").arg(native(m_folder)));
    } catch (const std::exception &e) {
        return refuse(m_hooks.error, QStringLiteral("Ошибка при создании файла в папке \"%1\":\n%2")
                                         .arg(native(m_folder), reasonOf(e)));
    }
    return true;
}

bool ReportRun::openTemplate()
{
    // m_template is replaced only after every required sheet was found, so a failed attempt leaves
    // it as it was. Only a WorkbookError is turned into false; other exceptions pass on to the
    // caller.
    try {
        auto wb = std::make_unique<common::Workbook>(common::Workbook::open(templatePath()));
        for (const QString &s : m_setup.sheets)
            if (!wb->hasSheet(s))
                return false;
        // What of the template the workbooks will not hold is the run's to say, once.
        if (const QStringList left = common::leftOutLines(templatePath(), wb->droppedParts()); !left.isEmpty())
            m_runErrors << left << QString();
        m_template = std::move(wb);
        return true;
    } catch (const common::WorkbookError &) {
        return false;
    }
}

QString ReportRun::makeWorkbook(const QString &name, const QString &department,
                                const std::function<void(common::Workbook &wb)> &fill)
{
    // Lines added by addError before this call would otherwise be reported as this workbook's.
    m_bookErrors.clear();
    if (m_stopped)
        return {};
    QString base = fileBase(name);
    // A name made up of forbidden characters alone leaves nothing to call the file.
    if (base.isEmpty())
        base = QStringLiteral("Отчет");
    // The name is claimed before the steps that can fail, and a failure does not give it back.
    const QString path = m_names->names.claim(m_folder + base + QStringLiteral(".xlsx"));

    // Each failure: its box for a single workbook, a line of the run's list for many.
    auto fail = [&](const QString &text) {
        if (m_many) {
            // Three entries form one block of the list: the department, the text and an empty line
            // that parts it from the next block.
            m_runErrors << department << text << QString();
        } else if (m_hooks.error) {
            m_hooks.error(text);
        }
    };
    try {
        // Done before fill, so that a target that cannot be prepared costs no work on the content.
        common::prepareTargetFile(path);
    } catch (const std::exception &e) {
        fail(m_setup.cannotCreate ? m_setup.cannotCreate(native(path), reasonOf(e))
                                  : QStringLiteral("Ошибка при создании файла \"%1\":\n%2").arg(native(path), reasonOf(e)));
        return {};
    }

    // Loads the template at the first workbook when checkTemplate has not done so. A failure stops
    // the whole run, because the other workbooks start from the same template.
    if (!m_template && !openTemplate()) {
        if (m_hooks.information)
            m_hooks.information(m_setup.wrongTemplate);
        m_stopped = true;
        return {};
    }
    // Starting from a copy saves reading the template file again for each workbook.
    common::Workbook wb = m_template->copy();

    try {
        fill(wb);
        // fill reports its problems through addError, so they are known only after it returns. The
        // title takes row 1, row 2 is emptied and the messages start at row 3: the second one (i =
        // 1) lands in row 4. Without an error sheet they are only shown to the user.
        if (!m_bookErrors.isEmpty() && !m_setup.errorSheet.isEmpty()) {
            common::Worksheet &err = wb.sheet(m_setup.errorSheet);
            err.setValue(1, 1, m_setup.errorTitle);
            err.setValue(2, 1, common::CellValue());
            for (int i = 0; i < m_bookErrors.size(); ++i)
                err.setValue(i + 3, 1, m_bookErrors[i]);
        }
        wb.save(path);
    } catch (const std::exception &e) {
        fail(m_setup.cannotCreate ? m_setup.cannotCreate(native(path), reasonOf(e))
                                  : QStringLiteral("Книга \"%1\" не сохранена:\n%2").arg(native(path), reasonOf(e)));
        // The messages of an unsaved workbook are dropped; its failure alone is reported.
        m_bookErrors.clear();
        // Without the database the other workbooks would fail the same way, one by one.
        if (connectionLost(e))
            m_stopped = true;
        return {};
    }

    // Only saved workbooks get this far, so finish can take a non-empty list to mean that there is
    // something to open.
    m_results << path;
    // A single workbook shows its messages at once, while those of many wait in the run's list for
    // finish.
    if (!m_bookErrors.isEmpty()) {
        if (m_many)
            m_runErrors << department << m_bookErrors << QString();
        else if (m_hooks.showErrors)
            m_hooks.showErrors(m_bookErrors);
    }
    m_bookErrors.clear();
    // Without a plan the bar is reset after each saved workbook. With one, the caller moves it on
    // through stepDone.
    if (m_steps == 0)
        progress(0, 0);
    return path;
}

void ReportRun::addError(const QString &line)
{
    m_bookErrors << line;
}

void ReportRun::status(const QString &text) const
{
    // Remembered even when no hook is set, since stage and stageDone build their text from it.
    m_status = text;
    if (m_hooks.status)
        m_hooks.status(text);
}

void ReportRun::stageDone() const
{
    // Showing the remembered line again takes the stage's name off it.
    status(m_status);
}

void ReportRun::stage(const QString &name) const
{
    // The closing dots are cut before the name is added: "Reading ..." with the stage "events" is
    // shown as "Reading: events ...". m_status itself stays unchanged, so a new stage replaces the
    // previous one instead of being added after it.
    QString base = m_status.trimmed();
    while (base.endsWith(u'.') || base.endsWith(u'…'))
        base.chop(1);
    base = base.trimmed();
    if (m_hooks.status)
        m_hooks.status(base.isEmpty() ? QString(name + QStringLiteral(" ..."))
                                      : QString(base + QStringLiteral(": ") + name + QStringLiteral(" ...")));
}

namespace {
// The units of one planned step on the bar.
constexpr int StepUnits = 1000;
} // namespace

void ReportRun::progress(int value, int maximum) const
{
    if (!m_hooks.progress)
        return;
    // Without planned steps the caller's numbers go to the hook as they are.
    if (m_steps == 0) {
        m_hooks.progress(value, maximum);
        return;
    }
    // The first step weighs m_firstWeight steps, each other one.
    auto start = [this](int step) { return step == 0 ? 0 : (m_firstWeight + step - 1) * StepUnits; };
    // With 4 steps and a first weight of 3 the whole bar is (3 + 4 - 1) * 1000 = 6000 units.
    // During the first step, 50 of 200 gives 3000 * 50 / 200 = 750; halfway through the second the
    // bar stands at 3000 + 500 = 3500. Calls of stepDone beyond the plan are held at its end.
    const int done = std::min(m_stepsDone, m_steps);
    const int width = done == m_steps ? 0 : (done == 0 ? m_firstWeight : 1) * StepUnits;
    // Out-of-range values are clamped, and a maximum of 0 means the start of the step. The product
    // is taken in 64 bits: 1,000,000 rows times a width of 3000 would not fit an int.
    const int part = maximum > 0 ? int(qint64(std::clamp(value, 0, maximum)) * width / maximum) : 0;
    const int whole = start(m_steps);
    // Within a plan the bar never moves back: work that begins its own count again from 0 leaves
    // it at the furthest point shown.
    m_shown = std::max(m_shown, start(done) + part);
    m_hooks.progress(std::min(m_shown, whole), whole);
}

void ReportRun::planSteps(int steps, int firstWeight)
{
    m_steps = std::max(steps, 0);
    m_firstWeight = std::max(firstWeight, 1);
    m_stepsDone = 0;
    // Must be cleared before the call below, or the furthest point of the previous plan would hold
    // the new bar up.
    m_shown = 0;
    progress(0, 0);
}

void ReportRun::planReadingAndWorkbooks(int workbooks)
{
    // The reading is the first step and weighs as much as all the workbooks together. For 5
    // workbooks that makes 6 steps on a bar of (5 + 6 - 1) * 1000 = 10000 units, of which the
    // reading fills the first 5000.
    planSteps(workbooks + 1, std::max(workbooks, 1));
}

void ReportRun::stepDone()
{
    if (m_steps == 0)
        return;
    ++m_stepsDone;
    progress(0, 0);
}

bool ReportRun::ask(const QString &question) const
{
    // With no hook to ask through, the answer is yes.
    return !m_hooks.ask || m_hooks.ask(question);
}

void ReportRun::error(const QString &text) const
{
    if (m_hooks.error)
        m_hooks.error(text);
}

QString ReportRun::doneMessage(const QString &title, const QString &folder, const QStringList &files)
{
    QString text = title + QStringLiteral(" ") + native(folder) + u':';
    // Of 23 files, 20 are named and the last line counts the other 3.
    const int shown = int(std::min<qsizetype>(files.size(), ListedFiles));
    for (int i = 0; i < shown; ++i)
        text += u'\n' + QFileInfo(files[i]).fileName();
    if (files.size() > shown)
        text += QStringLiteral("\n... и еще %1").arg(files.size() - shown);
    return text;
}

void ReportRun::finish()
{
    status(QString());
    // The plan is ended first so that the hook receives 0 of 0; within a plan the same call would
    // repeat the furthest point reached.
    m_steps = 0;
    progress(0, 0);
    if (!m_runErrors.isEmpty() && m_hooks.showErrors) {
        // The list ends with the empty line that closes the last department.
        QStringList lines = m_runErrors;
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        m_hooks.showErrors(lines);
    }
    // With nothing saved there is nothing to open, and the errors were shown above.
    if (m_results.isEmpty())
        return;
    const QString leftOut = m_leftOut.text();
    if (!m_many) {
        // When the file could not be opened, the message tells where it was saved and carries the
        // left-out line with it. When it opened, or there is no hook to open it, that line gets a
        // box of its own.
        if (m_hooks.openFile && !m_hooks.openFile(m_results.first())) {
            if (m_hooks.information)
                m_hooks.information(core::cannotCallSpreadsheet() + QStringLiteral("\nОтчет сохранен в файле ")
                                    + native(m_results.first()) + (leftOut.isEmpty() ? QString() : u'\n' + leftOut));
        } else if (!leftOut.isEmpty() && m_hooks.information) {
            m_hooks.information(leftOut);
        }
        return;
    }
    if (m_hooks.openFolder)
        m_hooks.openFolder(m_folder);
    if (m_hooks.information)
        m_hooks.information(doneMessage(m_setup.doneTitle, m_folder, m_results)
                            + (leftOut.isEmpty() ? QString() : QStringLiteral("\n\n") + leftOut));
}

// ------------------------------------------------------------------------ department sets

QString allDepartmentsQuestion(const QString &workDeps, int count)
{
    if (workDeps == QStringLiteral("ALL"))
        return QStringLiteral("Вам разрешена работа со всеми подразделениями. Формирование табелей может занять "
                              "длительное время. Продолжить?");
    // Up to two departments are made without asking; the count plays no part when the setting is
    // ALL.
    if (count <= 2)
        return {};
    return QStringLiteral("Количество подотчетных вам подразделений = ") + QString::number(count)
        + QStringLiteral(". Формирование табелей может занять длительное время. Продолжить?");
}

bool confirmAllDepartments(const RunHooks &hooks, const QString &workDeps, int count)
{
    const QString q = allDepartmentsQuestion(workDeps, count);
    // An empty question and a missing hook both count as consent.
    return q.isEmpty() || !hooks.ask || hooks.ask(q);
}

QList<Department> departmentList(db::Connection &conn, db::Transaction &tr, const QString &workDeps)
{
    QList<Department> out;
    // A blank list means no departments, not all of them, and no statement is run.
    if (workDeps.trimmed().isEmpty())
        return out;
    const bool all = workDeps == QStringLiteral("ALL");
    db::Query q(conn, tr);
    if (all) {
        q.setSql(QStringLiteral("select CODE, NAME from DEPARTMENT order by NAME"));
    } else {
        // The list is bound as one text and matched element by element (as the main window's
        // department list is filtered), never pasted into the statement.
        q.setSql(QStringLiteral("select CODE, NAME from DEPARTMENT\n"
                                "where position(',' || CODE || ',' in ',' || cast(:pWorkDeps as blob sub_type text) "
                                "|| ',') > 0\norder by NAME"));
        // The commas put around both sides make only whole codes match: 12 is found in ",12,30,"
        // but not in ",112,30,". The codes must therefore be parted by bare commas, without
        // blanks.
        q.setParam(QStringLiteral("pWorkDeps"), workDeps);
    }
    q.exec();
    QSet<int> seen;
    while (q.next()) {
        const int code = q.value(0).toInt();
        // The first row of a code is kept, so the order by name holds.
        if (!seen.contains(code)) {
            seen.insert(code);
            out.append({code, q.value(1).toString()});
        }
    }
    q.close();
    return out;
}

QHash<int, QString> departmentNames(db::Connection &conn, db::Transaction &tr)
{
    QHash<int, QString> names;
    db::Query q(conn, tr, QStringLiteral("select CODE, NAME from DEPARTMENT"));
    q.exec();
    while (q.next())
        names.insert(q.value(0).toInt(), q.value(1).toString());
    q.close();
    return names;
}

namespace {

QList<Department> departmentsOf(const QVector<core::WalkedDepartment> &walk)
{
    // The order of the walk is kept, and only the code and name are taken from it.
    QList<Department> out;
    for (const core::WalkedDepartment &w : walk)
        out.append({w.code, w.name});
    return out;
}

} // namespace

QList<Department> withDescendants(const core::DepStructure &st, const QHash<int, QString> &names, int code)
{
    return departmentsOf(st.walk({code}, names));
}

QVector<core::WalkedDepartment> operatorWalk(const core::DepStructure &st, const QHash<int, QString> &names,
                                             const QString &operDeps)
{
    if (operDeps == QStringLiteral("ALL"))
        return st.walkAll(names);
    // Elements that are not whole numbers are passed over, as is the empty one after a trailing
    // comma: "5, x,7," gives the roots 5 and 7. Blanks around a code do no harm here.
    QList<int> roots;
    for (const QString &element : operDeps.split(u',')) {
        bool ok = false;
        const int code = element.trimmed().toInt(&ok);
        if (ok)
            roots.append(code);
    }
    return st.walk(roots, names);
}

QList<Department> operatorTree(const core::DepStructure &st, const QHash<int, QString> &names,
                               const QString &operDeps)
{
    return departmentsOf(operatorWalk(st, names, operDeps));
}

QList<Department> withDescendants(db::Connection &conn, db::Transaction &tr, int code)
{
    // Reads the structure and the names anew at each call; a caller with several codes can load
    // both once and use the overload that takes them.
    return withDescendants(core::loadStructure(conn, tr), departmentNames(conn, tr), code);
}

QList<Department> operatorTree(db::Connection &conn, db::Transaction &tr, const QString &operDeps)
{
    return operatorTree(core::loadStructure(conn, tr), departmentNames(conn, tr), operDeps);
}

// ------------------------------------------------------------------------ staff

QDate dismissalDay(db::Connection &conn, db::Transaction &tr, int userId, const QDate &from)
{
    // Only the newest record counts, the higher CODE deciding between equal starts. Its end is
    // returned when it has one, its REASON is 3 and the end is not before `from`; otherwise the
    // date is null. An earlier record with that reason is ignored once a later one follows it.
    db::Query q(conn, tr,
                QStringLiteral("select first 1 DATE_END, REASON from PERS_HISTORY where USER_ID = :pU\n"
                               "order by DATE_START desc, CODE desc"));
    q.setParam(QStringLiteral("pU"), userId);
    q.exec();
    QDate day;
    if (q.next() && !q.isNull(0) && q.value(1).toInt() == 3) {
        const QDate end = common::dateOfDayCount(q.dayCount(0));
        if (end >= from)
            day = end;
    }
    q.close();
    return day;
}

QHash<int, QVector<StaffMember>> loadDepartmentStaff(db::Connection &conn, db::Transaction &tr,
                                                     const QList<int> &departments, const QDate &from,
                                                     const QDate &to, const StaffOrder &order)
{
    QHash<int, QVector<StaffMember>> out;
    if (departments.isEmpty() || !from.isValid() || !to.isValid())
        return out;
    QStringList codes;
    // Distinct codes decide which statement is used: a list of 7 and 7 counts as one department,
    // and departments.first() is then the right value to bind.
    QSet<int> wanted;
    for (int d : departments) {
        codes << QString::number(d);
        wanted.insert(d);
    }

    // The order is chosen from fixed texts, never from the setting's own words.
    QString byPerson;
    if (!order.byName)
        byPerson = QStringLiteral("p.TABN");
    else if (order.names == NameOrder::FullName)
        byPerson = QStringLiteral("p.F_NAME, p.S_NAME, p.M_NAME");
    else
        byPerson = QStringLiteral("p.F_NAME, p.S_NAME");

    // One department reads through its index; many through the bound list.
    const QString depWhere = wanted.size() == 1
        ? QStringLiteral("h.DEPARTMENT_ID = :pDep")
        : QStringLiteral("position(',' || h.DEPARTMENT_ID || ',' in ',' || cast(:pDeps as blob sub_type text) || ',') > 0");
    // A record overlaps the range when it starts before the last day is over and has no end or one
    // not before the first day. Each row is one record, so a person may come several times.
    // USER_ID stands after the name in the order to keep the rows of namesakes apart, which the
    // grouping below relies on.
    db::Query q(conn, tr,
                QStringLiteral("select h.DEPARTMENT_ID, h.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN, p.VIP, "
                               "p.PROFESSION_ID, h.DATE_START, h.DATE_END, h.PROFESSION_ID\n"
                               "from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID\n"
                               "where ")
                    + depWhere
                    + QStringLiteral(" and p.CLI_KIND > 0 and h.DATE_START < :pDe\n"
                                     "and (h.DATE_END >= :pDb or h.DATE_END is null)\n"
                                     "order by h.DEPARTMENT_ID, ")
                    + byPerson + QStringLiteral(", h.USER_ID, h.DATE_START"));
    if (wanted.size() == 1)
        q.setParam(QStringLiteral("pDep"), departments.first());
    else
        q.setParam(QStringLiteral("pDeps"), codes.join(u','));
    // For a single day N the bounds are N and N + 1, so a record that starts at N + 0.5 is still
    // taken.
    const double d1 = common::toDayCount(from), d2 = common::toDayCount(to);
    q.setParam(QStringLiteral("pDb"), d1);
    q.setParam(QStringLiteral("pDe"), d2 + 1);   // any time of the last day
    q.exec();
    while (q.next()) {
        const int dep = q.value(0).toInt();
        const int uid = q.value(1).toInt();
        // Creates the list at a department's first row, so a department without staff has no entry
        // in the result.
        QVector<StaffMember> &list = out[dep];
        // A person's rows in a department follow one another, so comparing with the last member is
        // enough. Somebody who served in two departments during the range becomes a member of
        // both.
        if (list.isEmpty() || list.last().userId != uid) {
            StaffMember m;
            m.userId = uid;
            m.fName = q.value(2).toString();
            m.sName = q.value(3).toString();
            m.mName = q.value(4).toString();
            m.tabn = q.value(5).toString();
            m.vip = q.value(6).toString().trimmed() == QStringLiteral("1");
            m.professionId = q.value(7).toInt();
            m.fio = m.fName + u' ' + m.sName + u' ' + m.mName;
            list.append(m);
        }
        StaffPeriod p;
        const QDate start = common::dateOfDayCount(q.dayCount(8));
        // The record is cut to the range: for 1 to 31 March, one from 20 February to 10 March
        // becomes 1 to 10 March, and one without an end runs to 31 March.
        p.from = std::max(start, from);
        p.to = q.isNull(9) ? to : std::min(common::dateOfDayCount(q.dayCount(9)), to);
        // This is the profession of the history record, while the member's own comes from
        // PERSONNEL; the two may differ.
        p.professionId = q.value(10).toInt();
        // A record that ends before it starts gives no period, but its member stays in the list,
        // possibly with no periods at all.
        if (p.from <= p.to)
            list.last().periods.append(p);
    }
    q.close();
    return out;
}

// ------------------------------------------------------------------------ brigades

QHash<int, PeriodBrigade> brigadesOfPeriod(db::Connection &conn, db::Transaction &tr, const QDate &from,
                                           const QDate &to)
{
    QHash<int, PeriodBrigade> out;
    if (!from.isValid() || !to.isValid())
        return out;
    // The join leaves out memberships whose brigade is not in BRIGTAB. Of two with the same start,
    // the higher CODE is read later and so wins.
    db::Query q(conn, tr,
                QStringLiteral("select c.USER_ID, c.COD_BRIG, b.KOD, b.NAIM from CLI_IN_BRIG c\n"
                               "join BRIGTAB b on b.CODE = c.COD_BRIG\n"
                               "where c.DATE_START < :pD2 and (c.DATE_END >= :pD1 or c.DATE_END is null)\n"
                               "order by c.USER_ID, c.DATE_START, c.CODE"));
    q.setParam(QStringLiteral("pD1"), common::toDayCount(from));
    q.setParam(QStringLiteral("pD2"), common::toDayCount(to) + 1);   // any time of the last day
    q.exec();
    // In start order: the last one read of each employee is the latest.
    while (q.next())
        out.insert(q.value(0).toInt(),
                   {q.value(1).toInt(), q.value(2).toString().trimmed(), q.value(3).toString().trimmed()});
    q.close();
    return out;
}

void fitCaptions(common::Workbook &wb)
{
    // Sheets are numbered from 1.
    for (int i = 1; i <= wb.sheetCount(); ++i) {
        common::Worksheet &sheet = wb.sheet(i);
        const QString titles = sheet.pageSetup().printTitleRows;
        // A sheet without repeated title rows names no caption to fit and stays as it is.
        if (titles.isEmpty())
            continue;
        const common::Range rows(titles);
        sheet.fitWords(rows);
        sheet.fitLines(rows);
    }
}

} // namespace timeacc
