/*
 * Fills a database with invented departments, employees, cards, schedules and pass events, and can
 * add pass events in bulk to a database that already has staff. generateSampleData() works in one
 * transaction: it writes the reference rows, then a loop over the employees, and last the optional
 * accounting cases, absences and brigades, which alter or extend rows the loop has written.
 * SampleSummary carries the first employee key, the first month and the counts to those later
 * steps, so they must come after the loop. One seeded generator feeds the main pass, so the order
 * of its draws is part of the result: an added or removed draw changes the rows that follow.
 * insertPassEvents() stands apart, using its own transactions and letting the engine build the
 * rows.
 */
#include "db/SampleData.h"

#include "db/Installer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include "common/Clock.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <random>

namespace db {

namespace {

// A generator whose sequence is the same on every platform (the standard distributions are
// not), so a seed always gives the same rows.
class Rng
{
public:
    explicit Rng(quint32 seed)
        : m_g(seed)
    {
    }
    quint32 next() { return quint32(m_g()); }
    // Gives a value from 0 to n-1 as the remainder of one draw: a draw of 1003 with n = 60 gives
    // 43. For n of 1 or less it returns 0 without drawing, so the sequence does not advance in
    // that case.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint32(n)); }
    // Both ends are included: range(5, 30) is 5 + below(26), which is 5 to 30. When hi is not
    // above lo the result is lo and no draw is taken.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Takes exactly one draw whatever the percentage: chance(8) holds for the remainders 0 to 7 of
    // a hundred.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937 m_g;
};

// Keys drawn from a generator in one step: `count` values ending with the one returned.
class KeyBlock
{
public:
    // Moves the generator by `count` in one call and works back from the last value. If the call
    // returns 45 for a count of 5, the keys are 41 to 45, so m_next is 41 and m_end is 46.
    KeyBlock(Connection &conn, Transaction &tr, const QString &generator, int count)
    {
        // With nothing to reserve the generator is left alone and both bounds stay 0, so a take()
        // from such a block throws. This happens when zero employees or zero months are asked for.
        if (count <= 0)
            return;
        const qint64 last = conn.genId(generator, count, tr);
        m_next = int(last - count + 1);
        m_end = int(last) + 1;
    }
    int take()
    {
        // A block reserved too small stops the run here; going on would hand out numbers that
        // another user of the generator may have been given.
        if (m_next >= m_end)
            throw Error(QStringLiteral("Исчерпан блок ключей генератора"));
        return m_next++;
    }

private:
    int m_next = 0;
    // One past the last reserved key, so equality with m_next means that the block is used up.
    int m_end = 0;
};

// Wall-clock moments. They are built as UTC values only because those need no look-up of the
// local zone (which costs a system call per value); the database takes their date and time
// of day as they stand.
QDateTime at(const QDate &d, int h, int m)
{
    // Adding seconds to midnight keeps the wall time exact because UTC has no clock changes: at(d,
    // 17, 0) is midnight plus 61200 seconds.
    return QDateTime(d, QTime(0, 0), Qt::UTC).addSecs(qint64(h) * 3600 + qint64(m) * 60);
}

// Day zero of the database day count. Lengths and times without a date are stored on it, so 9
// hours becomes 30.12.1899 09:00, a day count of 0.375.
const QDate kZeroDate(1899, 12, 30);

// --- names ------------------------------------------------------------------------------

// A name in its male and female forms.
struct Gendered
{
    const char16_t *male;
    const char16_t *female;
};
// One draw picks a row holding both forms, so sex does not affect how many draws a name takes. The
// tables' sizes matter to the seed: pick() reduces a draw by the size, so adding a name changes
// which names a given seed produces.
const Gendered kSurnames[] = {
    {u"Иванов", u"Иванова"},       {u"Петров", u"Петрова"},         {u"Сидоренко", u"Сидоренко"},
    {u"Кузнецов", u"Кузнецова"},   {u"Смирнов", u"Смирнова"},       {u"Попов", u"Попова"},
    {u"Васильев", u"Васильева"},   {u"Соколов", u"Соколова"},       {u"Михайлов", u"Михайлова"},
    {u"Новиков", u"Новикова"},     {u"Фёдоров", u"Фёдорова"},       {u"Морозов", u"Морозова"},
    {u"Волков", u"Волкова"},       {u"Алексеев", u"Алексеева"},     {u"Лебедев", u"Лебедева"},
    {u"Семёнов", u"Семёнова"},     {u"Егоров", u"Егорова"},         {u"Павлов", u"Павлова"},
    {u"Козлов", u"Козлова"},       {u"Степанов", u"Степанова"},     {u"Николаев", u"Николаева"},
    {u"Орлов", u"Орлова"},         {u"Андреев", u"Андреева"},       {u"Макаров", u"Макарова"},
    {u"Никитин", u"Никитина"},     {u"Захаров", u"Захарова"},       {u"Зайцев", u"Зайцева"},
    {u"Соловьёв", u"Соловьёва"},   {u"Борисов", u"Борисова"},       {u"Яковлев", u"Яковлева"},
    {u"Григорьев", u"Григорьева"}, {u"Романов", u"Романова"},       {u"Воробьёв", u"Воробьёва"},
    {u"Сергеев", u"Сергеева"},     {u"Ковальчук", u"Ковальчук"},    {u"Шевченко", u"Шевченко"},
    {u"Бондаренко", u"Бондаренко"}, {u"Ткаченко", u"Ткаченко"},     {u"Кравченко", u"Кравченко"},
    {u"Мельник", u"Мельник"},      {u"Гончаренко", u"Гончаренко"},  {u"Белов", u"Белова"},
    {u"Тарасов", u"Тарасова"},     {u"Беляев", u"Беляева"},         {u"Комаров", u"Комарова"},
    {u"Киселёв", u"Киселёва"},     {u"Карпов", u"Карпова"},         {u"Афанасьев", u"Афанасьева"},
};
const char16_t *const kMaleNames[] = {u"Александр", u"Сергей",  u"Дмитрий", u"Андрей",   u"Алексей",
                                      u"Иван",      u"Михаил",  u"Николай", u"Владимир", u"Евгений",
                                      u"Юрий",      u"Олег",    u"Виктор",  u"Павел",    u"Игорь",
                                      u"Роман",     u"Василий", u"Пётр",    u"Константин", u"Геннадий"};
const char16_t *const kFemaleNames[] = {u"Елена",   u"Ольга",   u"Наталья",  u"Татьяна",   u"Ирина",
                                        u"Светлана", u"Марина", u"Анна",     u"Людмила",   u"Галина",
                                        u"Юлия",    u"Мария",   u"Екатерина", u"Валентина", u"Оксана",
                                        u"Виктория", u"Лариса", u"Нина",     u"Вера",      u"Надежда"};
const Gendered kPatronymics[] = {
    {u"Александрович", u"Александровна"}, {u"Сергеевич", u"Сергеевна"}, {u"Дмитриевич", u"Дмитриевна"},
    {u"Андреевич", u"Андреевна"},         {u"Алексеевич", u"Алексеевна"}, {u"Иванович", u"Ивановна"},
    {u"Михайлович", u"Михайловна"},       {u"Николаевич", u"Николаевна"}, {u"Владимирович", u"Владимировна"},
    {u"Евгеньевич", u"Евгеньевна"},       {u"Юрьевич", u"Юрьевна"},       {u"Олегович", u"Олеговна"},
    {u"Викторович", u"Викторовна"},       {u"Павлович", u"Павловна"},     {u"Игоревич", u"Игоревна"},
    {u"Петрович", u"Петровна"},           {u"Васильевич", u"Васильевна"}, {u"Григорьевич", u"Григорьевна"},
};
const char16_t *const kStreets[] = {u"ул. Садовая", u"ул. Лесная",     u"пр. Мира",      u"ул. Заводская",
                                    u"ул. Полевая", u"ул. Центральная", u"ул. Школьная", u"пер. Тихий"};
// The position in this table is the link to the job's key: generateSampleData() fills jobCodes in
// the same order and later finds a title by the index of its code. The size also counts in the key
// block shared with the departments.
const char16_t *const kJobs[] = {
    u"Директор",          u"Главный бухгалтер",     u"Бухгалтер",         u"Инспектор по кадрам",
    u"Экономист",         u"Начальник цеха",        u"Мастер участка",    u"Токарь",
    u"Фрезеровщик",       u"Слесарь-ремонтник",     u"Электромонтёр",     u"Инженер-механик",
    u"Оператор станков с ЧПУ", u"Кладовщик",        u"Водитель погрузчика", u"Охранник",
};

// Takes the array by reference so that its size is deduced and cannot disagree with the table. The
// result refers into the table, which lives as long as the program.
template <typename T, std::size_t N>
const T &pick(Rng &rng, const T (&arr)[N])
{
    return arr[rng.below(int(N))];
}

QString s(const char16_t *text)
{
    // No length is passed, so the text must end with a zero unit, as the string literals in the
    // tables do.
    return QString::fromUtf16(text);
}

// --- the enterprise tree ----------------------------------------------------------------

struct Dep
{
    QString name;
    int parent = -1;   // index, -1 at the top
    int level = 1;
    // Stays 0 until generateSampleData() gives the departments their database keys; the tree
    // itself links departments by index.
    int code = 0;
    QVector<int> children;
};

// Departments live in one vector and refer to each other by index, because growing the vector can
// move its elements and would leave pointers dangling. A parent has to be added before its
// children, so a parent's index is lower than theirs and no cycle can arise.
class Tree
{
public:
    // Returns the index of the new department, to be passed as `parent` when its own children are
    // added. A negative parent makes a top department of level 1.
    int add(const QString &name, int parent)
    {
        Dep d;
        d.name = name;
        d.parent = parent;
        d.level = parent < 0 ? 1 : deps[parent].level + 1;
        deps.append(d);
        const int i = int(deps.size()) - 1;
        // The parent is reached by index after the append: a reference to it taken earlier could
        // be invalid once the vector has grown.
        if (parent >= 0)
            deps[parent].children.append(i);
        return i;
    }
    // Depth-first order, siblings in the order they were added.
    QVector<int> order() const
    {
        QVector<int> out;
        // std::function gives the lambda a name it can call itself by. It appends a department
        // before going into its children, so a parent precedes its whole subtree in the result.
        std::function<void(int)> walk = [&](int i) {
            out.append(i);
            for (int c : deps[i].children)
                walk(c);
        };
        // Starts a walk at each department without a parent, so several tops would be covered too;
        // buildTree() makes one.
        for (int i = 0; i < deps.size(); ++i) {
            if (deps[i].parent < 0)
                walk(i);
        }
        return out;
    }
    QVector<Dep> deps;
};

// The draws here depend on the number of employees through the number of shops, so the same seed
// with another staff size can lead to different people as well as a different tree.
Tree buildTree(Rng &rng, int employees)
{
    Tree t;
    const int root = t.add(QStringLiteral("Предприятие"), -1);
    for (const char16_t *name : {u"Дирекция", u"Бухгалтерия", u"Отдел кадров", u"Планово-экономический отдел"})
        t.add(s(name), root);
    const int prod = t.add(QStringLiteral("Производство"), root);
    // One shop for 60 employees, held between 2 and 12: 50 employees give 2 shops, 300 give 5, and
    // 1000 give 12 instead of 16.
    const int shops = std::clamp(employees / 60, 2, 12);
    for (int k = 1; k <= shops; ++k) {
        const int shop = t.add(QStringLiteral("Цех №%1").arg(k), prod);
        const int sections = rng.range(1, 3);
        for (int j = 1; j <= sections; ++j) {
            const int sec = t.add(QStringLiteral("Участок %1.%2").arg(k).arg(j), shop);
            // The draw is made for each section whether or not a brigade results, so the outcome
            // for one section does not shift the draws of the next.
            if (rng.chance(30))
                t.add(QStringLiteral("Бригада %1.%2.1").arg(k).arg(j), sec);
        }
    }
    // One long branch, so that code walking the tree meets more than ten levels.
    int node = t.add(QStringLiteral("Служба главного инженера"), root);
    // The department just added becomes the parent of the next. The chain starts at level 2 under
    // the root and has eleven more links, so its end is at level 13, which is what
    // SampleSummary::deepestLevel reports.
    for (const char16_t *name : {u"Отдел главного механика", u"Ремонтно-механическая служба",
                                 u"Ремонтно-механический цех", u"Участок ремонта оборудования",
                                 u"Группа станочного ремонта", u"Бригада слесарей", u"Звено 1", u"Подзвено 1.1",
                                 u"Пост 1.1.1", u"Смена 1.1.1.1", u"Рабочее место 1.1.1.1.1"})
        node = t.add(s(name), node);
    t.add(QStringLiteral("Склад"), root);
    t.add(QStringLiteral("Служба охраны"), root);
    return t;
}

// Pairs of month and day, parallel to kHolidayNames: generateSampleData() reads both tables with
// one index, so an entry added here needs its name at the same position.
const int kHolidays[][2] = {{1, 1}, {1, 7}, {2, 23}, {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}};
const char16_t *const kHolidayNames[] = {u"Новый год",
                                         u"Рождество Христово",
                                         u"День защитника Отечества",
                                         u"Международный женский день",
                                         u"Праздник Весны и Труда",
                                         u"День Победы",
                                         u"День России",
                                         u"День народного единства"};

// Compares month and day without the year, so the dates recur yearly. A holiday that falls on a
// weekend is not carried over to a working day.
bool isHoliday(const QDate &d)
{
    for (const auto &h : kHolidays) {
        if (d.month() == h[0] && d.day() == h[1])
            return true;
    }
    return false;
}

// --- pass events ------------------------------------------------------------------------

struct Holder
{
    // A Holder gathers the values of a person and card that each LOGTAB row repeats, so writing an
    // event needs no query. A userId of 0 is the empty Holder, which the look-up in
    // addAccountingCases() returns when it finds no employee.
    int userId = 0;
    int cliN = 0;
    // The card code as eight upper-case hexadecimal digits with leading zeros.
    QString numKd;
    QString tabn;
    QString cliText;
};

// The terminal's LOGTAB row for one entry (7) or exit (8).
class EventWriter
{
public:
    // The statement is prepared once and run for many events. The terminal and its name are bound
    // here and keep their values from run to run; write() binds the remaining parameters. Rows go
    // into the transaction passed in, so it must be active whenever write() is called.
    EventWriter(Connection &conn, Transaction &tr, int terminal, const QString &terminalName)
        : m_q(conn, tr,
              QStringLiteral("insert into LOGTAB (N, DT, LOGTYPE, EV_N, OBJ_N, POBJ_T, POBJ_N, CLI_N, USER_ID, "
                             "EV_TEXT, CLI_TEXT, POBJ_TEXT, NUM_KD, NUMBER_, DTNOW, OBJ_TEXT) values (:pN, :pDt, "
                             "'I', :pEvN, 0, 0, :pSNSN, :pCliN, :pUID, :pEvText, :pCliText, :pObjText, :pNumKd, "
                             ":pTab, :pNow, 'Не определен')"))
    {
        m_q.setParam(QStringLiteral("pSNSN"), terminal);
        m_q.setParam(QStringLiteral("pObjText"), terminalName);
        m_q.prepare();
    }

    // No event after `latest` is written (an invalid moment: none is left out).
    void setLatest(const QDateTime &latest) { m_latest = latest; }
    // write() does not make this check itself, so callers must ask first. Both sides carry
    // UTC-labelled wall times made by at(), which is what makes the comparison one of wall times.
    bool allows(const QDateTime &dt) const { return !m_latest.isValid() || dt <= m_latest; }

    // Parameters keep their last value, so whatever differs between events must be bound on each
    // call, or the row would take it from the previous event.
    void write(int n, const Holder &h, int ev, const QDateTime &dt)
    {
        m_q.setParam(QStringLiteral("pN"), n);
        m_q.setParam(QStringLiteral("pDt"), dt);
        m_q.setParam(QStringLiteral("pEvN"), ev);
        m_q.setParam(QStringLiteral("pCliN"), h.cliN);
        m_q.setParam(QStringLiteral("pUID"), h.userId);
        // Code 7 selects the entry text and any other value the exit text, so callers should pass
        // 7 or 8.
        m_q.setParam(QStringLiteral("pEvText"), ev == 7 ? m_in : m_out);
        m_q.setParam(QStringLiteral("pCliText"), h.cliText);
        m_q.setParam(QStringLiteral("pNumKd"), h.numKd);
        m_q.setParam(QStringLiteral("pTab"), h.tabn);
        m_q.setParam(QStringLiteral("pNow"), dt.addSecs(2));
        m_q.exec();
    }

private:
    Query m_q;
    QDateTime m_latest;
    const QString m_in = QStringLiteral("Вход с ключом");
    const QString m_out = QStringLiteral("Выход с ключом");
};

// An event that waits for its number. The employee is not stored, since the list of pending events
// belongs to one employee at a time.
struct Event
{
    int ev;
    QDateTime dt;
};

// One working day's events around the schedule 8:00 + 9 h with lunch 12:00-13:00, in time
// order: now and then late, leaving early, out for lunch, or absent all day.
void dayEvents(Rng &rng, const QDate &d, QVector<Event> *out)
{
    // An absent day takes one draw and adds nothing. Events are appended to `out`, which is not
    // cleared, so a caller can collect several months in one list.
    if (rng.chance(3))
        return;
    // The offset in minutes may be negative, and up to 59 random seconds are added after it: 8:00
    // with -5 minutes and 30 seconds gives 7:55:30.
    auto moment = [&](int h, int m, int minutes) {
        const int sec = rng.below(60);
        return at(d, h, m).addSecs(qint64(minutes) * 60 + sec);
    };
    // Eight times in a hundred the entry is 1 to 45 minutes late, otherwise 5 to 30 minutes early.
    // The latest possible entry, 8:45:59, still comes before the earliest lunch exit at 12:00.
    const int in = rng.chance(8) ? rng.range(1, 45) : -rng.range(5, 30);
    out->append({7, moment(8, 0, in)});
    if (rng.chance(25)) {
        const int lunchOut = rng.range(0, 10);
        out->append({8, moment(12, 0, lunchOut)});
        // The return starts from 12:45, so it falls between 12:45:00 and 13:05:59: mostly before
        // the end of lunch, sometimes a few minutes late, and later than the lunch exit, which is
        // 12:10:59 at the latest.
        const int lunchIn = rng.range(0, 20);
        out->append({7, moment(12, 45, lunchIn)});
    }
    // Leaving early means 10 to 90 minutes before 17:00, so 15:30 at the earliest. That is after
    // the latest return from lunch, which keeps the day's events in time order.
    const int outMin = rng.chance(5) ? -rng.range(10, 90) : rng.range(0, 40);
    out->append({8, moment(17, 0, outMin)});
}

// Counts UTF-16 units, and a text of n units or fewer comes back unchanged.
QString cut(const QString &text, int n)
{
    return text.size() > n ? text.left(n) : text;
}

// The indexes of a table that serve no constraint and are active now.
QStringList plainIndexes(Connection &conn, const QString &table)
{
    Transaction tr(conn, TransactionParams::reading());
    // Indexes behind constraints are left out because Firebird does not let them be deactivated.
    // Those already inactive are left out too, so that the later reactivation does not switch on
    // an index that was off before.
    Query q(conn, tr,
            QStringLiteral("select i.RDB$INDEX_NAME from RDB$INDICES i where i.RDB$RELATION_NAME = :pTable "
                           "and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0 and not exists (select 1 from "
                           "RDB$RELATION_CONSTRAINTS c where c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)"));
    q.setParam(QStringLiteral("pTable"), table);
    q.exec();
    // setIndexesActive() puts the names into its statements without quotes, where Firebird folds
    // them to upper case. A name that would need quotes is therefore skipped, and its index simply
    // stays active.
    static const QRegularExpression plainName(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    QStringList out;
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        if (plainName.match(name).hasMatch())
            out.append(name);
    }
    return out;
}

// The changes share one transaction and take effect with its commit. Firebird does the index work
// at commit, so an error about a table in use can come from the commit as well as from a
// statement; insertPassEvents() has both inside its try block.
void setIndexesActive(Connection &conn, const QStringList &indexes, bool active)
{
    if (indexes.isEmpty())
        return;
    Transaction tr(conn, TransactionParams::update());
    tr.start();
    for (const QString &name : indexes)
        conn.executeImmediate(QStringLiteral("ALTER INDEX ") + name + (active ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE")), tr);
    tr.commit();
}

// --- the business trip ------------------------------------------------------------------

// The business trip is the installer's row: the sample counts its days in the business-trip
// column of the working-time use timesheet. The timesheet whose column is COLT13 shows trips
// in a column of their own, so the row holds no value there.
int businessTrip(Connection &conn, Transaction &tr)
{
    // The row has a fixed key and is matched on it, so the accounting cases and the absences can
    // both call this and still leave one row. The sub-select looks up the key of the timesheet
    // column, and COLT3 becomes NULL if there is no such column.
    Query q(conn, tr,
            QStringLiteral("update or insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY, COLT13, COLT3) "
                           "values (:pC, 'К', 'Командировка', '1', '0', '0', null, "
                           "(select CODE from TAB_REP_COL where COD_TR = 3 and NUMCOL = 3)) matching (CODE)"));
    q.setParam(QStringLiteral("pC"), kBusinessTripType);
    q.exec();
    return kBusinessTripType;
}

// --- cases of time accounting -----------------------------------------------------------

// Rewrites the first month of the first twelve employees so that it holds the cases the day
// analysis must get right (see SampleOptions::accountingCases).
void addAccountingCases(Connection &conn, Transaction &tr, SampleSummary &sum, EventWriter &events)
{
    const QDate first = sum.firstMonth;
    const QDate last = first.addMonths(1).addDays(-1);
    // This query serves many statements in turn. setSql() replaces the text but parameter values
    // are kept by name, so names reused with another meaning, such as pD, are bound anew before
    // each run.
    Query q(conn, tr);
    // Counts on the employee keys being consecutive, which holds because they were taken in loop
    // order from one block. Index 0 is the first employee generated.
    auto uid = [&](int i) { return sum.firstUserId + i; };
    // Reads the person back through the card that PERSONNEL points to at this moment. The event
    // text is the surname alone here, without the department and job that the main loop adds.
    auto holder = [&](int i) {
        Query h(conn, tr,
                QStringLiteral("select p.CLI_N, c.NUM_KD, p.TABN, p.F_NAME from PERSONNEL p join CLITAB c on c.N = p.CLI_N "
                               "where p.USER_ID = :pUID"));
        h.setParam(QStringLiteral("pUID"), uid(i));
        h.exec();
        Holder r;
        if (h.next())
            r = {uid(i), h.value(0).toInt(), h.value(1).toString(), h.value(2).toString(), h.value(3).toString()};
        return r;
    };
    // The key of the employee's schedule for the first month, found by midnight of the first day.
    // Without such a schedule the result is 0, and updates with that key should then match no row.
    auto graf = [&](int i) {
        Query g(conn, tr, QStringLiteral("select CODE from GRAPHS where USER_ID = :pUID and MON = :pMON"));
        g.setParam(QStringLiteral("pUID"), uid(i));
        g.setParam(QStringLiteral("pMON"), at(first, 0, 0));
        return g.scalar().toInt();
    };
    // A day row: start h:m, length lenH hours, lunch l1..l2 (hours of the row's date).
    Query qSet(conn, tr,
               QStringLiteral("update TIMETABLE set TIME_I = :pTI, TIME_ALL = :pTA, TIME_DIN1 = :pD1, TIME_DIN2 = :pD2, "
                              "R_IN = 60, P_IN = 5, R_OUT = 5, P_OUT = 120, MAX_AB = 30 where COD_GRAF = :pG and DAT = :pDAT"));
    // Changes a day row that already exists. Times go on the row's own date, including lunch after
    // midnight: a shift from 20:00 with lunch 0 to 1 stores 00:00 and 01:00 of the starting date.
    // The length goes on day zero, so 12 hours is a day count of 0.5. The tolerances match those
    // of the weekly template.
    auto setDay = [&](int g, const QDate &d, int h, int lenH, int l1, int l2) {
        qSet.setParam(QStringLiteral("pG"), g);
        qSet.setParam(QStringLiteral("pDAT"), at(d, 0, 0));
        qSet.setParam(QStringLiteral("pTI"), at(d, h, 0));
        qSet.setParam(QStringLiteral("pTA"), at(kZeroDate, lenH, 0));
        qSet.setParam(QStringLiteral("pD1"), at(d, l1, 0));
        qSet.setParam(QStringLiteral("pD2"), at(d, l2, 0));
        qSet.exec();
    };
    // Both dates are included, because the upper limit is midnight after `to`. It replaces the
    // text of the shared query q, so a caller that still wants to run another statement through q
    // has to call setSql() after this, not before.
    auto clearEvents = [&](int i, const QDate &from, const QDate &to) {
        q.setSql(QStringLiteral("delete from LOGTAB where USER_ID = :pUID and DT >= :pD1 and DT < :pD2"));
        q.setParam(QStringLiteral("pUID"), uid(i));
        q.setParam(QStringLiteral("pD1"), at(from, 0, 0));
        q.setParam(QStringLiteral("pD2"), at(to.addDays(1), 0, 0));
        q.exec();
        // The main loop has counted these events, so they are subtracted here to keep the summary
        // equal to what the table holds.
        sum.passEvents -= q.rowsAffected();
    };
    // An event after the latest allowed moment is left out silently, without taking a number or
    // being counted. With passesUntilNow a case in the current month can therefore lack its later
    // events.
    auto ev = [&](const Holder &h, int code, const QDate &d, int hh, int mm, int ss = 0) {
        const QDateTime dt = at(d, hh, mm).addSecs(ss);
        if (!events.allows(dt))
            return;
        events.write(int(conn.genId(QStringLiteral("G_LOGTAB_N"), 1, tr)), h, code, dt);
        ++sum.passEvents;
    };
    QVector<QDate> work;   // the month's working days of the weekly template
    // The test must agree with the one that marks working days in generateSampleData(), or the
    // cases below would land on days whose schedule rows are days off.
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5 && !isHoliday(d))
            work.append(d);
    }
    // The cases use fixed positions up to work[5] and the ones at and just after the middle. The
    // check comes before the first change, so a month with too few working days is left as it was.
    if (work.size() < 12)
        return;

    // Night shifts 20:00 + 12 h, two on and two off, over holidays too; the second with a
    // floating lunch and a gap at night now and then.
    for (int i : {0, 1}) {
        const int g = graf(i);
        const Holder h = holder(i);
        // Clears one day beyond the month because the last shift may end there: one that starts on
        // 28 February in an ordinary year ends on 1 March, and that day's ordinary events would
        // mix with its exit.
        clearEvents(i, first, last.addDays(1));
        if (i == 1) {
            q.setSql(QStringLiteral("update GRAPHS set FLOAT_DIN = 1 where CODE = :pG"));
            q.setParam(QStringLiteral("pG"), g);
            q.exec();
        }
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // Remainders 0 and 1 are working nights: 4 and 5 on, 6 and 7 off, 8 and 9 on. The
            // month therefore opens with a single shift on the 1st. Off days are rewritten too,
            // since the weekly template had put day shifts there.
            if (d.day() % 4 > 1) {
                setDay(g, d, 0, 0, 0, 0);
                continue;
            }
            setDay(g, d, 20, 12, 0, 1);
            ev(h, 7, d, 19, 50);
            // Happens on the 8th, 16th and 24th, which are multiples of 4 and so working nights.
            // The gap from 1:00 to 1:40 belongs to the next calendar date, like the exit at 8:05.
            if (i == 1 && d.day() % 8 == 0) {
                ev(h, 8, d.addDays(1), 1, 0);
                ev(h, 7, d.addDays(1), 1, 40);
            }
            ev(h, 8, d.addDays(1), 8, 5);
        }
    }
    // Clock changes on two of those nights.
    q.setSql(QStringLiteral("insert into SUMMERTIME (DAT, UPDOWN) values (:pD, :pU)"));
    // 12 and 20 are both multiples of 4, so the loop above gave them night shifts; a different day
    // has to leave remainder 0 or 1 by 4 to fall on such a night.
    for (const auto &[dayNo, upDown] : {std::pair{12, -1}, std::pair{20, 1}}) {
        const QDate d(first.year(), first.month(), dayNo);
        if (!d.isValid())
            continue;
        q.setParam(QStringLiteral("pD"), at(d, 0, 0));
        q.setParam(QStringLiteral("pU"), upDown);
        q.exec();
    }
    // An extra day off (the calendar's; the schedules keep their rows).
    q.setSql(QStringLiteral("insert into NEWWEEKEND (DAT) values (:pD)"));
    // The middle working day. The replaced card below uses the working day after it, so the two
    // cases do not meet on one date.
    q.setParam(QStringLiteral("pD"), at(work[work.size() / 2], 0, 0));
    q.exec();

    // A night shift that runs into the next day's day shift: one entry for both.
    {
        const int g = graf(2);
        const Holder h = holder(2);
        // The next calendar day may be a Saturday or a holiday, which does not matter: its row is
        // turned into a day shift as well.
        const QDate d = work[5];
        clearEvents(2, d, d.addDays(1));
        // 20:00 plus 12 hours ends at 8:00, exactly where the next row's shift starts. With both
        // days cleared, the entry at 19:55 and the exit at 17:05 on the following day are what is
        // left to cover the two shifts.
        setDay(g, d, 20, 12, 0, 0);
        setDay(g, d.addDays(1), 8, 9, 12, 13);
        ev(h, 7, d, 19, 55);
        ev(h, 8, d.addDays(1), 17, 5);
    }

    // Lateness, early leaving and faulty sequences, one working day each.
    {
        const Holder h = holder(3);
        // The whole month is cleared because the loop below writes events for each working day
        // itself, ordinary days included.
        clearEvents(3, first, last);
        for (int k = 0; k < work.size(); ++k) {
            const QDate &d = work[k];
            // k is the position among the month's working days, so one case falls on one day. Days
            // 0 and 1 test the template's 5-minute tolerances: 3 minutes late and 3 early lie
            // within them, 20 late and 30 early do not.
            switch (k) {
            case 0: ev(h, 7, d, 8, 3); ev(h, 8, d, 16, 57); break;                   // within the allowances
            case 1: ev(h, 7, d, 8, 20); ev(h, 8, d, 16, 30); break;                  // beyond them
            case 2: ev(h, 7, d, 7, 50); break;                                       // no exit
            case 3: ev(h, 8, d, 17, 5); break;                                       // no entry
            case 4: ev(h, 7, d, 7, 50); ev(h, 7, d, 7, 50, 10); ev(h, 8, d, 17, 5); break;   // double tap
            case 5: ev(h, 7, d, 7, 50); ev(h, 8, d, 12, 0); ev(h, 8, d, 13, 0); break;       // two exits
            case 6: ev(h, 7, d, 7, 55); ev(h, 7, d, 17, 30); break;                  // stray entry after the shift
            case 7: ev(h, 7, d, 7, 55); ev(h, 8, d, 15, 0); ev(h, 7, d, 18, 0); break;       // early exit, late entry
            // Out from 10:00 to 10:10, then a second entry at 10:11 with no exit between the two.
            case 8:
                ev(h, 7, d, 8, 0); ev(h, 8, d, 10, 0); ev(h, 7, d, 10, 10); ev(h, 7, d, 10, 11); ev(h, 8, d, 17, 0);
                break;
            // From the tenth working day on the events are ordinary, so the faulty days stand
            // against normal ones.
            default: ev(h, 7, d, 7, 50); ev(h, 8, d, 17, 5); break;
            }
        }
    }

    // Leave passes, paid and unpaid.
    {
        const Holder h = holder(4);
        // Must come before the setSql() below, because clearing uses the same query q.
        clearEvents(4, work[0], work[2]);
        q.setSql(QStringLiteral("insert into LEAVEPASS (CODE, USER_ID, TYPEPASS, NDOC, DATBEG, DATEND, REASON) "
                                "values (:pC, :pU, :pT, :pN, :pB, :pE, :pR)"));
        // Takes whole hours of one day, and uses the day of the month as the document number. The
        // texts "0" and "1" tell the two kinds of pass apart.
        auto pass = [&](const QDate &d, const char *type, int h1, int h2) {
            q.setParam(QStringLiteral("pC"), int(conn.genId(QStringLiteral("GEN_LPASS"), 1, tr)));
            q.setParam(QStringLiteral("pU"), uid(4));
            q.setParam(QStringLiteral("pT"), QLatin1String(type));
            q.setParam(QStringLiteral("pN"), QStringLiteral("%1").arg(d.day()));
            q.setParam(QStringLiteral("pB"), at(d, h1, 0));
            q.setParam(QStringLiteral("pE"), at(d, h2, 0));
            q.setParam(QStringLiteral("pR"), QStringLiteral("По личным делам"));
            q.exec();
        };
        // The three passes cover three positions in the shift: 10 to 11 inside it, with an exit
        // and a return at its very limits; 14 to 17 at the end, so no return follows; and 8 to 10
        // at the start, so the first entry is at 10:00.
        pass(work[0], "0", 10, 11);
        ev(h, 7, work[0], 7, 50); ev(h, 8, work[0], 10, 0); ev(h, 7, work[0], 11, 0); ev(h, 8, work[0], 17, 5);
        pass(work[1], "1", 14, 17);
        ev(h, 7, work[1], 7, 50); ev(h, 8, work[1], 14, 0);
        pass(work[2], "1", 8, 10);
        ev(h, 7, work[2], 10, 0); ev(h, 8, work[2], 17, 5);
    }

    // An excused absence of three working days, without events.
    {
        const int type = businessTrip(conn, tr);
        q.setSql(QStringLiteral("insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K) values (:pC, :pU, :pT, :pB, :pE)"));
        q.setParam(QStringLiteral("pC"), int(conn.genId(QStringLiteral("AB_GEN"), 1, tr)));
        q.setParam(QStringLiteral("pU"), uid(5));
        q.setParam(QStringLiteral("pT"), type);
        q.setParam(QStringLiteral("pB"), at(work[3], 0, 0));
        // The end is stored as midnight of the last absent day, and that day still belongs to the
        // absence. The three working days may enclose a weekend.
        q.setParam(QStringLiteral("pE"), at(work[5], 0, 0));
        q.exec();
        // Runs after the insert because it replaces the statement in q.
        clearEvents(5, work[3], work[5]);
    }

    // Overtime before and after the shift and on a day off.
    {
        const Holder h = holder(6);
        QDate dayOff = first;
        // Finds the first Saturday, which lies within the first seven days and so inside the
        // month.
        while (dayOff.dayOfWeek() != 6)
            dayOff = dayOff.addDays(1);
        clearEvents(6, work[0], work[1]);
        clearEvents(6, dayOff, dayOff);
        q.setSql(QStringLiteral("insert into OVERTIME (CODE, USER_ID, DAT, TYPEOVER, DATBEG, DATEND) "
                                "values (:pC, :pU, :pD, :pT, :pB, :pE)"));
        // Overtime in whole hours of one day. Type "0" is used before the shift (6 to 8), "1"
        // after it (17 to 20) and "2" on the Saturday (9 to 15), with entries and exits a few
        // minutes outside those hours.
        auto over = [&](const QDate &d, const char *type, int h1, int h2) {
            q.setParam(QStringLiteral("pC"), int(conn.genId(QStringLiteral("GEN_OVER"), 1, tr)));
            q.setParam(QStringLiteral("pU"), uid(6));
            q.setParam(QStringLiteral("pD"), at(d, 0, 0));
            q.setParam(QStringLiteral("pT"), QLatin1String(type));
            q.setParam(QStringLiteral("pB"), at(d, h1, 0));
            q.setParam(QStringLiteral("pE"), at(d, h2, 0));
            q.exec();
        };
        over(work[0], "0", 6, 8);
        ev(h, 7, work[0], 5, 55); ev(h, 8, work[0], 17, 5);
        over(work[1], "1", 17, 20);
        ev(h, 7, work[1], 7, 55); ev(h, 8, work[1], 20, 5);
        over(dayOff, "2", 9, 15);
        ev(h, 7, dayOff, 8, 55); ev(h, 8, dayOff, 15, 10);
    }

    // A card replaced in the middle of the month: the old one until noon of that day.
    {
        // Read before PERSONNEL is pointed at the new card, because the look-up joins through the
        // current one; the name for the new card row comes from here.
        const Holder h = holder(7);
        const QDate d = work[work.size() / 2 + 1];
        const int cli = int(conn.genId(QStringLiteral("GEN_CLITAB_N"), 1, tr));
        q.setSql(QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, BLOCK, F_NAME, CLI_KIND, LOST_KD) "
                                "values (:pN, :pCODE, :pNUM, 1, 0, :pF, 1, '0')"));
        q.setParam(QStringLiteral("pN"), cli);
        // The number and the hexadecimal text below must come from the same sum: for card key 301,
        // which is 12D in hexadecimal, the text is 7ABC012D. The sum stays positive for ordinary
        // key values, unlike codes from 80000000 up.
        q.setParam(QStringLiteral("pCODE"), 0x7ABC0000 + cli);
        q.setParam(QStringLiteral("pNUM"), QStringLiteral("%1").arg(0x7ABC0000 + cli, 8, 16, QLatin1Char('0')).toUpper());
        q.setParam(QStringLiteral("pF"), h.cliText.left(64));
        q.exec();
        // Closes the open period of the old card. It has to run before the insert below, whose row
        // also has no end date and would otherwise be closed with it.
        q.setSql(QStringLiteral("update HIST_PCARD set DATE_END = :pD where USER_ID = :pU and DATE_END is null"));
        q.setParam(QStringLiteral("pD"), at(d, 0, 0));
        q.setParam(QStringLiteral("pU"), uid(7));
        q.exec();
        q.setSql(QStringLiteral("insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, FIO_OPER) "
                                "values (:pID, :pU, :pCLI, :pD, 1, 'Начальные данные')"));
        q.setParam(QStringLiteral("pID"), int(conn.genId(QStringLiteral("GEN_HIST_PCARD"), 1, tr)));
        q.setParam(QStringLiteral("pU"), uid(7));
        q.setParam(QStringLiteral("pCLI"), cli);
        q.setParam(QStringLiteral("pD"), at(d, 0, 0));
        q.exec();
        q.setSql(QStringLiteral("update PERSONNEL set CLI_N = :pCLI where USER_ID = :pU"));
        q.setParam(QStringLiteral("pCLI"), cli);
        q.setParam(QStringLiteral("pU"), uid(7));
        q.exec();
        // Events from noon of that day onward move to the new card while the morning ones stay
        // with the old, so this one day is spread over two cards. Both rows of the card history
        // carry the date without a time.
        q.setSql(QStringLiteral("update LOGTAB set CLI_N = :pCLI where USER_ID = :pU and DT >= :pD"));
        q.setParam(QStringLiteral("pCLI"), cli);
        q.setParam(QStringLiteral("pU"), uid(7));
        q.setParam(QStringLiteral("pD"), at(d, 12, 0));
        q.exec();
    }

    // A schedule-based employee, with a day without events too.
    q.setSql(QStringLiteral("update PERSONNEL set VIP = '1' where USER_ID = :pU"));
    q.setParam(QStringLiteral("pU"), uid(8));
    q.exec();
    // The deleted events are those of the first working day; its schedule row stays, so the day
    // has a plan but no passes.
    clearEvents(8, work[0], work[0]);

    // A day shift with a floating lunch.
    q.setSql(QStringLiteral("update GRAPHS set FLOAT_DIN = 1 where CODE = :pG"));
    q.setParam(QStringLiteral("pG"), graf(9));
    q.exec();
}

// --- absences and brigades of the demo -------------------------------------------------

// An absence type counted in the standard timesheets' totals columns of the given ranks (0: none).
int absenceType(Connection &conn, Transaction &tr, const QString &shortName, const QString &name, const char *wTime,
                const char *wDay, int col13, int colP5, int colT3)
{
    // An existing type with this short name is used as it is, the one with the lowest code if
    // there are several. The remaining arguments then have no effect.
    Query find(conn, tr, QStringLiteral("select first 1 CODE from TIPE_ABS where NAIM_K = :pN order by CODE"));
    find.setParam(QStringLiteral("pN"), shortName);
    const QVariant found = find.scalar();
    if (found.isValid() && !found.isNull())
        return found.toInt();
    const int code = int(conn.genId(QStringLiteral("T_AB_GEN"), 1, tr));
    // The sub-selects turn column ranks into keys of TAB_REP_COL, and a rank without a row there
    // stores NULL. The name pWD occurs twice, so one value fills both WDAY and PDAY.
    Query q(conn, tr,
            QStringLiteral("insert into TIPE_ABS (CODE, NAIM_K, NAIM_D, WTIME, WDAY, PDAY, COLT13, COLP5, COLT3) values "
                           "(:pC, :pN, :pD, :pW, :pWD, :pWD, "
                           "(select CODE from TAB_REP_COL where COD_TR = 1 and NUMCOL = :p13), "
                           "(select CODE from TAB_REP_COL where COD_TR = 2 and NUMCOL = :pP5), "
                           "(select CODE from TAB_REP_COL where COD_TR = 3 and NUMCOL = :pT3))"));
    q.setParam(QStringLiteral("pC"), code);
    q.setParam(QStringLiteral("pN"), shortName);
    q.setParam(QStringLiteral("pD"), name);
    q.setParam(QStringLiteral("pW"), QLatin1String(wTime));
    q.setParam(QStringLiteral("pWD"), QLatin1String(wDay));
    q.setParam(QStringLiteral("p13"), col13);
    q.setParam(QStringLiteral("pP5"), colP5);
    q.setParam(QStringLiteral("pT3"), colT3);
    q.exec();
    return code;
}

// Absences in every month for one employee in five beyond the first twelve, each kind in turn;
// the pass events of the absent days are taken out.
void addAbsences(Connection &conn, Transaction &tr, SampleSummary &sum, quint32 seed)
{
    struct Kind
    {
        int type;
        // Both limits are included.
        int minDays, maxDays;   // calendar days
    };
    const Kind kinds[] = {
        {absenceType(conn, tr, QStringLiteral("ОТ"), QStringLiteral("Отпуск"), "0", "0", 1, 1, 1), 7, 14},
        {absenceType(conn, tr, QStringLiteral("Б"), QStringLiteral("Болезнь"), "0", "1", 2, 2, 2), 3, 7},
        {businessTrip(conn, tr), 2, 4},
    };
    // A separate generator derived from the seed, so the absences do not depend on how many draws
    // the main pass has taken.
    Rng rng(seed ^ 0x5AB5E7u);
    Query ins(conn, tr,
              QStringLiteral("insert into ABSENCE (CODE, USER_ID, COD_ABS, DAT_N, DAT_K, COMMENT) "
                             "values (:pC, :pU, :pT, :pB, :pE, :pCom)"));
    Query del(conn, tr, QStringLiteral("delete from LOGTAB where USER_ID = :pUID and DT >= :pD1 and DT < :pD2"));
    // Runs on across the months instead of starting again, so the kinds keep alternating.
    int k = 0;
    for (int m = 0; m < sum.months; ++m) {
        const QDate mon = sum.firstMonth.addMonths(m);
        // The start moves with the month: employees 12, 17, 22 in the first, 13, 18, 23 in the
        // second, and 12 again in the sixth. An employee thus has at most one absence a month, and
        // the first twelve keep their accounting cases undisturbed.
        for (int e = 12 + m % 5; e < sum.employees; e += 5) {
            const Kind &kind = kinds[k++ % std::size(kinds)];
            // The start leaves room for the shortest length: in a 30-day month with at least 7
            // days, below(23) gives the 1st to the 23rd, and seven days from the 23rd end on the
            // 29th.
            const QDate from = mon.addDays(rng.below(mon.daysInMonth() - kind.minDays));
            // The length counts both ends, hence the -1. A longer draw may run past the month: 14
            // days from the 23rd are cut at the month's last day, which keeps the absence inside
            // its own month.
            QDate to = from.addDays(rng.range(kind.minDays, kind.maxDays) - 1);
            if (to.month() != mon.month())
                to = QDate(mon.year(), mon.month(), mon.daysInMonth());
            ins.setParam(QStringLiteral("pC"), int(conn.genId(QStringLiteral("AB_GEN"), 1, tr)));
            ins.setParam(QStringLiteral("pU"), sum.firstUserId + e);
            ins.setParam(QStringLiteral("pT"), kind.type);
            ins.setParam(QStringLiteral("pB"), at(from, 0, 0));
            ins.setParam(QStringLiteral("pE"), at(to, 0, 0));
            ins.setParam(QStringLiteral("pCom"), QVariant());
            ins.exec();
            // The deletion covers the same days as the absence, with midnight after the last day
            // as the excluded upper limit. The schedule rows of those days are not touched.
            del.setParam(QStringLiteral("pUID"), sum.firstUserId + e);
            del.setParam(QStringLiteral("pD1"), at(from, 0, 0));
            del.setParam(QStringLiteral("pD2"), at(to.addDays(1), 0, 0));
            del.exec();
            sum.passEvents -= del.rowsAffected();
        }
    }
}

// Two brigades in each of the first three departments with four employees or more.
void addBrigades(Connection &conn, Transaction &tr, const SampleSummary &sum)
{
    struct Staff
    {
        int dep;
        QVector<int> users;
    };
    QVector<Staff> deps;
    {
        // The key range selects just the employees made in this run, as their keys are
        // consecutive. The order by department is required: the loop below opens a new group
        // whenever the department changes and would split a department whose rows were scattered.
        Query q(conn, tr,
                QStringLiteral("select DEPARTMENT_ID, USER_ID from PERSONNEL where USER_ID >= :pU1 and USER_ID < :pU2 "
                               "order by DEPARTMENT_ID, USER_ID"));
        q.setParam(QStringLiteral("pU1"), sum.firstUserId);
        q.setParam(QStringLiteral("pU2"), sum.firstUserId + sum.employees);
        q.exec();
        while (q.next()) {
            const int dep = q.value(0).toInt();
            if (deps.isEmpty() || deps.last().dep != dep)
                deps.append(Staff{dep, {}});
            deps.last().users.append(q.value(1).toInt());
        }
    }
    Query qBrig(conn, tr, QStringLiteral("insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (:pC, :pK, :pN, :pD)"));
    Query qMember(conn, tr,
                  QStringLiteral("insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) "
                                 "values (:pC, :pB, :pU, :pS, :pE)"));
    // An invalid `to` becomes NULL in DATE_END, which marks a membership that is still open.
    // Brigade members are entered without touching PERSONNEL.
    auto member = [&](int brigade, int user, const QDate &from, const QDate &to) {
        qMember.setParam(QStringLiteral("pC"), int(conn.genId(QStringLiteral("CLI_GEN_BRIG"), 1, tr)));
        qMember.setParam(QStringLiteral("pB"), brigade);
        qMember.setParam(QStringLiteral("pU"), user);
        qMember.setParam(QStringLiteral("pS"), at(from, 0, 0));
        qMember.setParam(QStringLiteral("pE"), to.isValid() ? QVariant(at(to, 0, 0)) : QVariant());
        qMember.exec();
    };
    // Membership begins a month before the first generated month, so it is already in force on its
    // first day.
    const QDate since = sum.firstMonth.addMonths(-1);
    const QDate lastMonth = sum.firstMonth.addMonths(std::max(sum.months, 1) - 1);
    // The 15th of the last month. The old membership ends on the 14th, so the two periods neither
    // overlap nor leave a gap.
    const QDate move = lastMonth.addDays(14);
    int made = 0;
    for (const Staff &s : std::as_const(deps)) {
        // `made` counts the departments that qualified, so small ones do not use up the three
        // places.
        if (s.users.size() < 4 || made == 3)
            continue;
        ++made;
        int codes[2];
        for (int b = 0; b < 2; ++b) {
            codes[b] = int(conn.genId(QStringLiteral("BRIG_GEN"), 1, tr));
            qBrig.setParam(QStringLiteral("pC"), codes[b]);
            // Department and brigade numbers joined: 11 and 12 for the first department, 21 and 22
            // for the second, 31 and 32 for the third.
            qBrig.setParam(QStringLiteral("pK"), QString::number(made * 10 + b + 1));
            qBrig.setParam(QStringLiteral("pN"), b == 0 ? QStringLiteral("Бригада монтажников") : QStringLiteral("Бригада наладчиков"));
            qBrig.setParam(QStringLiteral("pD"), s.dep);
            qBrig.exec();
        }
        // Every third employee stays outside; the others alternate, and the last member of the
        // second brigade moves to the first halfway through the last month.
        int lastOfSecond = 0;
        // With seven people, indexes 0, 3 and 6 join the first brigade, 1 and 4 the second, while
        // 2 and 5 stay out. Index 4 is then the one who moves. Four people are enough to put
        // someone in the second brigade.
        for (int i = 0; i < s.users.size(); ++i) {
            if (i % 3 == 2)
                continue;
            const int b = (i % 3 == 0) ? 0 : 1;
            if (b == 1)
                lastOfSecond = s.users[i];
            member(codes[b], s.users[i], since, QDate());
        }
        if (lastOfSecond != 0) {
            // The open membership is found by its empty end date, so it must be closed before the
            // new one, which is open as well, is inserted.
            Query end(conn, tr,
                      QStringLiteral("update CLI_IN_BRIG set DATE_END = :pE where USER_ID = :pU and DATE_END is null"));
            end.setParam(QStringLiteral("pE"), at(move.addDays(-1), 0, 0));
            end.setParam(QStringLiteral("pU"), lastOfSecond);
            end.exec();
            member(codes[0], lastOfSecond, move, {});
        }
    }
}

} // namespace

// Everything is written in one transaction and committed at the end, so other connections do not
// see a half-filled database. Generator values are outside Firebird's transactions, so a failed
// run still uses up the keys it reserved.
SampleSummary generateSampleData(Connection &conn, const SampleOptions &options, const ProgressFn &progress)
{
    // Zero is accepted for both: no employees leaves just the reference rows, and no months gives
    // employees without schedules or events.
    if (options.employees < 0 || options.months < 0)
        throw Error(QStringLiteral("Число сотрудников и месяцев не может быть отрицательным"));
    Rng rng(options.seed);
    SampleSummary sum;
    QDate first = options.firstMonth;
    if (!first.isValid()) {
        const QDate today = common::now().date();
        // The period ends with the current month: three months asked for in May start on 1 March.
        // Zero months are treated like one here.
        first = QDate(today.year(), today.month(), 1).addMonths(-(std::max(options.months, 1) - 1));
    }
    first = QDate(first.year(), first.month(), 1);
    sum.firstMonth = first;
    sum.months = options.months;

    // The extra unit stands for the reference rows at the start, so employee e is reported as 1 +
    // e and the full total is kept for the final report.
    const qint64 total = qint64(options.employees) + 1;
    auto report = [&](qint64 done, const QString &step) {
        if (progress)
            progress(done, total, step);
    };
    report(0, QStringLiteral("Справочники"));

    Transaction tr(conn, TransactionParams::update());
    tr.start();
    Query q(conn, tr);

    // Holidays.
    q.setSql(QStringLiteral("insert into HLDTAB (N, M, D, OPIS) values (0, :pM, :pD, :pOPIS)"));
    // One index reads the date and the name, and the dates are the ones isHoliday() uses, so the
    // stored calendar agrees with the generated schedules.
    for (std::size_t i = 0; i < std::size(kHolidays); ++i) {
        q.setParam(QStringLiteral("pM"), kHolidays[i][0]);
        q.setParam(QStringLiteral("pD"), kHolidays[i][1]);
        q.setParam(QStringLiteral("pOPIS"), s(kHolidayNames[i]));
        q.exec();
        ++sum.holidays;
    }

    // The checkpoint.
    sum.terminalCode = int(conn.genId(QStringLiteral("TERMINAL_GEN"), 1, tr));
    const QString terminalName = QStringLiteral("Проходная №1");
    q.setSql(QStringLiteral("insert into KORV_TERMINAL (CODE, NAIM, COMP, CONFIRM, SNS_N, TPCAM, X1, X2, Y1, Y2, "
                            "PRESSURE) values (:pCODE, :pNAIM, :pCOMP, 0, 0, 0, 0, 0, 0, 0, 85)"));
    q.setParam(QStringLiteral("pCODE"), sum.terminalCode);
    q.setParam(QStringLiteral("pNAIM"), terminalName);
    q.setParam(QStringLiteral("pCOMP"), options.terminalComputer);
    q.exec();

    // Departments and the structure, depth-first.
    Tree tree = buildTree(rng, options.employees);
    const QVector<int> order = tree.order();
    // Departments and jobs draw on the same generator, so one block covers both: the departments
    // take theirs first and the jobs take the rest. The size must be the sum of the two.
    KeyBlock depKeys(conn, tr, QStringLiteral("GEN_DEPJOB"), int(tree.deps.size() + std::size(kJobs)));
    // Codes rise in depth-first order, so a parent's code is lower than those of its children.
    for (int i : order)
        tree.deps[i].code = depKeys.take();
    Query qDep(conn, tr,
               QStringLiteral("insert into DEPARTMENT (CODE, NAME, FULL_NAME, CYPHER, DATE_START) "
                              "values (:pCODE, :pNAME, :pFULL, :pCYPHER, :pSTART)"));
    Query qStruct(conn, tr,
                  QStringLiteral("insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:pCHILD, :pPARENT, :pPOS)"));
    const QDateTime orgStart = at(QDate(2000, 1, 1), 0, 0);
    // Depth-first order writes a department before the rows that name it as parent. POS is the
    // place in this overall order, not the place among siblings.
    for (int pos = 0; pos < order.size(); ++pos) {
        const Dep &d = tree.deps[order[pos]];
        qDep.setParam(QStringLiteral("pCODE"), d.code);
        qDep.setParam(QStringLiteral("pNAME"), d.name);
        qDep.setParam(QStringLiteral("pFULL"), d.name);
        qDep.setParam(QStringLiteral("pCYPHER"), QString::number(d.code));
        qDep.setParam(QStringLiteral("pSTART"), orgStart);
        qDep.exec();
        qStruct.setParam(QStringLiteral("pCHILD"), d.code);
        qStruct.setParam(QStringLiteral("pPARENT"), d.parent < 0 ? QVariant() : QVariant(tree.deps[d.parent].code));
        qStruct.setParam(QStringLiteral("pPOS"), pos);
        qStruct.exec();
        sum.deepestLevel = std::max(sum.deepestLevel, d.level);
    }
    sum.departments = int(tree.deps.size());

    // Jobs.
    QVector<int> jobCodes;
    q.setSql(QStringLiteral("insert into PROFESSION (PROFESSION_ID, NAME, FULL_NAME, DATE_START) "
                            "values (:pID, :pNAME, :pNAME, :pSTART)"));
    for (const char16_t *job : kJobs) {
        const int id = depKeys.take();
        q.setParam(QStringLiteral("pID"), id);
        q.setParam(QStringLiteral("pNAME"), s(job));
        q.setParam(QStringLiteral("pSTART"), orgStart);
        q.exec();
        // Kept in the order of kJobs, so that the index of a code here is also the index of its
        // title.
        jobCodes.append(id);
    }
    sum.jobs = int(jobCodes.size());

    // The weekly template: five days 8:00 + 9 h with lunch 12:00-13:00, two days off.
    const int rIn = 60, pIn = 5, rOut = 5, pOut = 120, maxAb = 30;
    sum.templateCode = int(conn.genId(QStringLiteral("SH_GEN"), 1, tr));
    q.setSql(QStringLiteral("insert into SHABL (CODE, NAIM_K, PERIOD, R_IN, P_IN, R_OUT, P_OUT, MAX_AB) "
                            "values (:pCODE, :pNAIM, 7, :pRI, :pPI, :pRO, :pPO, :pMAX)"));
    q.setParam(QStringLiteral("pCODE"), sum.templateCode);
    q.setParam(QStringLiteral("pNAIM"), QStringLiteral("Пятидневка 8:00-17:00"));
    q.setParam(QStringLiteral("pRI"), rIn);
    q.setParam(QStringLiteral("pPI"), pIn);
    q.setParam(QStringLiteral("pRO"), rOut);
    q.setParam(QStringLiteral("pPO"), pOut);
    q.setParam(QStringLiteral("pMAX"), maxAb);
    q.exec();
    sum.shiftCode = int(conn.genId(QStringLiteral("SMEN_GEN"), 1, tr));
    q.setSql(QStringLiteral("insert into SMENA (CODE, NAIM_K, COD_SH, FLOAT_DIN) values (:pCODE, :pNAIM, :pSH, 0)"));
    q.setParam(QStringLiteral("pCODE"), sum.shiftCode);
    q.setParam(QStringLiteral("pNAIM"), QStringLiteral("Дневная"));
    q.setParam(QStringLiteral("pSH"), sum.templateCode);
    q.exec();
    // Seven keys, one for each pass of the loop below.
    KeyBlock shfKeys(conn, tr, QStringLiteral("SHF_GEN"), 7);
    q.setSql(QStringLiteral("insert into SH_FIELD (CODE, COD_SMEN, NPP, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2) "
                            "values (:pCODE, :pSMEN, :pNPP, :pTI, :pTA, :pD1, :pD2)"));
    for (int npp = 1; npp <= 7; ++npp) {
        const bool work = npp <= 5;
        q.setParam(QStringLiteral("pCODE"), shfKeys.take());
        q.setParam(QStringLiteral("pSMEN"), sum.shiftCode);
        q.setParam(QStringLiteral("pNPP"), npp);
        // A template has no calendar date, so its times of day lie on day zero. On days 6 and 7
        // the four values are midnight of day zero, meaning no shift and no length.
        q.setParam(QStringLiteral("pTI"), at(kZeroDate, work ? 8 : 0, 0));
        q.setParam(QStringLiteral("pTA"), at(kZeroDate, work ? 9 : 0, 0));
        q.setParam(QStringLiteral("pD1"), at(kZeroDate, work ? 12 : 0, 0));
        q.setParam(QStringLiteral("pD2"), at(kZeroDate, work ? 13 : 0, 0));
        q.exec();
    }

    // Employees, their cards, service periods, schedules and pass events.
    const int n = options.employees;
    sum.employees = n;
    KeyBlock userKeys(conn, tr, QStringLiteral("GEN_PERSONNEL"), n);
    KeyBlock cardKeys(conn, tr, QStringLiteral("GEN_CLITAB_N"), n);
    // Two keys a person, because a transfer makes a second service row. Keys not needed are left
    // as gaps in the numbering.
    KeyBlock histKeys(conn, tr, QStringLiteral("GEN_HISTORY"), 2 * n);
    KeyBlock pcardKeys(conn, tr, QStringLiteral("GEN_HIST_PCARD"), n);
    // One schedule for each employee and month.
    KeyBlock grKeys(conn, tr, QStringLiteral("GR_GEN"), n * options.months);

    // This statement and those below are set up once and run in the employee loop with new values,
    // which spares parsing them again for every row.
    Query qCard(conn, tr,
                QStringLiteral("insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, BLOCK, F_NAME, S_NAME, M_NAME, NUMBER_, "
                               "DEPAR, JOB, OFF_KD, CLI_KIND, DATE_BRS, DATE_KD, ISSUEDAY, LOST_KD) values (:pN, :pCODE, "
                               ":pNUM_KD, 1, 0, :pF, :pS, :pM, :pTABN, :pDEPAR, :pJOB, :pOFF, 1, :pBRS, :pKD, :pISSUE, '0')"));
    Query qExp(conn, tr, QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (:pN, :pEXP)"));
    Query qUser(conn, tr,
                QStringLiteral("insert into PERSONNEL (USER_ID, INDICATION, ORG_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, "
                               "PROFESSION_ID, TABN, CLI_KIND, CLI_N, W_PHONE, M_PHONE, DATE_BRS, H_ADDR, LEVEL_KD, CARD_STS, "
                               "GETTINGDATE, LOST_KD, BLACK_LIST, VIP, TOPER) values (:pUID, '1', 1, :pF, :pS, :pM, :pDEP, "
                               ":pJOB, :pTABN, 1, :pCLI, :pWPH, :pMPH, :pBRS, :pADDR, 1, 1, :pGET, '0', '0', :pVIP, :pTOPER)"));
    Query qHist(conn, tr,
                QStringLiteral("insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DATE_END, DEPARTMENT_ID, "
                               "PROFESSION_ID, REASON, NAKAZ) values (:pCODE, :pUID, :pD1, :pD2, :pDEP, :pJOB, :pREASON, "
                               ":pNAKAZ)"));
    Query qPCard(conn, tr,
                 QStringLiteral("insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, FIO_OPER) "
                                "values (:pID, :pUID, :pCLI, :pD1, 1, :pOPER)"));
    Query qGraf(conn, tr,
                QStringLiteral("insert into GRAPHS (CODE, USER_ID, MON, COD_SHABL, FLOAT_DIN) "
                               "values (:pCODE, :pUID, :pMON, :pSH, 0)"));
    Query qDay(conn, tr,
               QStringLiteral("insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, "
                              "R_OUT, P_OUT, MAX_AB, COD_SMEN) values (:pGRAF, :pDAT, :pTI, :pTA, :pD1, :pD2, :pRI, :pPI, "
                              ":pRO, :pPO, :pMAX, :pSMEN)"));
    EventWriter events(conn, tr, sum.terminalCode, terminalName);
    if (options.passesUntilNow) {
        // The clock's time of day as the events' own times are written.
        const QDateTime now = common::now();
        // QDateTime compares instants, so the local time cannot be used directly: at 14:00 in a
        // zone three hours ahead of UTC it would count as 11:00. The wall time is therefore
        // relabelled as UTC, like the events.
        events.setLatest(at(now.date(), 0, 0).addMSecs(now.time().msecsSinceStartOfDay()));
    }

    // Non-top departments take the staff.
    QVector<int> staffDeps;
    // Holds indexes into the tree, not database codes. buildTree() puts departments below the root
    // in each case, so the list is not empty when a department is drawn from it.
    for (int i = 0; i < tree.deps.size(); ++i) {
        if (tree.deps[i].parent >= 0)
            staffDeps.append(i);
    }

    // The months and their days, shared by every employee.
    struct Day
    {
        QDate date;
        bool work;
        bool holiday;
    };
    QVector<QVector<Day>> months;
    for (int m = 0; m < options.months; ++m) {
        QVector<Day> days;
        const QDate mon = first.addMonths(m);
        for (QDate d = mon; d.month() == mon.month(); d = d.addDays(1)) {
            const bool hol = isHoliday(d);
            // The holiday mark is kept apart from `work` because a day off by the calendar and a
            // weekly day off get different tolerances. A holiday on a Sunday counts as a holiday.
            days.append({d, d.dayOfWeek() <= 5 && !hol, hol});
        }
        months.append(days);
    }
    // Last day of the period, or of the first month when zero months are asked for. Transfers and
    // card expiry dates are measured from it.
    const QDate lastDay = first.addMonths(std::max(options.months, 1)).addDays(-1);

    QVector<Event> pending;
    QSet<quint32> usedCodes;
    const QString operText = QStringLiteral("Начальные данные");
    for (int e = 0; e < n; ++e) {
        // Reports on every sixteenth employee, at 1, 17, 33 and so on, so that the callback does
        // not slow the loop.
        if (e % 16 == 0)
            report(1 + e, QStringLiteral("Сотрудники"));
        const bool male = rng.chance(55);
        const Gendered &sn = pick(rng, kSurnames);
        const QString fName = s(male ? sn.male : sn.female);
        // Either branch takes one draw, so the draws that follow stay in step for men and women.
        const QString sName = s(male ? pick(rng, kMaleNames) : pick(rng, kFemaleNames));
        const Gendered &pt = pick(rng, kPatronymics);
        const QString mName = s(male ? pt.male : pt.female);
        const QString tabn = QString::number(1000 + e);
        const int depIdx = staffDeps[rng.below(int(staffDeps.size()))];
        const int job = jobCodes[rng.below(int(jobCodes.size()))];
        // 42 * 365 is 15330 days, so birth dates run from 1 January 1960 into December 2001.
        const QDate birth = QDate(1960, 1, 1).addDays(rng.below(42 * 365));
        // At least 30 days before the first month, so the whole staff is in service when the
        // schedules begin.
        const QDate hired = first.addDays(-rng.range(30, 3650));
        const int userId = userKeys.take();
        // The base for the later steps, which find employee i as this key plus i.
        if (e == 0)
            sum.firstUserId = userId;

        // A card code no one else holds; codes from 80000000 up are stored negative.
        quint32 code = 0;
        do {
            code = rng.next();
        } while (code == 0 || usedCodes.contains(code));
        usedCodes.insert(code);
        const QString numKd = QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
        const int cliN = cardKeys.take();

        // Service: one period, or (one in eight) a transfer from another department.
        int firstDep = depIdx;
        // Stays invalid when there is no transfer; the service rows below test it for that.
        QDate transfer;
        if (rng.chance(12)) {
            firstDep = staffDeps[rng.below(int(staffDeps.size()))];
            const qint64 span = hired.daysTo(lastDay);
            // The transfer comes at least 30 days after hiring. With 100 days to the end of the
            // period it falls on day 30 to 99; with 60 or fewer it is set to day 30. The shortest
            // possible span is 57 days, so the date lies inside the period.
            transfer = hired.addDays(span > 60 ? rng.range(30, int(span) - 1) : 30);
        }

        qCard.setParam(QStringLiteral("pN"), cliN);
        // The same 32 bits read as a signed number: FFFFFFFE is stored as -2, while numKd keeps
        // the unsigned digits.
        qCard.setParam(QStringLiteral("pCODE"), qint32(code));
        qCard.setParam(QStringLiteral("pNUM_KD"), numKd);
        qCard.setParam(QStringLiteral("pF"), fName);
        qCard.setParam(QStringLiteral("pS"), sName);
        qCard.setParam(QStringLiteral("pM"), mName);
        qCard.setParam(QStringLiteral("pTABN"), tabn);
        qCard.setParam(QStringLiteral("pDEPAR"), tree.deps[depIdx].name);
        // The card row holds the job as text and PERSONNEL holds its key, so the title is found
        // again by the position of the key.
        qCard.setParam(QStringLiteral("pJOB"), s(kJobs[jobCodes.indexOf(job)]));
        qCard.setParam(QStringLiteral("pOFF"), QStringLiteral("Сотрудник"));
        qCard.setParam(QStringLiteral("pBRS"), at(birth, 0, 0));
        qCard.setParam(QStringLiteral("pKD"), at(hired, 0, 0));
        qCard.setParam(QStringLiteral("pISSUE"), at(QDate(2000, 1, 1), 0, 0));
        qCard.exec();

        qExp.setParam(QStringLiteral("pN"), cliN);
        qExp.setParam(QStringLiteral("pEXP"), at(lastDay.addYears(3), 23, 59));
        qExp.exec();

        qUser.setParam(QStringLiteral("pUID"), userId);
        qUser.setParam(QStringLiteral("pF"), fName);
        qUser.setParam(QStringLiteral("pS"), sName);
        qUser.setParam(QStringLiteral("pM"), mName);
        qUser.setParam(QStringLiteral("pDEP"), tree.deps[depIdx].code);
        qUser.setParam(QStringLiteral("pJOB"), job);
        qUser.setParam(QStringLiteral("pTABN"), tabn);
        qUser.setParam(QStringLiteral("pCLI"), cliN);
        // One draw per statement: the order of operands in an expression is not fixed.
        const int ph1 = rng.range(10, 99);
        const int ph2 = rng.range(10, 99);
        qUser.setParam(QStringLiteral("pWPH"), QStringLiteral("2-%1-%2").arg(ph1).arg(ph2));
        qUser.setParam(QStringLiteral("pMPH"), QStringLiteral("+7 9%1").arg(rng.range(10000000, 99999999)));
        qUser.setParam(QStringLiteral("pBRS"), at(birth, 0, 0));
        const QString street = s(pick(rng, kStreets));
        const int house = rng.range(1, 120);
        const int flat = rng.range(1, 200);
        qUser.setParam(QStringLiteral("pADDR"), QString(street + QStringLiteral(", д. %1, кв. %2").arg(house).arg(flat)));
        qUser.setParam(QStringLiteral("pGET"), at(hired, 0, 0));
        qUser.setParam(QStringLiteral("pVIP"), rng.chance(2) ? QStringLiteral("1") : QStringLiteral("0"));
        // The first two employees get 1, the others 0.
        qUser.setParam(QStringLiteral("pTOPER"), e < 2 ? 1 : 0);
        qUser.exec();

        qHist.setParam(QStringLiteral("pUID"), userId);
        qHist.setParam(QStringLiteral("pJOB"), job);
        qHist.setParam(QStringLiteral("pCODE"), histKeys.take());
        qHist.setParam(QStringLiteral("pD1"), at(hired, 0, 0));
        qHist.setParam(QStringLiteral("pNAKAZ"), QStringLiteral("%1-к").arg(rng.range(1, 500)));
        // Must be reset for each person: after a transfer the value 2 is still bound from the
        // previous employee.
        qHist.setParam(QStringLiteral("pREASON"), QVariant());
        if (transfer.isValid()) {
            // A transfer on 15 March ends the first row on the 14th and starts the second on the
            // 15th. The first row is written here with the earlier department; the values for the
            // second are then bound and it is written by the exec() further down, shared with
            // people who had no transfer.
            qHist.setParam(QStringLiteral("pD2"), at(transfer.addDays(-1), 0, 0));
            qHist.setParam(QStringLiteral("pDEP"), tree.deps[firstDep].code);
            qHist.exec();
            qHist.setParam(QStringLiteral("pCODE"), histKeys.take());
            qHist.setParam(QStringLiteral("pD1"), at(transfer, 0, 0));
            qHist.setParam(QStringLiteral("pREASON"), 2);
            qHist.setParam(QStringLiteral("pNAKAZ"), QStringLiteral("%1-к").arg(rng.range(1, 500)));
        }
        // The last or sole service row stays open and names the department that PERSONNEL holds.
        qHist.setParam(QStringLiteral("pD2"), QVariant());
        qHist.setParam(QStringLiteral("pDEP"), tree.deps[depIdx].code);
        qHist.exec();

        qPCard.setParam(QStringLiteral("pID"), pcardKeys.take());
        qPCard.setParam(QStringLiteral("pUID"), userId);
        qPCard.setParam(QStringLiteral("pCLI"), cliN);
        qPCard.setParam(QStringLiteral("pD1"), at(hired, 0, 0));
        qPCard.setParam(QStringLiteral("pOPER"), operText);
        qPCard.exec();

        Holder holder;
        holder.userId = userId;
        holder.cliN = cliN;
        holder.numKd = numKd;
        holder.tabn = tabn;
        // Name, department and job in one text, cut to 64 characters, so a long department name
        // can push the job out.
        holder.cliText = cut(fName + u' ' + sName + u' ' + mName + u'/' + tree.deps[depIdx].name + u'/'
                                 + s(kJobs[jobCodes.indexOf(job)]),
                             64);

        for (int m = 0; m < options.months; ++m) {
            const int graf = grKeys.take();
            qGraf.setParam(QStringLiteral("pCODE"), graf);
            qGraf.setParam(QStringLiteral("pUID"), userId);
            qGraf.setParam(QStringLiteral("pMON"), at(first.addMonths(m), 0, 0));
            qGraf.setParam(QStringLiteral("pSH"), sum.templateCode);
            qGraf.exec();
            ++sum.scheduleMonths;
            qDay.setParam(QStringLiteral("pGRAF"), graf);
            qDay.setParam(QStringLiteral("pSMEN"), sum.shiftCode);
            for (const Day &day : months[m]) {
                const QDate &d = day.date;
                qDay.setParam(QStringLiteral("pDAT"), at(d, 0, 0));
                if (day.work) {
                    qDay.setParam(QStringLiteral("pTI"), at(d, 8, 0));
                    // A length, so it lies on day zero, while the start and the lunch limits lie
                    // on the day itself.
                    qDay.setParam(QStringLiteral("pTA"), at(kZeroDate, 9, 0));
                    qDay.setParam(QStringLiteral("pD1"), at(d, 12, 0));
                    qDay.setParam(QStringLiteral("pD2"), at(d, 13, 0));
                } else {
                    // A day off: all four times 00:00 of the day.
                    for (const char *p : {"pTI", "pTA", "pD1", "pD2"})
                        qDay.setParam(QLatin1String(p), at(d, 0, 0));
                }
                // Holidays come from the calendar with no tolerances; weekly days off keep the template's.
                const bool zeroTol = day.holiday;
                // Tolerances are bound for each day, since a holiday's zeros would otherwise carry
                // over to the days after it.
                qDay.setParam(QStringLiteral("pRI"), zeroTol ? 0 : rIn);
                qDay.setParam(QStringLiteral("pPI"), zeroTol ? 0 : pIn);
                qDay.setParam(QStringLiteral("pRO"), zeroTol ? 0 : rOut);
                qDay.setParam(QStringLiteral("pPO"), zeroTol ? 0 : pOut);
                qDay.setParam(QStringLiteral("pMAX"), zeroTol ? 0 : maxAb);
                qDay.exec();
                ++sum.dayRows;

                // eventsUntil itself is still included. The days skipped here take no draws, so
                // changing passEvents or eventsUntil also changes the employees generated
                // afterwards. The cut at the current moment comes after the draws and has no such
                // effect.
                if (!options.passEvents || !day.work || (options.eventsUntil.isValid() && d > options.eventsUntil))
                    continue;
                dayEvents(rng, d, &pending);
            }
        }
        // A day's events past the moment the data are made have not happened yet.
        pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const Event &e) { return !events.allows(e.dt); }),
                      pending.end());
        // The employee's events, numbered from one block of the generator.
        if (!pending.isEmpty()) {
            // Reserves exactly as many numbers as there are events left, and they rise in time
            // order for this employee: if 12 events get a last number of 500, the first is 489.
            const qint64 last = conn.genId(QStringLiteral("G_LOGTAB_N"), int(pending.size()), tr);
            int nextN = int(last - pending.size() + 1);
            for (const Event &ev : std::as_const(pending))
                events.write(nextN++, holder, ev.ev, ev.dt);
            sum.passEvents += pending.size();
            // The list is shared by the whole loop; events left in it would be written again for
            // the next employee.
            pending.clear();
        }
    }
    // These cases replace events in the first month, so they need events, a month and the first
    // twelve employees. The absences start at index 12 and so need more than twelve. The three
    // steps run before the commit and share its outcome.
    if (options.accountingCases && options.passEvents && n >= 12 && options.months >= 1)
        addAccountingCases(conn, tr, sum, events);
    if (options.absences && n > 12 && options.months >= 1)
        addAbsences(conn, tr, sum, options.seed);
    if (options.brigades && options.months >= 1)
        addBrigades(conn, tr, sum);
    tr.commit();
    // The indexes were made on empty tables: without fresh statistics the planner would scan.
    recomputeStatistics(conn);
    report(total, QStringLiteral("Готово"));
    return sum;
}

// Reserves the numbers in a first transaction, switches off secondary indexes if it can, inserts
// the rows in blocks in a second transaction, and builds the indexes again. If a block, the commit
// or the progress callback fails, the rows are rolled back and the error is passed on. The result
// is the number of rows added, 0 when count is not positive.
qint64 insertPassEvents(Connection &conn, qint64 count, quint32 seed, const QDate &firstDay, const ProgressFn &progress)
{
    if (count <= 0)
        return 0;
    // The count is later passed on as an int, so it must fit that type.
    if (count > std::numeric_limits<int>::max() / 2)
        throw Error(QStringLiteral("Слишком много событий за один раз"));
    Transaction tr(conn, TransactionParams::update());
    tr.start();

    int holders = 0;
    {
        // The same join as in the block below, so that the people counted here are those the block
        // goes through.
        Query q(conn, tr,
                QStringLiteral("select count(*) from PERSONNEL p join CLITAB c on c.N = p.CLI_N"));
        holders = q.scalar().toInt();
    }
    // Without holders a day would yield no rows, and the division by perDay further down would be
    // a division by zero.
    if (holders == 0)
        throw Error(QStringLiteral("В базе данных нет сотрудников с картами"));

    // The rows are made by the engine itself, a block of days per statement: a million rows
    // take seconds instead of minutes through the client. Every value put into the text is a
    // number or a date formed here.
    static const QString block = QStringLiteral(R"(
EXECUTE BLOCK AS
    DECLARE n INTEGER = %1;
    DECLARE rows_left INTEGER = %2;
    DECLARE d TIMESTAMP = '%3';
    DECLARE days INTEGER = %4;
    DECLARE seed INTEGER = %5;
    DECLARE i INTEGER = 0;
    DECLARE term INTEGER;
    DECLARE term_name VARCHAR(50);
    DECLARE uid INTEGER;
    DECLARE cli INTEGER;
    DECLARE tabn VARCHAR(32);
    DECLARE num_kd VARCHAR(8);
    DECLARE cli_text VARCHAR(64);
    DECLARE moment TIMESTAMP;
BEGIN
    SELECT FIRST 1 CODE, NAIM FROM KORV_TERMINAL ORDER BY CODE INTO :term, :term_name;
    term = COALESCE(term, 0);
    WHILE (i < days AND rows_left > 0) DO
    BEGIN
        FOR SELECT p.USER_ID, p.CLI_N, p.TABN, c.NUM_KD,
                   SUBSTRING(COALESCE(p.F_NAME, '') || ' ' || COALESCE(p.S_NAME, '') || ' ' || COALESCE(p.M_NAME, '')
                             FROM 1 FOR 64)
              FROM PERSONNEL p JOIN CLITAB c ON c.N = p.CLI_N
             ORDER BY p.USER_ID
              INTO :uid, :cli, :tabn, :num_kd, :cli_text
        DO
        BEGIN
            IF (rows_left > 0) THEN
            BEGIN
                moment = DATEADD(SECOND, 27000 + MOD(MOD(n, 100003) * 7919 + seed, 3600), d);
                INSERT INTO LOGTAB (N, DT, LOGTYPE, EV_N, OBJ_N, POBJ_T, POBJ_N, CLI_N, USER_ID, EV_TEXT, CLI_TEXT,
                                    POBJ_TEXT, NUM_KD, NUMBER_, DTNOW, OBJ_TEXT)
                VALUES (:n, :moment, 'I', 7, 0, 0, :term, :cli, :uid, 'Вход с ключом', :cli_text, :term_name, :num_kd,
                        :tabn, :moment, 'Не определен');
                n = n + 1;
                rows_left = rows_left - 1;
            END
            IF (rows_left > 0) THEN
            BEGIN
                moment = DATEADD(SECOND, 60300 + MOD(MOD(n, 100003) * 7919 + seed, 4500), d);
                INSERT INTO LOGTAB (N, DT, LOGTYPE, EV_N, OBJ_N, POBJ_T, POBJ_N, CLI_N, USER_ID, EV_TEXT, CLI_TEXT,
                                    POBJ_TEXT, NUM_KD, NUMBER_, DTNOW, OBJ_TEXT)
                VALUES (:n, :moment, 'I', 8, 0, 0, :term, :cli, :uid, 'Выход с ключом', :cli_text, :term_name, :num_kd,
                        :tabn, :moment, 'Не определен');
                n = n + 1;
                rows_left = rows_left - 1;
            END
        END
        d = d + 1;
        i = i + 1;
    END
END)");

    const qint64 last = conn.genId(QStringLiteral("G_LOGTAB_N"), int(count), tr);
    tr.commit();   // the numbers are ours whatever happens next
    // The first reserved number: with a last value of 5000 and a count of 1000 it is 4001.
    qint64 nextN = last - count + 1;

    // Secondary indexes are built once at the end (sorted) rather than row by row: with the
    // engine's small per-attachment cache that is the difference between seconds and minutes.
    // When another attachment holds the table the indexes simply stay active.
    const QStringList indexes = plainIndexes(conn, QStringLiteral("LOGTAB"));
    // Tells the success and failure paths whether there is anything to switch back on. It is set
    // after the commit in setIndexesActive() has succeeded.
    bool deactivated = false;
    try {
        setIndexesActive(conn, indexes, false);
        deactivated = true;
    } catch (const Error &) {
    }
    // The first transaction ended with the commit above, so the same object is started again for
    // the rows.
    tr.start();
    const qint64 perDay = 2 * qint64(holders);
    // Whole days for about 100000 rows a statement: 300 holders make 600 rows a day, so 166 days
    // and 99600 rows. With more than 100000 rows a day the quotient is 0, and the lower limit of
    // one day keeps the loop advancing.
    const qint64 daysPerBlock = std::max<qint64>(1, 100000 / perDay);
    QDate day = firstDay.isValid() ? firstDay : QDate(2020, 1, 1);
    // Kept below 100000 so that the seconds formula stays small: 100002 * 7919 plus this value is
    // about 792 million, well inside a 32-bit integer.
    const int seedPart = int(seed % 100000u);
    qint64 written = 0;
    try {
        while (written < count) {
            const qint64 rows = std::min(count - written, daysPerBlock * perDay);
            // Rounded up so that the last, partial day is included: 1000 rows at 600 a day need 2
            // days. Rounded down, the block would stop after 600 rows while `written` counted
            // 1000.
            const qint64 days = (rows + perDay - 1) / perDay;
            // The markers are filled in order: first number, rows, first day, days, seed. In the
            // block, entries fall 27000 to 30599 seconds after midnight, which is 7:30:00 to
            // 8:29:59, and exits at 60300 to 64799 seconds, which is 16:45:00 to 17:59:59. The
            // spread is computed from the event number, so the same numbers and seed give the same
            // times.
            conn.executeImmediate(block.arg(nextN)
                                      .arg(rows)
                                      .arg(day.toString(QStringLiteral("yyyy-MM-dd")))
                                      .arg(days)
                                      .arg(seedPart),
                                  tr);
            written += rows;
            nextN += rows;
            // The next block begins on the day after this one's last. A partial day can occur just
            // in the final block, so no day is filled twice.
            day = day.addDays(days);
            if (progress)
                progress(written, count, QStringLiteral("События проходов"));
        }
        tr.commit();
    } catch (...) {
        // The rollback comes first: a transaction still holding changes to LOGTAB would stand in
        // the way of altering its indexes.
        tr.rollback();
        if (deactivated)
            setIndexesActive(conn, indexes, true);
        throw;
    }
    if (deactivated) {
        if (progress)
            progress(count, count, QStringLiteral("Индексы событий"));
        // After the commit, so the indexes are built in one go over the new rows.
        setIndexesActive(conn, indexes, true);
    }
    // Index statistics date from before the bulk insert, or from an index that was just rebuilt,
    // so they are brought up to date for the whole database's planner.
    recomputeStatistics(conn);
    return written;
}

} // namespace db
