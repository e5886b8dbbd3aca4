// The employee card: hire, edit, transfer, the checks of "Записать" and the card row it writes.
#include "common/Clock.h"
#include "core/Globals.h"
#include "core/TMainDM.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "core/DateEdit.h"
#include "personnel/ServiceHistory.h"
#include "personnel/TFFireDT.h"
#include "personnel/TFGetCard.h"
#include "personnel/TFNewHist.h"
#include "personnel/TFUserCard.h"
#include "PersonnelFixture.h"
#include "core/tests/GlobalsGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolTip>
#include <QtTest>
#include <optional>

using personneltest::answerNext;
using personneltest::Db;

namespace {

// Two departments and two jobs that the tests name by code, and a fixed today of 20 March 2024
// from which the date checks count. It has to run before the card is built, because fillNew()
// looks the codes up in lists that the card already holds.
void base(Db &o)
{
    o.addDepartment(10, u"Цех"_qs);
    o.addDepartment(11, u"Склад"_qs);
    o.addJob(20, u"Токарь"_qs);
    o.addJob(21, u"Кладовщик"_qs);
    common::setFixedNow(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
}

// Fills a card that can be saved as it stands. The surname has spaces around it and both first
// names differ in case on purpose: they must be stored as Иванов and Пётр. Tests of bad input
// spoil one thing afterwards.
void fillNew(TFUserCard &c)
{
    c.EF_Name->setText(u"  иванов "_qs);
    c.ES_Name->setText(u"пётр"_qs);
    c.EM_Name->setText(u"Ильич"_qs);
    c.ETabN->setText(u"0042"_qs);
    c.DEBrs->setDate(QDate(1980, 5, 1));
    c.DEIsDat->setDate(QDate(2000, 6, 1));
    c.ComboDep->setCurrentIndex(c.ComboDep->findData(10));
    c.ComboJob->setCurrentIndex(c.ComboJob->findData(20));
}

// Arms the answer to the date dialog and returns at once. Call it before the BBSaveClick() that
// opens the dialog, since that call does not return until the dialog is closed. Each call answers
// one dialog, and an answer not used stays armed for the next one. The values are captured by copy
// because the function has ended by the time they are needed.
void answerDate(const QDate &d, const QString &order, bool ok = true)
{
    answerNext<TFFireDT>([d, order, ok](TFFireDT *dlg) {
        dlg->DE1->setDate(d);
        dlg->Edit1->setText(order);
        if (ok)
            dlg->bbDoItClick();
        else
            dlg->reject();
    });
}

} // namespace

class TstCard : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    // Runs also after a failed check, which leaves the test early, so the globals and the fixed
    // clock do not reach the next test even when the resetting lines at the end of a test were
    // skipped.
    void cleanup() { m_globals.reset(); common::setFixedNow(QDateTime()); }
    void hireEditTransfer();
    void serviceDialogCancelledSavesNothing_data();
    void serviceDialogCancelledSavesNothing();
    void untypedDatesStayEmpty();
    void birthDateKeptAndReadIntoThePast();
    void exitAsksAboutUnsavedEdits_data();
    void exitAsksAboutUnsavedEdits();
    void badInputStoresNothing_data();
    void badInputStoresNothing();
    void transferBeforeOpenPeriodRefused();
    void sameNameAnsweredNo();
    void holderDataCopiedToCardRow();
    void staleLevelDoesNotUndoBlock();
    void moveDateAskedBeforeAnythingIsLocked();
    void failedCardPartStoresNothing();
    void dismissalInHistoryShownOnCard();
    void otherOperatorsChangeKept_data();
    void otherOperatorsChangeKept();
    void sameFieldChangedMeanwhileRefused();
    void issueRefusedWithItsOwnText();
    void dismissalDateTypedByParts_data();
    void dismissalDateTypedByParts();
    void fieldLimitIsSaid();
};

// Takes one card through its life: a hire with an open period from the typed date, a save without
// changes, a transfer, and a second window that reads the result.
void TstCard::hireEditTransfer()
{
    Db o;
    base(o);
    core::MessageScript script;
    TFUserCard c;
    c.NewCard = true;
    fillNew(c);
    answerDate(QDate(2024, 3, 1), u"Приказ 5"_qs);
    QVERIFY(c.BBSaveClick());
    QCOMPARE(script.texts(), QStringList{u"Запись выполнена."_qs});
    QVERIFY(c.UID > 0);
    // The first save turns the window from a new card into the card of a stored employee, so the
    // saves below update this person instead of adding another.
    QVERIFY(!c.NewCard);
    QCOMPARE(c.EF_Name->text(), u"Иванов"_qs);
    const QVariantMap id{{u"pU"_qs, c.UID}};
    // In SQL a null joined with || makes the whole string null, so this one comparison also proves
    // that none of the nine columns is null.
    QCOMPARE(o.scalar(u"select F_NAME||'/'||S_NAME||'/'||TABN||'/'||DEPARTMENT_ID||'/'||PROFESSION_ID||'/'||CLI_KIND||"
                      "'/'||CARD_STS||'/'||VIP||'/'||INDICATION from PERSONNEL where USER_ID = :pU"_qs, id)
                 .toString(),
             u"Иванов/Пётр/0042/10/20/1/0/0/1"_qs);
    // Without a pass the column is null and not 0.
    QVERIFY(o.scalar(u"select CLI_N from PERSONNEL where USER_ID = :pU"_qs, id).isNull());
    // The period starts on the day typed in the dialog, not on the fixed today of 20 March.
    QCOMPARE(o.scalar(u"select DATE_START from PERS_HISTORY where USER_ID = :pU and DATE_END is null"_qs, id)
                 .toDateTime().date(),
             QDate(2024, 3, 1));
    QCOMPARE(o.scalar(u"select NAKAZ from PERS_HISTORY where USER_ID = :pU"_qs, id).toString(), u"Приказ 5"_qs);

    // Saving again without a change writes no history.
    script.clear();
    // No date answer is armed here: a save without a change of department or job must not open the
    // date dialog.
    QVERIFY(c.BBSaveClick());
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), 1);

    // A transfer on 10 March closes the period on the 9th with reason 2.
    c.ComboDep->setCurrentIndex(c.ComboDep->findData(11));
    answerDate(QDate(2024, 3, 10), u"Приказ 7"_qs);
    QVERIFY(c.BBSaveClick());
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), 2);
    QCOMPARE(o.scalar(u"select DATE_END from PERS_HISTORY where DEPARTMENT_ID = 10"_qs).toDateTime().date(),
             QDate(2024, 3, 9));
    // count() returns the single value of a query as a number, so here it reads the reason code
    // itself and not a number of rows. Other checks below use it the same way.
    QCOMPARE(o.count(u"select REASON from PERS_HISTORY where DEPARTMENT_ID = 10"_qs), 2);
    QVERIFY(o.scalar(u"select REASON from PERS_HISTORY where DEPARTMENT_ID = 11"_qs).isNull());
    QCOMPARE(o.count(u"select DEPARTMENT_ID from PERSONNEL"_qs), 11);
    // CDep holds the department as stored, so it follows only once the transfer has been saved.
    QCOMPARE(c.CDep, 11);

    // The card of the stored employee shows what was saved.
    TFUserCard again;
    QVERIFY(again.loadEmployee(c.UID));
    QCOMPARE(again.ETabN->text(), u"0042"_qs);
    QCOMPARE(again.DEBrs->date(), QDate(1980, 5, 1));
    QCOMPARE(again.chosenDep(), 11);
    QCOMPARE(again.chosenJob(), 20);
}

void TstCard::serviceDialogCancelledSavesNothing_data()
{
    QTest::addColumn<bool>("transfer");
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("hire, Отмена") << false << false;
    QTest::newRow("hire, Esc") << false << true;
    QTest::newRow("transfer, Отмена") << true << false;
    QTest::newRow("transfer, Esc") << true << true;
}

// Cancelling the date dialog cancels the whole save, without a message, for a hire and for a
// transfer, by the button and by Esc alike.
void TstCard::serviceDialogCancelledSavesNothing()
{
    QFETCH(bool, transfer);
    QFETCH(bool, byEsc);
    Db o;
    base(o);
    core::MessageScript script;
    TFUserCard c;
    c.NewCard = true;
    fillNew(c);
    // The first entry of the list means no job, stored in PERSONNEL as 0.
    c.ComboJob->setCurrentIndex(0);   // no job
    // A transfer needs a stored person, so the hire is saved first. Its message is cleared, to
    // leave only what the cancelled save says.
    if (transfer) {
        answerDate(QDate(2024, 3, 1), u"Приказ 5"_qs);
        QVERIFY(c.BBSaveClick());
        c.ComboDep->setCurrentIndex(c.ComboDep->findData(11));
        script.clear();
    }
    // Taken just before the cancelled save: nothing is stored yet for a hire, one person with one
    // period for a transfer. The same checks then serve both.
    const int people = o.count(u"select count(*) from PERSONNEL"_qs);
    const int periods = o.count(u"select count(*) from PERS_HISTORY"_qs);
    // An order number is typed before leaving, so that a period stored in spite of the cancel
    // could be found by it.
    answerNext<TFFireDT>([byEsc](TFFireDT *d) {
        d->Edit1->setText(u"Приказ 9"_qs);
        if (byEsc)
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->BBCancel->click();
    });
    QVERIFY(!c.BBSaveClick());
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(o.count(u"select count(*) from PERSONNEL"_qs), people);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), periods);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY where NAKAZ = 'Приказ 9'"_qs), 0);
    // The card stays as typed, and the next "Записать" with a date stores it.
    QCOMPARE(c.NewCard, !transfer);
    // Typed as "  иванов ", the surname was already put in order in the field, and cancelling does
    // not undo that.
    QCOMPARE(c.EF_Name->text(), u"Иванов"_qs);
    QCOMPARE(c.chosenDep(), transfer ? 11 : 10);
    // Later than the hire on 1 March, so the same date is valid for the transfer too.
    answerDate(QDate(2024, 3, 10), u"Приказ 7"_qs);
    QVERIFY(c.BBSaveClick());
    QCOMPARE(o.scalar(u"select DATE_START from PERS_HISTORY where DATE_END is null"_qs).toDateTime().date(),
             QDate(2024, 3, 10));
    QCOMPARE(o.scalar(u"select DEPARTMENT_ID from PERSONNEL"_qs).toInt(), transfer ? 11 : 10);
    QCOMPARE(o.count(u"select PROFESSION_ID from PERS_HISTORY"_qs), 0);
    // Compared in SQL, where a null does not pass for 0. The check above cannot tell them apart,
    // because toInt() gives 0 for both.
    QCOMPARE(o.count(u"select count(*) from PERSONNEL where PROFESSION_ID = 0"_qs), 1);
}

// A new card's birth date and passport date stay empty until typed, and are stored empty.
void TstCard::untypedDatesStayEmpty()
{
    Db o;
    base(o);
    core::MessageScript script;
    TFUserCard c;
    c.NewCard = true;
    QVERIFY(c.DEBrs->isBlank());
    QVERIFY(c.DEIsDat->isBlank());
    c.EF_Name->setText(u"Петров"_qs);
    c.ComboDep->setCurrentIndex(c.ComboDep->findData(10));
    // An empty order number does not stop the hire.
    answerDate(QDate(2024, 3, 1), u""_qs);
    QVERIFY(c.BBSaveClick());
    // Saving must not put some date into the field either.
    QVERIFY(c.DEBrs->isBlank());
    // Read back by a second window, because the first would show its own state whatever was
    // stored.
    TFUserCard again;
    QVERIFY(again.loadEmployee(c.UID));
    // A null in the database comes back as an invalid date.
    QVERIFY(!again.DEBrs->date().isValid());
    QVERIFY(!again.DEIsDat->date().isValid());
}

// A stored birth date typed into and every key taken back by Backspace is kept; deleted on
// purpose it is stored empty (a birth date not known); a birth date typed with a two-digit year
// is in the past ("230783" is 23.07.1983).
void TstCard::birthDateKeptAndReadIntoThePast()
{
    Db o;
    base(o);
    core::MessageScript script;
    TFUserCard c;
    c.NewCard = true;
    fillNew(c);
    c.DEBrs->setDate(QDate(1970, 11, 29));
    answerDate(QDate(2024, 3, 1), u"Приказ 5"_qs);
    QVERIFY(c.BBSaveClick());
    const QVariantMap id{{u"pU"_qs, c.UID}};
    const QString birth = u"select DATE_BRS from PERSONNEL where USER_ID = :pU"_qs;
    QCOMPARE(o.scalar(birth, id).toDate(), QDate(1970, 11, 29));
    TFUserCard again;
    QVERIFY(again.loadEmployee(c.UID));
    // The keys below are handled by the field itself, so the window must be on screen and the
    // field must have the focus.
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    again.DEBrs->setFocus(Qt::TabFocusReason);
    again.DEBrs->selectAll();
    // With all selected, the 1 takes the place of the whole date. The first Backspace removes it
    // and the second finds nothing typed, yet the stored date must be back in the end.
    QTest::keyClick(again.DEBrs, Qt::Key_1);
    QTest::keyClick(again.DEBrs, Qt::Key_Backspace);
    QTest::keyClick(again.DEBrs, Qt::Key_Backspace);
    QCOMPARE(again.DEBrs->displayText(), u"29.11.1970"_qs);
    again.DEBrs->selectAll();
    // Deleting the selected date with nothing typed is a deliberate act, so here the stored date
    // does not come back.
    QTest::keyClick(again.DEBrs, Qt::Key_Delete);
    QCOMPARE(again.DEBrs->displayText(), u"__.__.____"_qs);
    script.clear();
    QVERIFY(again.BBSaveClick());
    QCOMPARE(script.texts(), QStringList{u"Запись выполнена."_qs});
    // Erased on purpose, the date goes in as null and does not stop the save.
    QVERIFY(o.scalar(birth, id).isNull());
    again.DEBrs->setFocus(Qt::TabFocusReason);
    again.DEBrs->selectAll();
    QTest::keyClicks(again.DEBrs, u"230783"_qs);
    // 83 is read as 1983, since 23.07.2083 would lie after the fixed today.
    QCOMPARE(again.DEBrs->date(), QDate(1983, 7, 23));
    script.clear();
    QVERIFY(again.BBSaveClick());
    QCOMPARE(o.scalar(birth, id).toDate(), QDate(1983, 7, 23));
}

// "Выход" (Esc, the close box alike) with unsaved edits asks first: "Да" stores and closes,
// or stays open when the save is refused; "Нет" closes and stores nothing; "Отмена" goes back to
// the card as typed. Nothing edited closes without a question.
void TstCard::exitAsksAboutUnsavedEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("answer");   // -1: no question expected, 0: Нет, 1: Да, 2: Отмена
    QTest::addColumn<bool>("closes");
    // The telephone is 111 before the exit, so 222 means that the edit was stored and 111 that it
    // was not.
    QTest::addColumn<QString>("storedPhone");
    QTest::newRow("nothing edited") << u""_qs << -1 << true << u"111"_qs;
    QTest::newRow("phone edited, Нет") << u"phone"_qs << 0 << true << u"111"_qs;
    QTest::newRow("phone edited, Да") << u"phone"_qs << 1 << true << u"222"_qs;
    QTest::newRow("phone edited by Esc, Да") << u"phone esc"_qs << 1 << true << u"222"_qs;
    QTest::newRow("phone edited, Отмена: stays as typed") << u"phone"_qs << 2 << false << u"111"_qs;
    QTest::newRow("phone edited by Esc, Отмена: stays as typed") << u"phone esc"_qs << 2 << false << u"111"_qs;
    QTest::newRow("surname emptied, Да: refused, stays") << u"surname"_qs << 1 << false << u"111"_qs;
    QTest::newRow("half-typed birth date, Да: refused, stays") << u"birth"_qs << 1 << false << u"111"_qs;
}

// Leaves the window in the way each row asks for, then checks the question, whether the window
// closed and what was stored.
void TstCard::exitAsksAboutUnsavedEdits()
{
    QFETCH(QString, edit);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QString, storedPhone);
    Db o;
    base(o);
    o.addEmployee(1, u"Сидоров"_qs, 10, 20);
    o.exec(u"update PERSONNEL set W_PHONE = '111' where USER_ID = 1"_qs);
    core::MessageScript script;
    // An answer is prepared only for rows that expect the question; in the row without edits no
    // message may appear at all.
    if (answer >= 0)
        script.answer(answer == 2 ? core::Answer::Cancel : answer == 1 ? core::Answer::Yes : core::Answer::No);
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ManualCreate();
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    // The text names both the edit and the way out: "phone esc" changes the telephone and leaves
    // by Esc, plain "phone" by the button.
    if (edit.startsWith(u"phone"_qs))
        c.ERt->setText(u"222"_qs);
    else if (edit == u"surname"_qs)
        c.EF_Name->clear();
    else if (edit == u"birth"_qs)
        c.DEBrs->setText(u"12.05"_qs);
    if (edit.endsWith(u"esc"_qs))
        QTest::keyClick(&c, Qt::Key_Escape);
    else
        c.BBExit->click();
    // Only the first message is compared, because a refused save adds its own after the question.
    // value(0) gives an empty string when there was no message, so the check fails instead of
    // reading past the end.
    if (answer < 0)
        QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
    else
        QCOMPARE(script.texts().value(0), u"Сохранить изменения?"_qs);
    QCOMPARE(!c.isVisible(), closes);
    QCOMPARE(o.scalar(u"select W_PHONE from PERSONNEL where USER_ID = 1"_qs).toString(), storedPhone);
    if (answer == 2)
        QCOMPARE(c.ERt->text(), u"222"_qs);
}

void TstCard::badInputStoresNothing_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty surname") << u"surname"_qs << u"Фамилия пользователя не указана! Запись не возможна."_qs;
    QTest::newRow("no department") << u"department"_qs << u"Подразделение не указано! Запись не возможна."_qs;
    QTest::newRow("dismissed kind chosen") << u"fired"_qs
                                           << u"Уволить сотрудника можно только в режиме \"Перемещения по службе\"! "
                                              "Запись не возможна."_qs;
    QTest::newRow("duplicate personnel number")
        << u"tabn"_qs << u"Сотрудник с табельным номером 0042 уже существует! ФИО сотрудника - Петров Иван Петрович. "
                         "Запись не возможна."_qs;
    QTest::newRow("birth date in the future")
        << u"birth"_qs << u"Дата рождения не может быть позже сегодняшней! Запись не возможна."_qs;
    QTest::newRow("passport issued before birth")
        << u"passport"_qs << u"Дата выдачи паспорта не может быть раньше даты рождения! Запись не возможна."_qs;
    QTest::newRow("typed date that is no date") << u"baddate"_qs << u"Некорректная дата \"31.02.2001\""_qs;
    QTest::newRow("over-long issuer") << u"issuer"_qs
                                      << u"Поле \"Кем выдан\" не может быть длиннее 200 символов! Запись не возможна."_qs;
    QTest::newRow("over-long address")
        << u"address"_qs << u"Поле \"Домашний адрес\" не может быть длиннее 64 символов! Запись не возможна."_qs;
    QTest::newRow("department deleted meanwhile")
        << u"depgone"_qs << u"Подразделение удалено другим пользователем! Выберите другое. Запись не возможна."_qs;
    QTest::newRow("job deleted meanwhile")
        << u"jobgone"_qs << u"Должность удалена другим пользователем! Выберите другую. Запись не возможна."_qs;
}

// Starts from a card that could be saved, spoils one thing for each row and expects exactly one
// message. The one person left in the table is Петров, added here, and the card must still count
// as new, with no UID.
void TstCard::badInputStoresNothing()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    Db o;
    base(o);
    // Has the personnel number 0042 that fillNew() types, which is the whole fault in the row
    // "tabn".
    o.addEmployee(1, u"Петров"_qs, 11, 21, QVariant(), u"0042"_qs);
    // Makes kind 4 the dismissed one, which the row "fired" then chooses.
    GFireKind = 4;
    core::MessageScript script;
    TFUserCard c;
    c.NewCard = true;
    fillNew(c);
    // The rows "surname", "department" and "fired" keep the duplicate number 0042, so their checks
    // must come before the one for the number. All later rows take 0043, so that the duplicate
    // does not hide their own fault.
    if (what == u"surname")
        c.EF_Name->setText(u"   "_qs);
    else if (what == u"department")
        c.ComboDep->setCurrentIndex(-1);
    else if (what == u"fired")
        c.ComboTip->setCurrentIndex(c.ComboTip->findData(4));
    else if (what != u"tabn")
        c.ETabN->setText(u"0043"_qs);
    // The values lie just past the limits: 21 March is one day after today, 201 and 65 characters
    // are one over 200 and 64, and the passport date is before the birth on 1 May 1980. The two
    // deletions come after the card has filled its lists, so it still offers the deleted code and
    // the save itself has to notice.
    if (what == u"birth")
        c.DEBrs->setDate(QDate(2024, 3, 21));
    else if (what == u"passport")
        c.DEIsDat->setDate(QDate(1979, 1, 1));
    else if (what == u"baddate")
        c.DEIsDat->setText(u"31.02.2001"_qs);
    else if (what == u"issuer")
        c.REIssued->setPlainText(QString(201, u'я'));
    else if (what == u"address")
        c.REAddr->setPlainText(QString(65, u'я'));
    else if (what == u"depgone")
        o.exec(u"delete from DEPARTMENT where CODE = 10"_qs);
    else if (what == u"jobgone")
        o.exec(u"delete from PROFESSION where PROFESSION_ID = 20"_qs);
    QVERIFY(!c.BBSaveClick());
    QCOMPARE(script.texts(), QStringList{message});
    QCOMPARE(o.count(u"select count(*) from PERSONNEL"_qs), 1);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), 0);
    QVERIFY(c.NewCard);
    QCOMPARE(c.UID, 0);
    GFireKind = 0;
}

// A move on the very day on which the open period began is refused: the old period would have to
// end the day before, 31 January, and so before its own start on 1 February.
void TstCard::transferBeforeOpenPeriodRefused()
{
    Db o;
    base(o);
    o.addEmployee(1, u"Петров"_qs, 10, 20, QVariant(), u"1"_qs);
    o.addPeriod(1, QDate(2024, 2, 1), QVariant(), 10, 20);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ComboDep->setCurrentIndex(c.ComboDep->findData(11));
    // Changed as well, to see that the refusal holds back ordinary edits along with the move.
    c.ES_Name->setText(u"Семён"_qs);
    answerDate(QDate(2024, 2, 1), {});
    QVERIFY(!c.BBSaveClick());
    QCOMPARE(script.texts(),
             QStringList{u"Дата перемещения должна быть позже начала текущего периода (01.02.2024)! Запись не возможна."_qs});
    QCOMPARE(o.count(u"select DEPARTMENT_ID from PERSONNEL"_qs), 10);
    QCOMPARE(o.scalar(u"select S_NAME from PERSONNEL"_qs).toString(), u"Иван"_qs);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY where DATE_END is null"_qs), 1);
    // The stored department, although the list in the window still shows 11.
    QCOMPARE(c.CDep, 10);
}

// Someone with the same full name is no error but a question, and answering No stops the save.
void TstCard::sameNameAnsweredNo()
{
    Db o;
    base(o);
    o.addEmployee(1, u"Иванов"_qs, 10, 20, QVariant(), u"1"_qs);
    // The stored namesake has another personnel number and no department, and the question comes
    // all the same.
    o.exec(u"update PERSONNEL set S_NAME = 'Пётр', M_NAME = 'Ильич', DEPARTMENT_ID = null"_qs);
    core::MessageScript script;
    script.answer(false);
    TFUserCard c;
    c.NewCard = true;
    fillNew(c);
    // No date answer is armed: the question about the name is asked, and answered No, before the
    // date dialog would open.
    QVERIFY(!c.BBSaveClick());
    QCOMPARE(script.texts(), QStringList{u"Сотрудник Иванов Пётр Ильич уже существует в штате. Продолжить сохранение?"_qs});
    QCOMPARE(o.count(u"select count(*) from PERSONNEL"_qs), 1);
}

// Saving a person who has a pass also copies his data to the card row in CLITAB, with department,
// job and kind as names instead of codes.
void TstCard::holderDataCopiedToCardRow()
{
    Db o;
    base(o);
    o.addCard(100, 0x1A2B, 5);
    o.addEmployee(1, u"Петров"_qs, 10, 20, 100, u"77"_qs);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ManualCreate();
    QCOMPARE(c.ECHex->text(), u"1A2B"_qs);
    QCOMPARE(c.SpinLevel->value(), 5);
    c.EF_Name->setText(u"сидоров"_qs);
    c.ESerNum->setText(u" АБ 123 "_qs);
    // 60 characters fit the limit of 200 in the window but not the 50 kept in the card row, so the
    // two tables must end up different.
    c.REIssued->setPlainText(QString(60, u'о'));
    QVERIFY(c.BBSaveClick());
    // The outer spaces of the serial number are gone and the surname has its capital letter in
    // this table too.
    QCOMPARE(o.scalar(u"select F_NAME||'/'||S_NAME||'/'||NUMBER_||'/'||DEPAR||'/'||JOB||'/'||OFF_KD||'/'||SERNO "
                      "from CLITAB where N = 100"_qs)
                 .toString(),
             u"Сидоров/Иван/77/Цех/Токарь/Сотрудник/АБ 123"_qs);
    // The card row gets the first 50 characters and the save is not refused; the full text stays
    // in PERSONNEL.
    QCOMPARE(o.scalar(u"select ISSUED from CLITAB where N = 100"_qs).toString(), QString(50, u'о'));
    QCOMPARE(o.scalar(u"select P_ISSUED from PERSONNEL"_qs).toString(), QString(60, u'о'));
}

// The level shown in the window dates from when the card was loaded, so it may be written only if
// it was changed here.
void TstCard::staleLevelDoesNotUndoBlock()
{
    Db o;
    base(o);
    o.addCard(100, 0x1A2B, 5);
    o.addEmployee(1, u"Петров"_qs, 10, 20, 100, u"77"_qs);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ManualCreate();
    // Another operator blocks the pass while this card is open.
    o.exec(u"update CLITAB set LEVEL_KD = 32 where N = 100"_qs);
    // Just the telephone is edited. The window still has level 5, and writing that back would lift
    // the block.
    c.ERt->setText(u"1234"_qs);
    QVERIFY(c.BBSaveClick());
    QCOMPARE(o.count(u"select LEVEL_KD from CLITAB where N = 100"_qs), 32);

    // A level typed by hand is written when the status allows it, refused when it would block.
    o.exec(u"update CLITAB set LEVEL_KD = 5 where N = 100"_qs);
    c.SpinLevel->setValue(7);
    QVERIFY(c.BBSaveClick());
    QCOMPARE(o.count(u"select LEVEL_KD from CLITAB where N = 100"_qs), 7);
    script.clear();
    // The level that blocks cannot be set by hand: the save succeeds, but the stored level stays 7
    // and the message points to the button.
    c.SpinLevel->setValue(32);
    QVERIFY(c.BBSaveClick());
    QCOMPARE(script.texts().first(), u"Для блокировки пропуска используйте кнопку \"Заблокировать\"!"_qs);
    QCOMPARE(o.count(u"select LEVEL_KD from CLITAB where N = 100"_qs), 7);
}

// While the move date is asked, another operator's pass operation on the employee goes through
// at once: nothing of his is locked until the date is known and the save runs.
void TstCard::moveDateAskedBeforeAnythingIsLocked()
{
    Db o;
    base(o);
    o.addEmployee(1, u"Петров"_qs, 10, 20, QVariant(), u"1"_qs);
    o.addPeriod(1, QDate(2024, 2, 1), QVariant(), 10, 20);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ComboDep->setCurrentIndex(c.ComboDep->findData(11));
    // Not empty at the start, so the check below also fails when the dialog never opened and the
    // update was never tried.
    QString other = u"not asked"_qs;
    // Capturing by reference is fine here, because the dialog opens and closes inside the
    // BBSaveClick() below, while both variables still exist.
    answerNext<TFFireDT>([&o, &other](TFFireDT *dlg) {
        db::Connection conn;
        conn.open(o.tdb.params());
        db::TransactionParams nowait = db::TransactionParams::update();
        // Without waiting, a locked row gives an error at once. With waiting the update would hang
        // for good: the save that held the lock would be in this same thread, waiting for this
        // dialog.
        nowait.wait = false;
        db::Transaction tr(conn, nowait);
        try {
            // Sets the column to its own value: the data stay as they are, but the row lock is
            // needed all the same.
            db::Query q(conn, tr, u"update PERSONNEL set CARD_STS = CARD_STS where USER_ID = 1"_qs);
            q.exec();
            tr.commit();
            other.clear();
        } catch (const db::Error &e) {
            // Kept as text and checked after the save, since an exception must not pass through
            // the Qt event loop and the dialog still has to be answered below.
            other = e.message();
        }
        dlg->DE1->setDate(QDate(2024, 3, 10));
        dlg->bbDoItClick();
    });
    QVERIFY(c.BBSaveClick());
    QVERIFY2(other.isEmpty(), qPrintable(other));
    QCOMPARE(o.count(u"select DEPARTMENT_ID from PERSONNEL"_qs), 11);
    // The transfer itself went through: the old period and the new one.
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), 2);
}

// "Записать" is one transaction: when the card part fails, the person, his move and the card
// stay as they were stored, and what was typed stays in the window.
void TstCard::failedCardPartStoresNothing()
{
    Db o;
    base(o);
    o.addCard(100, 0x1A2B, 5);
    o.addEmployee(1, u"Петров"_qs, 10, 20, 100, u"77"_qs);
    o.addPeriod(1, QDate(2024, 2, 1), QVariant(), 10, 20);
    o.failOn(u"CLI_EXPIRE"_qs, u"insert"_qs);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ManualCreate();
    c.ES_Name->setText(u"Семён"_qs);
    c.ComboDep->setCurrentIndex(c.ComboDep->findData(11));
    // The expiry date makes the save insert into CLI_EXPIRE and so run into the trigger. Without
    // it nothing would fail.
    c.DEExp->setDate(QDate(2024, 12, 31));
    answerDate(QDate(2024, 3, 10), {});
    QVERIFY(!c.BBSaveClick());
    // Searched for in the joined messages, because the database puts its own words around the text
    // of the exception.
    QVERIFY(script.texts().join(u'\n').contains(u"forced failure"_qs));
    QCOMPARE(o.scalar(u"select S_NAME from PERSONNEL"_qs).toString(), u"Иван"_qs);
    QCOMPARE(o.count(u"select DEPARTMENT_ID from PERSONNEL"_qs), 10);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY where DATE_END is null and DEPARTMENT_ID = 10"_qs), 1);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), 1);
    // The new department name was not copied to the card row either.
    QCOMPARE(o.scalar(u"select DEPAR from CLITAB where N = 100"_qs).toString(), QString());
    QCOMPARE(c.ES_Name->text(), u"Семён"_qs);
    // CDep stays at the stored department, while the window keeps the new choice.
    QCOMPARE(c.CDep, 10);
}


// A dismissal made from the card's service history limits the pass; the card shows it when the
// history closes, and "Записать" keeps it.
void TstCard::dismissalInHistoryShownOnCard()
{
    Db o;
    base(o);
    GFireKind = 4;
    GFireKindName = u"Уволенный"_qs;
    o.addCard(100, 0x1A2B, 5);
    o.addEmployee(1, u"Петров"_qs, 10, 20, 100, u"77"_qs);
    o.addPeriod(1, QDate(2024, 1, 1), QVariant(), 10, 20);
    // With the two inserts below this makes a pass in use: status 1, valid until 1 January 2025
    // and with an entry in the pass history, so the dismissal has something to limit.
    o.exec(u"update PERSONNEL set CARD_STS = 1 where USER_ID = 1"_qs);
    o.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (100, '2025-01-01 00:00')"_qs);
    o.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) values (1, 1, 100, '2024-01-01', 1)"_qs);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ManualCreate();
    QCOMPARE(c.ComboStatus->currentIndex(), 1);
    // Armed before BitBtn1Click(), which opens the history window: the dismissal is made there,
    // and accept() brings control back to the card.
    answerNext<TFNewHist>([](TFNewHist *h) {
        QVERIFY(h->fire(QDate(2024, 3, 15), u"Приказ 9"_qs));
        h->accept();
    });
    c.BitBtn1Click();
    // The card has taken over what the dismissal stored: status 3 instead of 1, the day of
    // dismissal instead of 1 January 2025, and the kind from GFireKind.
    QCOMPARE(c.ComboStatus->currentIndex(), 3);
    QCOMPARE(c.DEExp->date(), QDate(2024, 3, 15));
    QCOMPARE(c.chosenKind(), 4);
    script.clear();
    QVERIFY(c.BBSaveClick());
    QCOMPARE(script.texts(), QStringList{u"Запись выполнена."_qs});
    QCOMPARE(o.scalar(u"select CARD_STS||'/'||CLI_KIND from PERSONNEL where USER_ID = 1"_qs).toString(), u"3/4"_qs);
    // The window holds a day only. It is stored as the last second of that day, so the pass is
    // valid through the day of dismissal.
    QCOMPARE(o.scalar(u"select EXPDATETIME from CLI_EXPIRE where CLI_N = 100"_qs).toDateTime(),
             QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));
    GFireKind = 0;
    GFireKindName.clear();
}

namespace {

// What the other operator does while the card is open.
enum class Meanwhile { Dismissal, Move };

// Operator B, on a connection of his own, dismisses the employee 1 on 15 March or moves him to
// the department 11, job 21 from 10 March, as his service-history window does.
void otherOperator(Db &o, Meanwhile what)
{
    // Either way the period is changed by plain SQL, with reason 3 for a dismissal and 2 for a
    // move, and a function of personnel::history is called after it, on a connection other than
    // that of the card.
    if (what == Meanwhile::Dismissal) {
        o.exec(u"update PERS_HISTORY set DATE_END = '2024-03-15', REASON = 3 where USER_ID = 1"_qs);
        personnel::history::Dismissal d;
        d.userId = 1;
        d.day = QDate(2024, 3, 15);
        d.fireKind = 4;
        d.fireKindName = u"Уволенный"_qs;
        d.operNick = u"oper2"_qs;
        personnel::history::dismiss(o.tdb.connection(), d);
    } else {
        o.exec(u"update PERS_HISTORY set DATE_END = '2024-03-09', REASON = 2 where USER_ID = 1"_qs);
        // The old period ends on the 9th and this one starts on the 10th, so the history has no
        // gap.
        o.addPeriod(1, QDate(2024, 3, 10), QVariant(), 11, 21);
        personnel::history::followLastPeriod(o.tdb.connection(), 1, 0, 11, 21);
    }
}

} // namespace

// Another operator dismisses or moves the employee while this card is open: "Записать" stores
// the telephone typed here, keeps his kind, department and job as the other operator left them
// (so the person still agrees with his service history), and the card shows them. The pass
// buttons store the person the same way.
void TstCard::otherOperatorsChangeKept_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<bool>("byIssue");
    QTest::addColumn<QString>("stored");   // W_PHONE/DEPARTMENT_ID/PROFESSION_ID/CLI_KIND
    // A dismissal closes the one period there is; a move adds a second.
    QTest::addColumn<int>("periods");
    QTest::newRow("dismissal, then Записать") << Meanwhile::Dismissal << false << u"5555/10/20/4"_qs << 1;
    QTest::newRow("move, then Записать") << Meanwhile::Move << false << u"5555/11/21/1"_qs << 2;
    QTest::newRow("dismissal, then a pass issued") << Meanwhile::Dismissal << true << u"5555/10/20/4"_qs << 1;
    QTest::newRow("move, then a pass issued") << Meanwhile::Move << true << u"5555/11/21/1"_qs << 2;
}

void TstCard::otherOperatorsChangeKept()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(bool, byIssue);
    QFETCH(QString, stored);
    QFETCH(int, periods);
    Db o;
    base(o);
    GFireKind = 4;
    GFireKindName = u"Уволенный"_qs;
    // Needed by the rows that issue a pass, where the code is typed by hand.
    GManualEntry = true;
    o.addCard(100, 0x1000, 32);
    o.addEmployee(1, u"Петров"_qs, 10, 20, QVariant(), u"77"_qs);
    o.addPeriod(1, QDate(2024, 1, 1), QVariant(), 10, 20);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ManualCreate();
    // Comes after the loading and before the edit, so the card now holds a department, job or kind
    // that is out of date.
    otherOperator(o, meanwhile);
    c.ERt->setText(u"5555"_qs);
    if (byIssue) {
        c.ChManual->click();
        // The same code in both fields, 0x1000 being 4096, and the code of the card added above.
        c.EHex->setText(u"1000"_qs);
        c.EDec->setText(u"4096"_qs);
        answerNext<TFGetCard>([](TFGetCard *g) { g->BitBtn1Click(); });
        c.BBGetClick();
        QCOMPARE(script.texts(), QStringList{u"Карта выдана."_qs});
        // The card row, too, is filled from what the other operator stored and not from what the
        // window had loaded.
        QCOMPARE(o.scalar(u"select DEPAR||'/'||JOB||'/'||OFF_KD from CLITAB where N = 100"_qs).toString(),
                 meanwhile == Meanwhile::Move ? u"Склад/Кладовщик/Сотрудник"_qs : u"Цех/Токарь/Уволенный"_qs);
    } else {
        QVERIFY(c.BBSaveClick());
        QCOMPARE(script.texts(), QStringList{u"Запись выполнена."_qs});
    }
    const QString row = u"select W_PHONE||'/'||DEPARTMENT_ID||'/'||PROFESSION_ID||'/'||CLI_KIND from PERSONNEL"_qs;
    QCOMPARE(o.scalar(row).toString(), stored);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), periods);
    // section() from 1 drops the telephone, which leaves department, job and kind to compare with
    // the choices shown in the window.
    QCOMPARE(QString::number(c.chosenDep()) + u'/' + QString::number(c.chosenJob()) + u'/'
                 + QString::number(c.chosenKind()),
             stored.section(u'/', 1));

    // Saving again without a change keeps it all.
    script.clear();
    // A window left at the old department would now look like a move back. No date answer is
    // armed, and the number of periods must not grow.
    QVERIFY(c.BBSaveClick());
    QCOMPARE(script.texts(), QStringList{u"Запись выполнена."_qs});
    QCOMPARE(o.scalar(row).toString(), stored);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), periods);
    GManualEntry = false;
}

// Both operators move the employee: the later "Записать" is refused and names the department
// stored now, the department typed stays in the card, and saving again stores it as a move
// from the other operator's department.
void TstCard::sameFieldChangedMeanwhileRefused()
{
    Db o;
    base(o);
    o.addDepartment(12, u"Гараж"_qs);
    o.addEmployee(1, u"Петров"_qs, 10, 20, QVariant(), u"77"_qs);
    o.addPeriod(1, QDate(2024, 1, 1), QVariant(), 10, 20);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    // Moves him from 10/20 to 11/21 after the card was loaded, so the department chosen below is
    // the second change of the same field.
    otherOperator(o, Meanwhile::Move);
    c.ComboDep->setCurrentIndex(c.ComboDep->findData(12));
    c.EMt->setText(u"+380501112233"_qs);
    answerDate(QDate(2024, 3, 15), u"Приказ 8"_qs);
    QVERIFY(!c.BBSaveClick());
    QCOMPARE(script.texts().size(), 1);
    QVERIFY2(script.texts().first().contains(u"Подразделение - \"Склад\""_qs), qPrintable(script.texts().first()));
    // The job was changed by the other operator only, so it is no conflict and is not named.
    QVERIFY(!script.texts().first().contains(u"Должность"_qs));
    // M_PHONE is still null, because the refusal held back the mobile number as well. coalesce()
    // keeps that null from emptying the whole joined string.
    QCOMPARE(o.scalar(u"select DEPARTMENT_ID||'/'||PROFESSION_ID||'/'||coalesce(M_PHONE, '') from PERSONNEL"_qs)
                 .toString(),
             u"11/21/"_qs);
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY"_qs), 2);
    QCOMPARE(c.chosenDep(), 12);
    QCOMPARE(c.chosenJob(), 21);   // the other operator's job shows: it was not changed here
    QCOMPARE(c.EMt->text(), u"+380501112233"_qs);

    script.clear();
    // The card now knows about 11/21, so this save is an ordinary move from there.
    answerDate(QDate(2024, 3, 15), u"Приказ 8"_qs);
    QVERIFY(c.BBSaveClick());
    QCOMPARE(o.scalar(u"select DEPARTMENT_ID||'/'||PROFESSION_ID||'/'||M_PHONE from PERSONNEL"_qs).toString(),
             u"12/21/+380501112233"_qs);
    // The move on 15 March closes the other operator's period on the 14th, so the history runs
    // through departments 10, 11 and 12 without a gap.
    QCOMPARE(o.scalar(u"select DATE_END from PERS_HISTORY where DEPARTMENT_ID = 11"_qs).toDateTime().date(),
             QDate(2024, 3, 14));
    QCOMPARE(o.count(u"select count(*) from PERS_HISTORY where DEPARTMENT_ID = 12 and DATE_END is null and "
                     "PROFESSION_ID = 21"_qs),
             1);
}

// A pass issue whose person part is refused (the telephone typed here was changed by another
// operator too) shows that refusal's own text, stores nothing of the issue, keeps what was
// typed, and goes through when issued again.
void TstCard::issueRefusedWithItsOwnText()
{
    Db o;
    base(o);
    GManualEntry = true;
    o.addCard(100, 0x1000, 32);
    o.addEmployee(1, u"Петров"_qs, 10, 20, QVariant(), u"77"_qs);
    core::MessageScript script;
    TFUserCard c;
    QVERIFY(c.loadEmployee(1));
    c.ManualCreate();
    // Changed after the card was loaded and, on the next line, changed here to another value: both
    // sides have edited the same field, and that is what gets refused.
    o.exec(u"update PERSONNEL set W_PHONE = '1111' where USER_ID = 1"_qs);
    c.ERt->setText(u"5555"_qs);
    c.ChManual->click();
    // Used for the refused issue and again for the repeated one. The answer is armed before
    // BBGetClick(), which opens TFGetCard and waits for it.
    auto issue = [&c] {
        c.EHex->setText(u"1000"_qs);
        c.EDec->setText(u"4096"_qs);
        answerNext<TFGetCard>([](TFGetCard *g) { g->BitBtn1Click(); });
        c.BBGetClick();
    };
    issue();
    QCOMPARE(script.texts().size(), 1);
    QVERIFY2(script.texts().first().startsWith(u"Ошибка: Данные сотрудника за это время изменены другим "
                                               "пользователем: Рабочий телефон - \"1111\""_qs),
             qPrintable(script.texts().first()));
    QVERIFY(script.texts().first().endsWith(u"Операция не выполнена!"_qs));
    // The person has no card number, the card row keeps its text for a free card and the window
    // has no card either, so no part of the issue was left behind.
    QVERIFY(o.scalar(u"select CLI_N from PERSONNEL where USER_ID = 1"_qs).isNull());
    QCOMPARE(o.scalar(u"select F_NAME from CLITAB where N = 100"_qs).toString(), u"Свободная карта"_qs);
    QCOMPARE(c.CliN, 0);
    QCOMPARE(c.ERt->text(), u"5555"_qs);

    script.clear();
    // Nothing is edited in between. After the refusal the card knows of the 1111, so the 5555
    // still in the field now counts as a change made on top of it.
    issue();
    QCOMPARE(script.texts(), QStringList{u"Карта выдана."_qs});
    QCOMPARE(o.scalar(u"select CLI_N||'/'||W_PHONE from PERSONNEL where USER_ID = 1"_qs).toString(), u"100/5555"_qs);
    GManualEntry = false;
}

// The dismissal date typed as a timekeeper types it: a click on a part, keys, "Уволить" (as
// many rounds as the row holds, the field keeping what the last left). The dialog closes only
// with a whole date, and that date is the one the caller reads.
void TstCard::dismissalDateTypedByParts_data()
{
    QTest::addColumn<QList<int>>("parts");   // 0 day, 1 month, 2 year
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("told");   // after each round: a part of the message, "" none
    QTest::addColumn<QDate>("used");
    // The field starts at the fixed today, 01.12.2026, so typing one part leaves the other two as
    // they were: month 11 gives 01.11.2026.
    QTest::newRow("month changed") << QList<int>{1} << QStringList{u"11"_qs} << QStringList{QString()}
                                   << QDate(2026, 11, 1);
    QTest::newRow("year changed") << QList<int>{2} << QStringList{u"2027"_qs} << QStringList{QString()}
                                  << QDate(2027, 12, 1);
    // Eight digits typed with the cursor on the month count as a whole date from its beginning:
    // 18122026 gives 18.12.2026. The single digit left from the first round does not get in the
    // way.
    QTest::newRow("month left at one digit, then a whole date after a click on the month")
        << QList<int>{1, 1} << QStringList{u"1"_qs, u"18122026"_qs}
        << QStringList{u"введена не полностью. Введите дату!"_qs, QString()} << QDate(2026, 12, 18);
    QTest::newRow("month changed, then a whole date after a click on the month")
        << QList<int>{1, 1} << QStringList{u"11"_qs, u"18122026"_qs} << QStringList{QString(), QString()}
        << QDate(2026, 12, 18);
    // An invalid date in the last column means that the dialog must still be open at the end.
    QTest::newRow("year the records cannot mean") << QList<int>{2} << QStringList{u"8122"_qs}
                                                  << QStringList{u"вне допустимых пределов"_qs} << QDate();
}

void TstCard::dismissalDateTypedByParts()
{
    QFETCH(QList<int>, parts);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, told);
    QFETCH(QDate, used);
    // Set before the dialog is built, since the date it opens with comes from this clock.
    common::setFixedNow(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    core::MessageScript script;
    TFFireDT dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    for (int round = 0; round < parts.size(); ++round) {
        script.clear();
        // Cursor positions in dd.MM.yyyy: 1 lies within the day, 4 within the month and 8 within
        // the year.
        const int at = QList<int>{1, 4, 8}[parts[round]];
        // Goes to the right pixel by pixel until the cursor position is reached, so the place of
        // the click does not depend on font or style.
        int x = 0;
        while (x < dlg.DE1->width() && dlg.DE1->cursorPositionAt(QPoint(x, dlg.DE1->height() / 2)) < at)
            ++x;
        // A real click and not a call that sets the cursor, because the way the field reacts to
        // the click is part of what is checked.
        QTest::mouseClick(dlg.DE1, Qt::LeftButton, {}, QPoint(x, dlg.DE1->height() / 2));
        QTest::keyClicks(dlg.DE1, typed[round]);
        QTest::mouseClick(dlg.bbDoIt, Qt::LeftButton);
        if (told[round].isEmpty()) {
            QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
        } else {
            QVERIFY2(script.contains(told[round]), qPrintable(script.texts().join(u'|')));
            QVERIFY(dlg.isVisible());
            // Whoever reads the field after a refusal gets an invalid date, not the earlier one.
            QVERIFY(!dlg.DE1->date().isValid());
        }
    }
    if (used.isValid()) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.DE1->date(), used);
        QCOMPARE(dlg.DE1->displayText(), used.toString(u"dd.MM.yyyy"_qs));
    } else {
        QVERIFY(dlg.isVisible());
    }
}

// The telephone fields take 10 characters and the mobile one 20: each says so in its hint, and
// a character typed into the full field shows that at once instead of vanishing without a word.
void TstCard::fieldLimitIsSaid()
{
    Db o;
    base(o);
    core::MessageScript script;
    TFUserCard c;
    c.show();
    QApplication::setActiveWindow(&c);
    // The keys and the focus need an active window, and activation may come some time after
    // show().
    QVERIFY(QTest::qWaitForWindowActive(&c));
    for (auto [field, limit] : {std::pair{c.EDt, 10}, std::pair{c.ERt, 10}, std::pair{c.EMt, 20}}) {
        const QString said = QStringLiteral("Не более %1 символов").arg(limit);
        QCOMPARE(field->toolTip(), said);
        // Removes the tip of the previous field, which would otherwise spoil the check that none
        // is visible yet.
        QToolTip::hideText();
        field->setFocus();
        field->clear();
        // Stops one short of the limit. Of the next two keys the 6 fills the field and the 7 is
        // one too many, so with a limit of 10 the text ends as nine 5s and a 6.
        QTest::keyClicks(field, QString(limit - 1, u'5'));
        QVERIFY(!QToolTip::isVisible());
        QTest::keyClicks(field, u"67"_qs);
        QCOMPARE(field->text(), QString(limit - 1, u'5') + u"6"_qs);
        // Waited for, since the tip need not be on screen as soon as the key has been handled.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), said);
    }
    QToolTip::hideText();
    // The limit is told by the tip alone, without a message that the operator would have to close.
    QVERIFY(script.texts().isEmpty());
}

QTEST_MAIN(TstCard)
#include "tst_card.moc"
