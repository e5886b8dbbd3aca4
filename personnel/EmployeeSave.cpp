/*
 * Stores an employee's row, service periods, photo and card data through one transaction, and
 * holds the read-only checks that can run before it. For a stored employee the row is first locked
 * and read, then merged column by column with what the operator typed, written, and read back; the
 * copy on his card is built from that last reading. A new employee is inserted under a drawn key
 * and gets his first service period. Refusals are thrown as exceptions before the commit, so a
 * save takes effect as a whole or not at all.
 */
#include "personnel/EmployeeSave.h"

#include "db/Conflict.h"
#include "db/Connection.h"
#include "db/FullName.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "personnel/PassOps.h"

namespace personnel::employee {

namespace {

// The zero date stands for an empty date of a new employee.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// The comparison is strict: 30.12.1899 itself becomes NULL, 31.12.1899 is stored as a date at
// midnight.
QVariant dateOrNull(const QDate &d)
{
    return d.isValid() && d > kZeroDate.date() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

// Binds the parameters that the insert in save() and the update in writePerson() have in common.
// The key, and for the update also pCLI_N and pgetDat, are bound by the caller. A column added
// here needs its parameter in both statements.
void bindPerson(db::Query &q, const Person &p, bool inserting)
{
    // On insert an empty date is the zero date, on update NULL.
    auto date = [inserting](const QDate &d) {
        // The two forms of an empty date meet again on reading: storedDate() turns both the zero
        // date and NULL into an invalid QDate, so comparisons of Persons do not see a difference.
        if (inserting)
            return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(kZeroDate);
        return dateOrNull(d);
    };
    q.setParam(QStringLiteral("pINDICATION"), QStringLiteral("1"));
    q.setParam(QStringLiteral("pF_NAME"), p.fName);
    q.setParam(QStringLiteral("pS_NAME"), p.sName);
    q.setParam(QStringLiteral("pM_NAME"), p.mName);
    q.setParam(QStringLiteral("pDEPARTMENT_ID"), p.dep);
    q.setParam(QStringLiteral("pPROFESSION_ID"), p.job);
    q.setParam(QStringLiteral("pTABN"), p.tabn);
    q.setParam(QStringLiteral("pCLI_KIND"), p.kind);
    q.setParam(QStringLiteral("pW_PHONE"), p.wPhone);
    q.setParam(QStringLiteral("pDATE_BRS"), date(p.birth));
    q.setParam(QStringLiteral("pH_ADDR"), p.hAddr);
    q.setParam(QStringLiteral("pH_PHONE"), p.hPhone);
    q.setParam(QStringLiteral("pM_PHONE"), p.mPhone);
    q.setParam(QStringLiteral("pP_NUM"), p.passNo);
    q.setParam(QStringLiteral("pP_ISSUED"), p.issued);
    q.setParam(QStringLiteral("pP_ISSUEDAY"), date(p.issueDay));
    q.setParam(QStringLiteral("pREGISTRATION"), p.registration);
    q.setParam(QStringLiteral("pCARD_STS"), p.cardSts);
    // Goes in as text; readStored() trims the column and converts it back, with NULL or
    // non-numeric text giving 0.
    q.setParam(QStringLiteral("pLOST_KD"), QString::number(p.lost));
    q.setParam(QStringLiteral("pVIP"), p.vip ? QStringLiteral("1") : QStringLiteral("0"));
}

// Adds a period with DATE_END null, which is the mark of the open period that the next move looks
// for and closes. The department and job come from `p`, so the caller decides whether that is the
// typed or the stored person.
void openPeriod(db::Connection &conn, db::Transaction &tr, int userId, const Person &p, const QDate &start,
                const QString &order)
{
    db::Query h(conn, tr,
                QStringLiteral("insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DATE_END, DEPARTMENT_ID, "
                               "PROFESSION_ID, REASON, NAKAZ)\n"
                               "values (gen_id(GEN_HISTORY, 1), :pcli, :pD1, null, :pDep, :pJob, null, :pnak)"));
    h.setParam(QStringLiteral("pcli"), userId);
    h.setParam(QStringLiteral("pD1"), QDateTime(start, QTime(0, 0)));
    h.setParam(QStringLiteral("pDep"), p.dep);
    h.setParam(QStringLiteral("pJob"), p.job);
    h.setParam(QStringLiteral("pnak"), order);
    h.exec();
}

// Builds one row of personFields() from a member pointer. The pointer is a template argument, so
// the lambdas capture nothing and convert to the plain function pointers PersonField holds. The
// QVariant keeps the member's own type, which fieldText() relies on to recognise dates and flags.
template<auto Member>
PersonField field(const char16_t *caption)
{
    return {caption, [](const Person &p) { return QVariant::fromValue(p.*Member); },
            [](Person &to, const Person &from) { to.*Member = from.*Member; }};
}

QDate storedDate(const QVariant &v)
{
    const QDateTime d = v.toDateTime();
    return d.isValid() && d > kZeroDate ? d.date() : QDate();
}

// A stored value as the refusal names it.
QString fieldText(db::Connection &conn, db::Transaction &tr, int field, const Person &p)
{
    // When the catalogue gives no value, the key itself is shown: a department 17 that no longer
    // exists appears as "17", so the refusal still says something about the stored value.
    auto name = [&conn, &tr](const QString &sql, int key) {
        db::Query q(conn, tr, sql);
        q.setParam(QStringLiteral("pID"), key);
        const QVariant v = q.scalar();
        return v.isValid() ? v.toString() : QString::number(key);
    };
    const QVariant v = personFields().at(field).value(p);
    // The catalogue keys are plain integers in the QVariant, so they are told apart by their
    // index, not by type; this is why the first three rows of personFields() must keep their
    // order.
    if (field == FieldDep)
        return name(QStringLiteral("select NAME from DEPARTMENT where CODE = :pID"), p.dep);
    // Job 0 means no job and gives an empty text without a query.
    if (field == FieldJob)
        return p.job == 0 ? QString() : name(QStringLiteral("select NAME from PROFESSION where PROFESSION_ID = :pID"), p.job);
    if (field == FieldKind)
        return name(QStringLiteral("select KIND_OPIS from CLITYPES where CLI_KIND = :pID"), p.kind);
    // An empty date gives an empty string, so the refusal shows it as "" after the caption.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("да") : QStringLiteral("нет");
    return v.toString();
}

// The employee's row as stored, locked until the transaction ends. Another operator writing it
// at this moment makes the save a refusal to try again, not the engine's raw conflict.
Person lockedRow(db::Connection &conn, db::Transaction &tr, int userId)
{
    std::optional<Person> row;
    try {
        // The lock makes the later comparison reliable: from here to the end of the transaction no
        // one else can change the row between the check in writePerson() and its update.
        row = readStored(conn, tr, userId, true);
    } catch (const db::Error &e) {
        if (db::isWriteConflict(e))
            throw common::Refused(QStringLiteral("Данные сотрудника в эту минуту изменяет другой пользователь. "
                                                 "Запишите их ещё раз."));
        // Other database errors go on to the caller unchanged.
        throw;
    }
    if (!row)
        throw common::Refused(QStringLiteral("Сотрудник удален другим пользователем! Запись не возможна."));
    return *row;
}

// Writes over the locked row `now` the columns the operator changed since `base` (all of them
// without one) and the pass columns as the window shows them; returns the row as stored then.
Person writePerson(db::Connection &conn, db::Transaction &tr, int userId, const Person &typed,
                   const std::optional<Baseline> &base, const Person &now)
{
    // The pass columns go back as the window shows them: when another operator changed the
    // pass meanwhile, writing them would undo his change (and could leave one card with two
    // holders).
    if (now.cliN != typed.cliN || now.cardSts != typed.cardSts)
        throw common::Refused(passes::ChangedMeanwhile + QStringLiteral(" Запись не возможна."));
    // Starts from the row as it is now, not from the typed person, so a column skipped in the loop
    // is written back with the value another operator may have given it.
    Person merged = now;
    QStringList conflicts;
    // A three-way comparison per column. Say a phone was loaded as 100. Typed 100, stored now 200:
    // 200 stays. Typed 300, stored still 100: 300 is written. Typed 300, stored now 200: a
    // conflict. Typed 200, stored now 200: both made the same change, no conflict. The typed value
    // is compared with `shown` and the current one with `stored`, because a window field may give
    // a value back in a different form than the row holds.
    for (int i = 0; i < personFields().size(); ++i) {
        const PersonField &f = personFields().at(i);
        if (base && f.value(typed) == f.value(base->shown))
            continue;   // not the operator's change: what is stored stays
        if (base && f.value(now) != f.value(base->stored) && f.value(now) != f.value(typed))
            conflicts << QString::fromUtf16(f.caption) + QStringLiteral(" - \"") + fieldText(conn, tr, i, now)
                             + QLatin1Char('"');
        f.copy(merged, typed);
    }
    // Thrown after the loop, so one message names every conflicting column, and before the update,
    // so the values merged so far go nowhere.
    if (!conflicts.isEmpty())
        throw common::Refused(QStringLiteral("Данные сотрудника за это время изменены другим пользователем: ")
                              + conflicts.join(QStringLiteral(", "))
                              + QStringLiteral(". Запись не возможна.\nВведённые вами данные остались в карточке; "
                                               "чтобы записать их, нажмите \"Записать\" ещё раз."));
    // The pass columns are not in personFields(), so they are carried over here. The check at the
    // top has already made cliN and cardSts equal to the locked row; lost and gettingDate are
    // taken as typed without a comparison.
    merged.cliN = typed.cliN;
    merged.cardSts = typed.cardSts;
    merged.lost = typed.lost;
    merged.gettingDate = typed.gettingDate;
    db::Query q(conn, tr,
                QStringLiteral(
                    "update PERSONNEL set INDICATION = :pINDICATION, F_NAME = :pF_NAME, S_NAME = :pS_NAME, "
                    "M_NAME = :pM_NAME, DEPARTMENT_ID = :pDEPARTMENT_ID, PROFESSION_ID = :pPROFESSION_ID, "
                    "TABN = :pTABN, CLI_N = :pCLI_N, CLI_KIND = :pCLI_KIND, W_PHONE = :pW_PHONE, "
                    "DATE_BRS = :pDATE_BRS, H_ADDR = :pH_ADDR, H_PHONE = :pH_PHONE, M_PHONE = :pM_PHONE, "
                    "P_NUM = :pP_NUM, P_ISSUED = :pP_ISSUED, P_ISSUEDAY = :pP_ISSUEDAY, "
                    "REGISTRATION = :pREGISTRATION, CARD_STS = :pCARD_STS, GETTINGDATE = :pgetDat, "
                    "LOST_KD = :pLOST_KD, VIP = :pVIP\n"
                    "where USER_ID = :pUSER_ID"));
    bindPerson(q, merged, false);
    q.setParam(QStringLiteral("pUSER_ID"), userId);
    // No card is stored as NULL, not 0. The catalogue's bulk copy finds card holders by "CLI_N is
    // not null", and readStored() turns the NULL back into 0.
    q.setParam(QStringLiteral("pCLI_N"), merged.cliN < 1 ? QVariant() : QVariant(merged.cliN));
    q.setParam(QStringLiteral("pgetDat"), dateOrNull(merged.gettingDate));
    q.exec();
    // Read back so that the card copy and the caller's next baseline come from what the database
    // holds. No lock is asked for, since this transaction already owns the row.
    const Person stored = readStored(conn, tr, userId, false).value_or(merged);
    // The holder's copy on his card follows the row as stored.
    if (stored.cliN > 0)
        passes::updateCard(conn, tr, stored.cliN, holderOf(conn, tr, stored), std::nullopt);
    return stored;
}

} // namespace

// A column listed here takes part in the comparison and merge of writePerson(). The list alone
// does not store it: it must also be in bindPerson(), in the insert and update statements and in
// readStored().
const QList<PersonField> &personFields()
{
    // The first three in the order of FieldDep, FieldJob, FieldKind: fieldText() names them by
    // the catalogues.
    static const QList<PersonField> fields{
        field<&Person::dep>(u"Подразделение"),
        field<&Person::job>(u"Должность"),
        field<&Person::kind>(u"Тип пользователя"),
        field<&Person::fName>(u"Фамилия"),
        field<&Person::sName>(u"Имя"),
        field<&Person::mName>(u"Отчество"),
        field<&Person::tabn>(u"Табельный номер"),
        field<&Person::birth>(u"Дата рождения"),
        field<&Person::hAddr>(u"Домашний адрес"),
        field<&Person::hPhone>(u"Домашний телефон"),
        field<&Person::wPhone>(u"Рабочий телефон"),
        field<&Person::mPhone>(u"Сотовый телефон"),
        field<&Person::passNo>(u"Серия / номер паспорта"),
        field<&Person::issueDay>(u"Дата выдачи паспорта"),
        field<&Person::issued>(u"Кем выдан паспорт"),
        field<&Person::registration>(u"Регистрация"),
        field<&Person::vip>(u"VIP - персона"),
    };
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // callers.
    return fields;
}

// Values are taken by position, so the select list and the numbers below must change together;
// DATE_BRS, for example, is the ninth column and is read as value(8). NULL text becomes an empty
// string and a NULL number becomes 0, which is how a missing job or card appears in Person.
std::optional<Person> readStored(db::Connection &conn, db::Transaction &tr, int userId, bool lock)
{
    db::Query q(conn, tr,
                QStringLiteral("select F_NAME, S_NAME, M_NAME, TABN, DEPARTMENT_ID, PROFESSION_ID, CLI_KIND, W_PHONE, "
                               "DATE_BRS, H_ADDR, H_PHONE, M_PHONE, P_NUM, P_ISSUED, P_ISSUEDAY, REGISTRATION, "
                               "CARD_STS, LOST_KD, VIP, CLI_N, GETTINGDATE from PERSONNEL where USER_ID = :pID")
                    + (lock ? QStringLiteral(" with lock") : QString()));
    q.setParam(QStringLiteral("pID"), userId);
    q.exec();
    // No row means the employee is gone, which lockedRow() turns into a refusal.
    if (!q.next())
        return std::nullopt;
    Person p;
    p.fName = q.value(0).toString();
    p.sName = q.value(1).toString();
    p.mName = q.value(2).toString();
    p.tabn = q.value(3).toString();
    p.dep = q.value(4).toInt();
    p.job = q.value(5).toInt();
    p.kind = q.value(6).toInt();
    p.wPhone = q.value(7).toString();
    p.birth = storedDate(q.value(8));
    p.hAddr = q.value(9).toString();
    p.hPhone = q.value(10).toString();
    p.mPhone = q.value(11).toString();
    p.passNo = q.value(12).toString();
    p.issued = q.value(13).toString();
    p.issueDay = storedDate(q.value(14));
    p.registration = q.value(15).toString();
    p.cardSts = q.value(16).toInt();
    p.lost = q.value(17).toString().trimmed().toInt();
    // Any value other than exactly "1", NULL included, reads as false.
    p.vip = q.value(18).toString() == QStringLiteral("1");
    p.cliN = q.value(19).toInt();
    p.gettingDate = storedDate(q.value(20));
    q.close();
    return p;
}

// RDB$DATABASE is Firebird's one-row system table, so the three subselects come back as one row
// even when none of them finds its key. That is why the result of next() is not checked: a missing
// name is a NULL column, not a missing row.
passes::Holder holderOf(db::Connection &conn, db::Transaction &tr, const Person &p)
{
    db::Query q(conn, tr,
                QStringLiteral("select (select NAME from DEPARTMENT where CODE = :pD), "
                               "(select NAME from PROFESSION where PROFESSION_ID = :pJ), "
                               "(select KIND_OPIS from CLITYPES where CLI_KIND = :pK) from RDB$DATABASE"));
    q.setParam(QStringLiteral("pD"), p.dep);
    q.setParam(QStringLiteral("pJ"), p.job);
    q.setParam(QStringLiteral("pK"), p.kind);
    q.exec();
    q.next();
    passes::Holder h;
    h.fName = p.fName.trimmed();
    h.sName = p.sName.trimmed();
    h.mName = p.mName.trimmed();
    h.tabn = p.tabn;
    // The department name stays a QVariant, so a missing one remains distinguishable from an empty
    // name; the job and kind names become empty strings.
    h.depName = q.isNull(0) ? QVariant() : q.value(0);
    h.jobName = q.value(1).toString();
    h.kind = p.kind;
    h.kindName = q.value(2).toString();
    h.birth = p.birth;
    h.lost = p.lost;
    h.dateKd = p.gettingDate;
    h.serNo = p.passNo.trimmed();
    h.issued = p.issued.trimmed();
    h.issueDay = p.issueDay;
    h.wPhone = p.wPhone.trimmed();
    h.registration = p.registration;
    h.hAddr = p.hAddr;
    h.hPhone = p.hPhone.trimmed();
    q.close();
    return h;
}

// Makes sure the employee has a photo row first, then sets the picture with the same update in
// both cases, so a first photo and a replacement end the same way.
void savePhoto(db::Connection &conn, db::Transaction &tr, int userId, const QByteArray &jpeg)
{
    db::Query has(conn, tr, QStringLiteral("select USER_ID from PERSONNEL_PHOTOS where USER_ID = :pID"));
    has.setParam(QStringLiteral("pID"), userId);
    if (!has.scalar().isValid()) {
        db::Query ins(conn, tr, QStringLiteral("insert into PERSONNEL_PHOTOS (USER_ID) values (:pID)"));
        ins.setParam(QStringLiteral("pID"), userId);
        ins.exec();
    }
    db::Query upd(conn, tr, QStringLiteral("update PERSONNEL_PHOTOS set PHOTO = :pPhoto where USER_ID = :pID"));
    upd.setParam(QStringLiteral("pPhoto"), jpeg);
    upd.setParam(QStringLiteral("pID"), userId);
    upd.exec();
}

// Compares with the department and job the window loaded, not with the row as stored now. save()
// repeats this test and also checks that the row really changed, so a date asked for here can
// remain unused.
bool needsServiceDate(const SaveRequest &r)
{
    return r.isNew || r.person.dep != r.storedDep || r.person.job != r.storedJob;
}

// Reports the first obstacle found, in the order personnel number, department, job. It reads in a
// transaction of its own that ends before save() begins.
QString storedRefusal(db::Connection &conn, const SaveRequest &r)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    // The personnel number belongs to one employee.
    db::Query chk(conn, tr,
                  QStringLiteral("select ") + db::fullNameSql()
                      + QStringLiteral(" as FIO from PERSONNEL where TABN = :pTabn and USER_ID <> :pID"));
    chk.setParam(QStringLiteral("pTabn"), r.person.tabn);
    // Leaves the employee's own row out, or saving him with an unchanged number would refuse him
    // as his own duplicate. A new one has no key yet, so 0 is passed.
    chk.setParam(QStringLiteral("pID"), r.isNew ? 0 : r.userId);
    const QVariant fio = chk.scalar();
    if (fio.isValid())
        return QStringLiteral("Сотрудник с табельным номером ") + r.person.tabn
               + QStringLiteral(" уже существует! ФИО сотрудника - ") + fio.toString()
               + QStringLiteral(". Запись не возможна.");
    // The department and the job may have been deleted by another operator meanwhile.
    db::Query dep(conn, tr, QStringLiteral("select CODE from DEPARTMENT where CODE = :pID"));
    dep.setParam(QStringLiteral("pID"), r.person.dep);
    if (!dep.scalar().isValid())
        return QStringLiteral("Подразделение удалено другим пользователем! Выберите другое. Запись не возможна.");
    // A job is optional and 0 passes unchecked, while a department must exist.
    if (r.person.job > 0) {
        db::Query job(conn, tr, QStringLiteral("select PROFESSION_ID from PROFESSION where PROFESSION_ID = :pID"));
        job.setParam(QStringLiteral("pID"), r.person.job);
        if (!job.scalar().isValid())
            return QStringLiteral("Должность удалена другим пользователем! Выберите другую. Запись не возможна.");
    }
    return {};
}

// The coalesce lets a row whose name part is NULL match an empty string. With several namesakes
// the first row returned decides, and the query sets no order.
QString namesakePlace(db::Connection &conn, const Person &p)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query same(conn, tr,
                   QStringLiteral("select p.USER_ID, p.DEPARTMENT_ID, d.NAME from PERSONNEL p "
                                  "left join DEPARTMENT d on d.CODE = p.DEPARTMENT_ID "
                                  "where coalesce(p.F_NAME, '') = :pF and coalesce(p.S_NAME, '') = :pS "
                                  "and coalesce(p.M_NAME, '') = :pM"));
    same.setParam(QStringLiteral("pF"), p.fName);
    same.setParam(QStringLiteral("pS"), p.sName);
    same.setParam(QStringLiteral("pM"), p.mName);
    same.exec();
    if (!same.next())
        return {};
    // Column 2 is the name from the left join; it is NULL when the namesake's department is not
    // found, and the answer is then the general "штате".
    return same.isNull(2) ? QStringLiteral("штате") : QStringLiteral("отделе ") + same.value(2).toString();
}

Saved save(db::Connection &conn, const SaveRequest &r, const QDate &today)
{
    const QDate serviceDate = r.serviceDate.isValid() ? r.serviceDate : today;
    db::Transaction tr(conn, db::TransactionParams::update());
    db::TransactionGuard guard(tr);
    Saved out;
    out.userId = r.userId;
    if (r.isNew) {
        const Person &p = r.person;
        db::Query seq(conn, tr, QStringLiteral("select gen_id(GEN_PERSONNEL, 1) as NV from RDB$DATABASE"));
        // The key is drawn before the insert because the history and photo rows need it as well. A
        // Firebird generator does not roll back, so a failed save leaves a gap in the numbers.
        out.userId = seq.scalar().toInt();
        db::Query ins(conn, tr,
                      QStringLiteral(
                          "insert into PERSONNEL (USER_ID, INDICATION, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, "
                          "PROFESSION_ID, TABN, CLI_KIND, W_PHONE, DATE_BRS, H_ADDR, H_PHONE, M_PHONE, P_NUM, P_ISSUED, "
                          "P_ISSUEDAY, REGISTRATION, CARD_STS, LOST_KD, VIP)\n"
                          "values (:pUSER_ID, :pINDICATION, :pF_NAME, :pS_NAME, :pM_NAME, :pDEPARTMENT_ID, "
                          ":pPROFESSION_ID, :pTABN, :pCLI_KIND, :pW_PHONE, :pDATE_BRS, :pH_ADDR, :pH_PHONE, :pM_PHONE, "
                          ":pP_NUM, :pP_ISSUED, :pP_ISSUEDAY, :pREGISTRATION, :pCARD_STS, :pLOST_KD, :pVIP)"));
        bindPerson(ins, p, true);
        ins.setParam(QStringLiteral("pUSER_ID"), out.userId);
        ins.exec();
        openPeriod(conn, tr, out.userId, p, serviceDate, r.order);
        out.stored = readStored(conn, tr, out.userId, false).value_or(p);
    } else {
        // Kept from before the write so the move test below can tell whether this save changed the
        // row. If the window loaded department 5, another operator moved the man to 7 and this one
        // also picks 7, the row goes from 7 to 7 and no second period is opened.
        const Person before = lockedRow(conn, tr, r.userId);
        out.stored = writePerson(conn, tr, r.userId, r.person, r.base, before);
        // A move is the operator's own change of department or job; one made by another
        // operator meanwhile (the same one included) is already in the history.
        if ((r.person.dep != r.storedDep || r.person.job != r.storedJob)
            && (before.dep != out.stored.dep || before.job != out.stored.job)) {
            // The new period starts after the open one, or the closed one would end before it began.
            db::Query open(conn, tr,
                           QStringLiteral("select max(DATE_START) from PERS_HISTORY "
                                          "where USER_ID = :pID and DATE_END is null"));
            open.setParam(QStringLiteral("pID"), r.userId);
            // With no open period the maximum is NULL and the date invalid: the check is skipped,
            // the closing update matches no row, and a new period is still opened.
            const QDateTime openStart = open.scalar().toDateTime();
            // The old period is closed on the day before the move. If it began on 10.03, a move on
            // 10.03 would end it on 09.03, so that is refused; 11.03 is the earliest date accepted
            // and leaves a period of one day. The row update above is not yet committed, so the
            // refusal undoes it too.
            if (openStart.isValid() && serviceDate <= openStart.date())
                throw common::Refused(QStringLiteral("Дата перемещения должна быть позже начала текущего периода (")
                                      + openStart.date().toString(QStringLiteral("dd.MM.yyyy"))
                                      + QStringLiteral(")! Запись не возможна."));
            db::Query end(conn, tr,
                          QStringLiteral("update PERS_HISTORY set DATE_END = :pD, REASON = :pRes\n"
                                         "where USER_ID = :pCli and DATE_END is null"));
            end.setParam(QStringLiteral("pCli"), r.userId);
            end.setParam(QStringLiteral("pD"), QDateTime(serviceDate.addDays(-1), QTime(0, 0)));
            end.setParam(QStringLiteral("pRes"), 2);
            end.exec();
            // Uses the stored row, not the typed one: if the operator changed only the department,
            // the period gets the job as it stands in the row now, including one set by someone
            // else meanwhile.
            openPeriod(conn, tr, r.userId, out.stored, serviceDate, r.order);
        }
    }
    // The card part, in the same transaction (the holder's copy followed the row above).
    const int cliN = r.person.cliN;
    if (!r.photoJpeg.isEmpty())
        savePhoto(conn, tr, out.userId, r.photoJpeg);
    // Expiry and level belong to a card, so without one they are passed over even when the request
    // carries them.
    if (cliN > 0 && r.expiry)
        passes::datExpireCard(conn, tr, cliN, *r.expiry);
    if (cliN > 0 && r.level)
        passes::updateLevel(conn, tr, cliN, *r.level);
    // The one commit for the row, the history, the photo and the card; an exception thrown
    // anywhere above skips it.
    guard.commit();
    return out;
}

// Takes the lock and goes through the same merge and refusals as save(), but neither commits nor
// touches PERS_HISTORY: a changed department or job is written to the row without starting a
// service period.
Person updatePerson(db::Connection &conn, db::Transaction &tr, int userId, const Person &p,
                    const std::optional<Baseline> &base)
{
    return writePerson(conn, tr, userId, p, base, lockedRow(conn, tr, userId));
}

} // namespace personnel::employee
