#pragma once

// A fresh database with the office data module, and small helpers to fill it.
#include "common/widgets/Messages.h"
#include "core/tests/OfficeFixture.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace personneltest {

struct Db : core::tests::Office
{
    int count(const QString &sql, const QVariantMap &params = {}) { return scalar(sql, params).toInt(); }
    void addJob(int code, const QString &name)
    {
        exec(u"insert into PROFESSION (PROFESSION_ID, NAME) values (:pC, :pN)"_qs, {{u"pC"_qs, code}, {u"pN"_qs, name}});
    }
    void place(int child, QVariant parent, int pos)
    {
        exec(u"insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:pC, :pP, :pPos)"_qs,
             {{u"pC"_qs, child}, {u"pP"_qs, parent}, {u"pPos"_qs, pos}});
    }
    // An employee with the given department and job (and optionally a card number N).
    void addEmployee(int uid, const QString &surname, int dep, int job, QVariant cliN = {}, const QString &tabn = {})
    {
        exec(u"insert into PERSONNEL (USER_ID, INDICATION, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, PROFESSION_ID, "
             "TABN, CLI_KIND, CLI_N, CARD_STS, VIP) values (:pU, '1', :pF, 'Иван', 'Петрович', :pD, :pJ, :pT, 1, :pN, "
             ":pS, '0')"_qs,
             {{u"pU"_qs, uid}, {u"pF"_qs, surname}, {u"pD"_qs, dep}, {u"pJ"_qs, job}, {u"pT"_qs, tabn},
              {u"pN"_qs, cliN}, {u"pS"_qs, cliN.isNull() ? 0 : 1}});
    }
    // A card row with the given number and code, its holder data empty.
    void addCard(int n, int code, int level = 5)
    {
        exec(u"insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, F_NAME, CLI_KIND) values (:pN, :pC, :pH, :pL, "
             "'Свободная карта', 1)"_qs,
             {{u"pN"_qs, n}, {u"pC"_qs, code}, {u"pH"_qs, QString::number(code, 16).toUpper()}, {u"pL"_qs, level}});
    }
    void addPeriod(int uid, const QDate &from, QVariant to, int dep, int job, QVariant reason = {})
    {
        exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DATE_END, DEPARTMENT_ID, PROFESSION_ID, REASON) "
             "values (gen_id(GEN_HISTORY, 1), :pU, :pS, :pE, :pD, :pJ, :pR)"_qs,
             {{u"pU"_qs, uid}, {u"pS"_qs, QDateTime(from, QTime(0, 0))}, {u"pE"_qs, to}, {u"pD"_qs, dep},
              {u"pJ"_qs, job}, {u"pR"_qs, reason}});
    }
    // The read-write transactions active now on the data module's connection, as the
    // monitoring tables show them to the fixture's own connection.
    int writeTransactionsOfDataModule()
    {
        QVariant attachment;
        {
            db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
            db::Query q(MainDM->pFIBdbUrv, tr, u"select current_connection from RDB$DATABASE"_qs);
            attachment = q.scalar();
        }
        return count(u"select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID = :pA and MON$READ_ONLY = 0"_qs,
                     {{u"pA"_qs, attachment}});
    }
    // A trigger that makes every statement of the given kind on the table fail.
    void failOn(const QString &table, const QString &event)
    {
        exec(u"create exception KORV_TEST_FAIL 'forced failure'"_qs);
        exec(u"create trigger KORV_TEST_FAIL_T for "_qs + table + u" active before "_qs + event
             + u" position 0 as begin exception KORV_TEST_FAIL; end"_qs);
    }
};

// Answers the next modal dialog of the given class as soon as it shows: `answer` fills it and
// accepts or rejects it.
template<typename Dialog>
void answerNext(std::function<void(Dialog *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(d);
        }
    });
    timer->start();
}

} // namespace personneltest
