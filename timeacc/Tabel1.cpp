/*
 * Turns the analysed days of an employee's month into figures, and the figures into a two-row
 * block of cells. dayFigures judges a single day and dayErrors words its problems, both without
 * any state of their own. An EmployeeBlock is used in order: construction, setHead, addPeriod for
 * each period, then finish once. addPeriod leaves the walk over the days to addPeriodDays and
 * passes itself as the layout, so texts, column sums and planned hours come back through its
 * private overrides. Columns::from decides beforehand in which block column each total lands.
 */
#include "timeacc/Tabel1.h"

#include "core/MonthNames.h"
#include "common/DayCount.h"

#include <algorithm>

namespace timeacc::tabel1 {

namespace {

// Only the first character after trimming counts, so an empty setting is false.
bool flag(const QString &s)
{
    return s.trimmed().startsWith(u'1');
}

} // namespace

QString noMonthScheduleLine(const QString &fio, const QDate &month, bool ru)
{
    return fio
        + (ru ? QStringLiteral(" - нет графика за ") + core::monthName(month.month(), true) + QString::number(month.year()) + QStringLiteral("г.")
              : QStringLiteral(" - немає графіка за ") + core::monthName(month.month(), false) + QString::number(month.year()) + QStringLiteral("р."));
}

// The states that rule out a judgement return early, and the fields not reached keep their zero
// defaults. The returned absence points into o.input.absences, so the outcome has to outlive the
// figures.
DayFigures dayFigures(const DayOutcome &o, const TimeSettings &st,
                      const std::function<QString(int userId, const QDate &date)> &failureOf)
{
    DayFigures f;
    if (o.status == DayOutcome::NoSchedule) {
        f.state = DayFigures::NoSchedule;
        return f;
    }
    if (o.status == DayOutcome::NoCard) {
        f.state = DayFigures::NoCard;
        return f;
    }
    // A day still to come is not judged: its norm (with a card) is all there is of it, unless
    // an absence entered for it counts (it needs no events).
    if (o.status == DayOutcome::NotYet && !absenceAhead(o)) {
        f.state = DayFigures::NotYet;
        if (o.input.codS != 0) {
            const DayPlan plan = planDay(o.input, st);
            f.hasNorm = plan.hasNorm;
            if (f.hasNorm) {
                f.norma = plan.norm.norma;
                f.normHours = hoursOf(f.norma);
            }
        }
        return f;
    }
    // The events could not be read: the day is unknown, not a truancy.
    if (failureOf && o.status != DayOutcome::NotYet)
        f.failure = failureOf(o.userId, o.date);
    if (!f.failure.isEmpty()) {
        f.state = DayFigures::Failed;
        return f;
    }

    const DayInput &in = o.input;
    const DayResult &r = o.result;
    // One definition of a day with a norm: the analysis's.
    const DayPlan plan = planDay(in, st);
    f.hasNorm = plan.hasNorm;

    // The first absence covering the day; on a day without a norm it counts only when its type
    // allows it on holidays (PDAY) or on other days off (WDAY), and the day is then nobody's.
    const AbsenceRow *abs = in.absences.isEmpty() ? nullptr : &in.absences.first();
    // With an absence row the analysis result is not read at all: presence, overtime, leave and
    // truancy stay at zero. Only a type with WTIME set fills presence, and then from the norm, so
    // the day does not look idle below.
    if (abs) {
        f.norma = f.hasNorm ? plan.norm.norma : 0.0;
        if (f.hasNorm || flag(in.fHol ? abs->pDay : abs->wDay))
            f.absence = abs;
        if (f.absence && flag(abs->wTime)) {
            f.workTime = true;
            f.presence = f.norma;
            f.night = plan.norm.night;
            f.evening = plan.norm.even;
            f.holiday = plan.norm.hol;
        }
    } else {
        f.norma = r.DNorma;
        f.truancy = r.FProg && f.hasNorm;
        f.presence = r.PDur;
        f.night = r.PN;
        f.evening = r.PEv;
        f.overtime = r.POv;
        f.holiday = r.PHol;
        f.leave = r.NOUv;
        f.noFirstEntry = r.noFirstEntry();
        f.noLastExit = r.noLastExit();
    }
    if (f.hasNorm)
        f.normHours = hoursOf(f.norma);
    // Hours that are not counted are neither shown nor summed.
    if (!st.nightOn)
        f.night = 0;
    if (!st.evenOn)
        f.evening = 0;
    // Cut to minutes before the tests against 0 that follow, so that a few seconds of presence do
    // not make the day attended.
    f.presence = minutePart(f.presence);
    f.overtime = minutePart(f.overtime);
    f.leave = minutePart(f.leave);
    const bool idle = f.presence == 0 && f.overtime == 0;
    // Catches a norm day with nothing on it that the analysis did not mark itself.
    if (f.hasNorm && !f.truancy && idle && f.leave == 0 && !f.absence)
        f.truancy = true;
    if (f.truancy && f.leave > 0) {
        // A leave pass on a truancy day: the day is the pass's, the hours it does not cover are
        // the truancy's.
        f.truancy = false;
        // With a norm of 8 hours and a pass of 3, 5 hours remain as truancy. A pass longer than
        // the norm would give a negative rest, which max turns into 0.
        f.truancyRest = std::max(0.0, f.normHours - hoursOf(f.leave));
    }
    f.leaveDay = f.hasNorm && !f.absence && f.leave > 0 && idle;
    // With a norm of 8 hours, presence of 6 and a pass of 1, the day lost 1 hour; with a pass of 2
    // it lost none. Presence of 0 is left out, since such a day is handled above as truancy or the
    // pass's day.
    if (f.hasNorm && !f.absence && f.presence > 0 && f.presence < f.norma && f.norma - f.presence - f.leave > 0)
        f.lost = hoursOf(f.norma - f.presence - f.leave);
    return f;
}

// The first three states give one line and stop, because their entry and exit flags were never
// filled. A day still to come gives no line.
void dayErrors(const DayFigures &f, const QString &fio, const QDate &day, bool ru, QStringList &errors)
{
    const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
    switch (f.state) {
    case DayFigures::NoSchedule:
        errors << fio + (ru ? QStringLiteral(" - нет графика за ") + date + QStringLiteral("г.")
                            : QStringLiteral(" - немає графіка на ") + date + QStringLiteral("р."));
        return;
    case DayFigures::NoCard:
        errors << fio + (ru ? QStringLiteral(" - не выдана карта ") : QStringLiteral(" - не видана карта ")) + date;
        return;
    case DayFigures::Failed:
        errors << fio + QStringLiteral(" - ") + date + QStringLiteral(": ") + f.failure;
        return;
    case DayFigures::NotYet:
        return;
    case DayFigures::Analysed:
        break;
    }
    missingEventLines(f.noFirstEntry, f.noLastExit, fio, date, ru, errors);
}

int dayRow(int day)
{
    return day >= 1 && day <= 15 ? 1 : 2;
}

// Both halves of the month start in column 7: day 1 gives 7, day 15 gives 21, day 16 gives 7 again
// and day 31 gives 22. Row 1 has no day for column 22, so its "-" from the constructor stays.
int dayCol(int day)
{
    return day >= 1 && day <= 15 ? day + 6 : day - 9;
}

BrigadeSplit splitByBrigade(const QVector<StaffMember> &staff, const QHash<int, PeriodBrigade> &brigadeOf)
{
    BrigadeSplit out;
    QHash<int, int> sheetOf;   // brigade code -> index in out.sheets
    for (int i = 0; i < staff.size(); ++i) {
        const auto found = brigadeOf.constFind(staff[i].userId);
        // An employee without an entry and one whose brigade code is 0 are treated alike: both
        // stay outside.
        if (found == brigadeOf.cend() || found->code == 0) {
            out.outside.append(i);
            continue;
        }
        auto at = sheetOf.constFind(found->code);
        if (at == sheetOf.cend()) {
            at = sheetOf.insert(found->code, int(out.sheets.size()));
            out.sheets.append({*found, {}});
        }
        out.sheets[*at].members.append(i);
    }
    // Sorting must wait until the loop is over: sheetOf holds positions in out.sheets, and they
    // would be wrong after a sort. Codes are compared as text, so "10" comes before "9"; the
    // numeric code only settles ties.
    std::stable_sort(out.sheets.begin(), out.sheets.end(), [](const BrigadeSheet &a, const BrigadeSheet &b) {
        if (const int c = a.brigade.kod.compare(b.brigade.kod); c != 0)
            return c < 0;
        if (const int c = a.brigade.naim.compare(b.brigade.naim); c != 0)
            return c < 0;
        return a.brigade.code < b.brigade.code;
    });
    // Members are indexes, so the names are looked up in staff; people with equal names keep the
    // staff's order.
    for (BrigadeSheet &sheet : out.sheets)
        std::stable_sort(sheet.members.begin(), sheet.members.end(), [&staff](int a, int b) {
            if (const int c = staff[a].fName.compare(staff[b].fName); c != 0)
                return c < 0;
            return staff[a].sName.compare(staff[b].sName) < 0;
        });
    return out;
}

// The list is taken by value because it is sorted here. With NUMCOL 10, 20 and 40 and first = 31
// the columns land at 31, 32 and 33, colZ is 3 and total() is 34.
Columns Columns::from(QVector<TotalsColumn> columns, int first)
{
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TotalsColumn &a, const TotalsColumn &b) { return a.numCol < b.numCol; });
    Columns c;
    c.ordered = columns;
    c.colZ = int(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const int col = first + i;
        c.byCode.insert(columns[i].code, col);
        // The first column of each kind counts it.
        if (columns[i].nn == 1 && c.colNN == 0)
            c.colNN = col;
        else if (columns[i].nn == 2 && c.colUv == 0)
            c.colUv = col;
        else if (columns[i].nn == 3 && c.colNoW == 0)
            c.colNoW = col;
    }
    return c;
}

// The context is kept by reference and must outlive the block. The sums have one element more than
// there are columns, so that the 1-based block column indexes them directly.
EmployeeBlock::EmployeeBlock(const Context &ctx)
    : m_ctx(ctx), m_cells(2, ctx.columns.total()), m_colDays(ctx.columns.total() + 1, 0.0),
      m_colHours(ctx.columns.total() + 1, 0.0)
{
    // Days no period covers show "-".
    for (int c = 7; c <= 22; ++c) {
        m_cells(1, c) = QStringLiteral("-");
        m_cells(2, c) = QStringLiteral("-");
    }
}

void EmployeeBlock::setHead(int number, const QString &tabn, const QString &job, const QString &brigade)
{
    m_cells(1, 1) = number;
    // A leading apostrophe is the spreadsheet sign for text, which keeps a number such as 00123
    // from turning into 123.
    m_cells(1, 2) = QString(u'\'' + tabn);
    m_cells(2, 3) = job;
    if (!brigade.isEmpty())
        m_cells(1, 4) = brigade;
}

void EmployeeBlock::setDay(int day, const QString &text)
{
    m_cells(dayRow(day), dayCol(day)) = text;
}

// Accepts only the totals columns: with three of them, 31 to 33. Column 0, meaning the type has no
// such column, is dropped here, so callers need not test for it.
void EmployeeBlock::addToColumn(int column, int days, double hours)
{
    if (column <= Columns::DaysOff || column >= m_ctx.columns.total())
        return;
    m_colDays[column] += days;
    m_colHours[column] += hours;
}

void EmployeeBlock::countDay(const DayOutcome &, const DayFigures &f)
{
    // A day still to come plans its norm as well.
    if (f.hasNorm)
        m_totals.plan += f.normHours;
}

// May be called several times for one employee: days and totals add up, while the name cell is
// simply written again.
void EmployeeBlock::addPeriod(const QString &fio, std::span<const DayOutcome> days, const QDate &from,
                              const QDate &to, QStringList &errors)
{
    const Context &ctx = m_ctx;
    m_cells(1, 3) = fio;
    const DaySheet sheet{ctx.columns, ctx.marks, ctx.settings, ctx.russian, ctx.month, ctx.absenceColumn, ctx.failureOf};
    // These settings are what sets this layout apart in the shared day walk. shiftOf stays unset
    // when shifts are not shown.
    DayCellStyle style;
    style.noCard = ctx.russian ? QStringLiteral("Не выдана карта") : QStringLiteral("Не видана карта");
    style.absenceWidth = 11;
    style.separatorFirst = true;
    style.overtimeAloneSummed = true;
    style.marksSeparator = QStringLiteral("   ");
    if (ctx.showShift)
        style.shiftOf = ctx.shiftOf;
    addPeriodDays(sheet, style, *this, m_totals, fio, days, from, to, errors);
}

void EmployeeBlock::finish()
{
    const Totals &t = m_totals;
    const int total = m_ctx.columns.total();
    m_cells(1, 23) = t.workDays;
    m_cells(1, 24) = QString(QStringLiteral("план ") + fixedHours(t.plan, m_ctx.decimal) + QStringLiteral("    факт ")
                             + fixedHours(t.workHours, m_ctx.decimal));
    m_cells(1, 25) = t.evening;
    m_cells(1, 26) = t.night;
    m_cells(1, 27) = t.holiday;
    m_cells(1, 28) = t.overtime;
    if (t.workedAbsDays > 0) {
        m_cells(1, 29) = t.workedAbsDays;
        m_cells(2, 29) = t.workedAbsHours;
    }
    // Truancy adds to its own column; a type without one shows it nowhere but in the total.
    if (t.truancyDays > 0)
        addToColumn(m_ctx.columns.colNN, t.truancyDays, t.truancyHours);
    double hourSum = 0;
    m_cells(1, Columns::DaysOff) = t.daysOff;
    for (int c = Columns::DaysOff + 1; c < total; ++c) {
        m_cells(1, c) = m_colDays[c];
        m_cells(2, c) = m_colHours[c];
        hourSum += m_colHours[c];
    }
    m_cells(1, total) = t.allDays;
    // The hours of the totals columns plus the hours worked: 8 in one column and 160 worked give
    // 168.
    m_cells(2, total) = hourSum + t.workHours;
    // Runs last, when all cells are written, and blanks zeros from the days-off column up to the
    // last totals column. The grand total lies outside the range and keeps its 0. The type is
    // tested first, so only number cells are asked for a number.
    for (int c = Columns::DaysOff; c < total; ++c)
        for (int r = 1; r <= 2; ++r)
            if (m_cells(r, c).type() == common::CellValue::Type::Number && m_cells(r, c).number() == 0)
                m_cells(r, c) = common::CellValue();
}

} // namespace timeacc::tabel1
