#include "personnel/EmployeeSave.h"

#include "db/Connection.h"
#include "db/FullName.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "personnel/PassOps.h"

namespace personnel::employee {

namespace {

// The zero date stands for an empty date of a new employee.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

QVariant dateOrNull(const QDate &d)
{
    return d.isValid() && d > kZeroDate.date() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

void bindPerson(db::Query &q, const Person &p, bool inserting)
{
    // On insert an empty date is the zero date, on update NULL.
    auto date = [inserting](const QDate &d) {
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
    q.setParam(QStringLiteral("pLOST_KD"), QString::number(p.lost));
    q.setParam(QStringLiteral("pVIP"), p.vip ? QStringLiteral("1") : QStringLiteral("0"));
}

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


} // namespace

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

bool needsServiceDate(const SaveRequest &r)
{
    return r.isNew || r.person.dep != r.storedDep || r.person.job != r.storedJob;
}

QString storedRefusal(db::Connection &conn, const SaveRequest &r)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    // The personnel number belongs to one employee.
    db::Query chk(conn, tr,
                  QStringLiteral("select ") + db::fullNameSql()
                      + QStringLiteral(" as FIO from PERSONNEL where TABN = :pTabn and USER_ID <> :pID"));
    chk.setParam(QStringLiteral("pTabn"), r.person.tabn);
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
    if (r.person.job > 0) {
        db::Query job(conn, tr, QStringLiteral("select PROFESSION_ID from PROFESSION where PROFESSION_ID = :pID"));
        job.setParam(QStringLiteral("pID"), r.person.job);
        if (!job.scalar().isValid())
            return QStringLiteral("Должность удалена другим пользователем! Выберите другую. Запись не возможна.");
    }
    return {};
}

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
    return same.isNull(2) ? QStringLiteral("штате") : QStringLiteral("отделе ") + same.value(2).toString();
}

int save(db::Connection &conn, const SaveRequest &r, const QDate &today)
{
    const Person &p = r.person;
    const QDate serviceDate = r.serviceDate.isValid() ? r.serviceDate : today;
    db::Transaction tr(conn, db::TransactionParams::update());
    db::TransactionGuard guard(tr);
    int userId = r.userId;
    if (r.isNew) {
        db::Query seq(conn, tr, QStringLiteral("select gen_id(GEN_PERSONNEL, 1) as NV from RDB$DATABASE"));
        userId = seq.scalar().toInt();
        db::Query ins(conn, tr,
                      QStringLiteral(
                          "insert into PERSONNEL (USER_ID, INDICATION, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, "
                          "PROFESSION_ID, TABN, CLI_KIND, W_PHONE, DATE_BRS, H_ADDR, H_PHONE, M_PHONE, P_NUM, P_ISSUED, "
                          "P_ISSUEDAY, REGISTRATION, CARD_STS, LOST_KD, VIP)\n"
                          "values (:pUSER_ID, :pINDICATION, :pF_NAME, :pS_NAME, :pM_NAME, :pDEPARTMENT_ID, "
                          ":pPROFESSION_ID, :pTABN, :pCLI_KIND, :pW_PHONE, :pDATE_BRS, :pH_ADDR, :pH_PHONE, :pM_PHONE, "
                          ":pP_NUM, :pP_ISSUED, :pP_ISSUEDAY, :pREGISTRATION, :pCARD_STS, :pLOST_KD, :pVIP)"));
        bindPerson(ins, p, true);
        ins.setParam(QStringLiteral("pUSER_ID"), userId);
        ins.exec();
        openPeriod(conn, tr, userId, p, serviceDate, r.order);
    } else {
        // The pass columns go back as the window shows them: when another operator changed the
        // pass meanwhile, writing them would undo his change (and could leave one card with two
        // holders). The lock holds the person's row only until this transaction ends.
        db::Query held(conn, tr,
                       QStringLiteral("select coalesce(CLI_N, 0), coalesce(CARD_STS, 0) from PERSONNEL "
                                      "where USER_ID = :pID with lock"));
        held.setParam(QStringLiteral("pID"), userId);
        held.exec();
        if (held.next() && (held.value(0).toInt() != p.cliN || held.value(1).toInt() != p.cardSts))
            throw Refusal{passes::ChangedMeanwhile + QStringLiteral(" Запись не возможна."), true};
        held.close();
        updatePerson(conn, tr, userId, p);
        if (p.dep != r.storedDep || p.job != r.storedJob) {
            // The new period starts after the open one, or the closed one would end before it began.
            db::Query open(conn, tr,
                           QStringLiteral("select max(DATE_START) from PERS_HISTORY "
                                          "where USER_ID = :pID and DATE_END is null"));
            open.setParam(QStringLiteral("pID"), userId);
            const QDateTime openStart = open.scalar().toDateTime();
            if (openStart.isValid() && serviceDate <= openStart.date())
                throw Refusal{QStringLiteral("Дата перемещения должна быть позже начала текущего периода (")
                              + openStart.date().toString(QStringLiteral("dd.MM.yyyy"))
                              + QStringLiteral(")! Запись не возможна.")};
            db::Query end(conn, tr,
                          QStringLiteral("update PERS_HISTORY set DATE_END = :pD, REASON = :pRes\n"
                                         "where USER_ID = :pCli and DATE_END is null"));
            end.setParam(QStringLiteral("pCli"), userId);
            end.setParam(QStringLiteral("pD"), QDateTime(serviceDate.addDays(-1), QTime(0, 0)));
            end.setParam(QStringLiteral("pRes"), 2);
            end.exec();
            openPeriod(conn, tr, userId, p, serviceDate, r.order);
        }
    }
    // The card part, in the same transaction.
    if (p.cliN > 0 && r.holder)
        passes::updateCard(conn, tr, p.cliN, *r.holder, std::nullopt);
    if (!r.photoJpeg.isEmpty())
        savePhoto(conn, tr, userId, r.photoJpeg);
    if (p.cliN > 0 && r.expiry)
        passes::datExpireCard(conn, tr, p.cliN, *r.expiry);
    if (p.cliN > 0 && r.level)
        passes::updateLevel(conn, tr, p.cliN, *r.level);
    guard.commit();
    return userId;
}

void updatePerson(db::Connection &conn, db::Transaction &tr, int userId, const Person &p)
{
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
    bindPerson(q, p, false);
    q.setParam(QStringLiteral("pUSER_ID"), userId);
    q.setParam(QStringLiteral("pCLI_N"), p.cliN < 1 ? QVariant() : QVariant(p.cliN));
    q.setParam(QStringLiteral("pgetDat"), dateOrNull(p.gettingDate));
    q.exec();
    if (q.rowsAffected() == 0)
        throw Refusal{QStringLiteral("Сотрудник удален другим пользователем! Запись не возможна.")};
}

} // namespace personnel::employee
