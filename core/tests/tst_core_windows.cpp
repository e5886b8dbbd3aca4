// The login, operator, settings and terminal-directory windows over a real database.
#include "common/IniFile.h"
#include "common/PasswordHash.h"
#include "common/Scrambler.h"
#include "core/DbNavigator.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/Operators.h"
#include "core/TFAttrOper.h"
#include "core/TFChSotr.h"
#include "core/TFFactors.h"
#include "core/TFInitCli.h"
#include "core/TFMobTOper.h"
#include "core/TFMobTerm.h"
#include "core/TFNetComp.h"
#include "core/TFOper.h"
#include "core/TFPassw.h"
#include "core/TMainDM.h"
#include "core/Terminals.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"
#include "OfficeFixture.h"
#include "core/tests/GlobalsGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>
#include <optional>

using core::tests::Office;

class TstCoreWindows : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void loginRightPassword();
    void loginWrongThreeTimes();
    void loginStoredNameGone();
    void loginEnterCountsOnce();
    void editorKeepsHiddenDepartments();
    void rightsReadAlikeOnEveryComputer();
    void editorRefusesBadInput();
    void twoEditorsOfOneOperator_data();
    void twoEditorsOfOneOperator();
    void operatorsListDelete();
    void ownPassword();
    void settingsSavedAndReread();
    void settingsOpenCloseChangesNothing();
    void employeeKinds();
    void terminalRowsUniqueIgnoringCase();
    void terminalPickerAndComputerName();
    void navigatorPostTakesTheOpenCell();
    void enterInGridKeepsTheRow();
    void newRowChecksOnPostOnly();
    void employeeChooserSearches();
    void pickerKeepsLongNamesWhole();
    void confirmingPersons();
};

void TstCoreWindows::loginRightPassword()
{
    Office o;
    o.addOperator(u"petrov"_qs, u"пароль"_qs, u"ST"_qs, u"3,4"_qs);
    o.ini->writeString(u"Login"_qs, u"TimeKeeper"_qs, u"petrov"_qs);
    core::MessageScript script;
    TFInitCli dlg;
    dlg.show();
    QCOMPARE(dlg.ComboSt->currentText(), u"petrov"_qs);
    QCOMPARE(dlg.ComboSt->maxVisibleItems(), 14);
    dlg.EPass->setText(u"пароль"_qs);
    QTest::keyClick(dlg.EPass, Qt::Key_Return);   // Enter acts as "Подключиться"
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(GOperNick, u"petrov"_qs);
    QCOMPARE(GOperShortName, u"Петров И.С."_qs);
    QCOMPARE(GRights, u"ST"_qs);
    QCOMPARE(GOperDeps, u"3,4"_qs);
    QVERIFY(GOperCode > 1);
    QVERIFY(dlg.EPass->text().isEmpty());
}

// The rights live in the shared database: a workstation whose settings file names a key of its
// own reads and writes them with the one built-in key all the same; a text that decodes to
// anything but "ALL" or rights letters grants nothing.
void TstCoreWindows::rightsReadAlikeOnEveryComputer()
{
    Office o;
    o.ini->writeString(u"Security"_qs, u"ScramblerKey"_qs, u"OtherKey1234"_qs);
    const int code = o.addOperator(u"petrov"_qs, u"pw"_qs, u"T"_qs, u"ALL"_qs);
    const auto priv = [&] {
        return o.scalar(u"select PRIV from TIMEKEEPERS where CODE = :pC"_qs, {{u"pC"_qs, code}}).toString();
    };
    const auto login = [&] {
        core::MessageScript script;
        TFInitCli dlg;
        dlg.show();
        dlg.ComboSt->setCurrentIndex(dlg.ComboSt->findText(u"petrov"_qs));
        dlg.EPass->setText(u"pw"_qs);
        dlg.BBConnectClick();
        return dlg.result() == QDialog::Accepted ? GRights : u"refused"_qs;
    };
    QCOMPARE(login(), u"T"_qs);

    // The operator editor on this workstation writes them with the built-in key too.
    {
        TFAttrOper dlg;
        QVERIFY(dlg.loadOperator(code));
        QVERIFY(dlg.rightBox(u'T')->isChecked());
        dlg.rightBox(u'R')->setChecked(true);
        core::MessageScript script;
        dlg.BBSaveClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    QCOMPARE(common::XorDecode(priv(), common::officeScramblerKeyDefault()), u"TR"_qs);
    QCOMPARE(login(), u"TR"_qs);

    // Scrambled with another key, or holding a letter that is no right: no rights at all.
    const QStringList bad = {common::XorEncode(u"ALL"_qs, "OtherKey1234"), common::XorEncode(u"TMR"_qs, common::sharedDataKey()),
                             common::XorEncode(u"all"_qs, common::sharedDataKey()), u"zz"_qs};
    for (const QString &stored : bad) {
        o.exec(u"update TIMEKEEPERS set PRIV = :pP where CODE = :pC"_qs, {{u"pP"_qs, stored}, {u"pC"_qs, code}});
        QCOMPARE(login(), QString());
        TFAttrOper dlg;
        QVERIFY(dlg.loadOperator(code));
        QVERIFY(!dlg.rightBox(u'T')->isChecked());
        QVERIFY(!dlg.rightBox(u'O')->isChecked());
    }
}

void TstCoreWindows::loginWrongThreeTimes()
{
    Office o;
    // This operator's stored hash is of another password.
    const int code = o.addOperator(u"sidorov"_qs, u"right"_qs, u"S"_qs, u"ALL"_qs);
    o.exec(u"update TIMEKEEPERS set PASSW = :pH where CODE = :pC"_qs,
           {{u"pH"_qs, common::hashPassword(u"other"_qs)}, {u"pC"_qs, code}});
    GOperCode = 0;
    core::MessageScript script;
    TFInitCli dlg;
    dlg.show();
    QCOMPARE(dlg.ComboSt->currentIndex(), 0);   // no stored name: the first operator
    dlg.ComboSt->setCurrentIndex(-1);
    dlg.BBConnectClick();
    QCOMPARE(script.texts(), QStringList{u"Оператор не выбран!"_qs});
    QVERIFY(o.ini->readString(u"Login"_qs, u"TimeKeeper"_qs).isEmpty());

    script.clear();
    dlg.ComboSt->setCurrentIndex(dlg.ComboSt->findText(u"sidorov"_qs));
    dlg.EPass->setText(u"right"_qs);
    dlg.BBConnectClick();
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.Count, 1);
    QVERIFY(dlg.EPass->text().isEmpty());   // the next try is typed into an empty box
    // The name is remembered although the password was wrong.
    QCOMPARE(o.ini->readString(u"Login"_qs, u"TimeKeeper"_qs), u"sidorov"_qs);
    dlg.EPass->setText(u"RIGHT"_qs);
    dlg.BBConnectClick();
    QVERIFY(dlg.isVisible());
    dlg.EPass->setText(u"other "_qs);
    dlg.BBConnectClick();
    QCOMPARE(script.texts(), QStringList(3, u"Неверный пароль!"_qs));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(GOperCode, 0);
}

void TstCoreWindows::loginStoredNameGone()
{
    Office o;
    o.ini->writeString(u"Login"_qs, u"TimeKeeper"_qs, u"Admin"_qs);   // no operator has this exact name
    TFInitCli dlg;
    dlg.show();
    QCOMPARE(dlg.ComboSt->currentIndex(), -1);
}

void TstCoreWindows::loginEnterCountsOnce()
{
    Office o;
    o.addOperator(u"ivanov"_qs, u"right"_qs, u"S"_qs, u"ALL"_qs);
    o.ini->writeString(u"Login"_qs, u"TimeKeeper"_qs, u"ivanov"_qs);
    core::MessageScript script;
    TFInitCli dlg;
    dlg.show();
    // One Enter in the password box is one attempt, however the dialog passes the key on.
    dlg.EPass->setText(u"wrong"_qs);
    QTest::keyClick(dlg.EPass, Qt::Key_Return);
    QCOMPARE(script.texts(), QStringList{u"Неверный пароль!"_qs});
    QCOMPARE(dlg.Count, 1);
    QTest::keyClick(dlg.EPass, Qt::Key_Return);
    QCOMPARE(dlg.Count, 2);
    QVERIFY(dlg.isVisible());
}

void TstCoreWindows::editorKeepsHiddenDepartments()
{
    Office o;
    o.addDepartment(10, u"Цех 10"_qs);
    o.addDepartment(20, u"Цех 20"_qs);
    o.addDepartment(30, u"Склад"_qs);
    const int code = o.addOperator(u"kuz"_qs, u"secret"_qs, u"SQ"_qs, u"30,10,x"_qs);
    const QString hash = o.scalar(u"select PASSW from TIMEKEEPERS where CODE = :pC"_qs, {{u"pC"_qs, code}}).toString();
    // The editing operator sees departments 10 and 20 only.
    MainDM->QDep->close();
    MainDM->QDep->setSelectSql(u"select * from DEPARTMENT where CODE in (10, 20)\norder by NAME"_qs);

    TFAttrOper dlg;
    QVERIFY(dlg.loadOperator(code));
    QCOMPARE(dlg.EPass->text(), QString());   // the password is never shown
    QCOMPARE(dlg.EPass2->text(), QString());
    QCOMPARE(dlg.LDep->count(), 1);
    QCOMPARE(dlg.LDep->item(0)->text(), u"Цех 10"_qs);
    QVERIFY(dlg.rightBox(u'S')->isChecked());
    QVERIFY(dlg.rightBox(u'Q')->isChecked());
    QVERIFY(!dlg.rightBox(u'N')->isChecked());
    QVERIFY(!dlg.ChAllDep->isChecked());
    QVERIFY(dlg.LDep->isEnabled());

    dlg.addDepartment(20, u"Цех 20"_qs);
    dlg.rightBox(u'Q')->setChecked(false);
    dlg.rightBox(u'T')->setChecked(true);
    core::MessageScript script;
    dlg.BBSaveClick();
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    const core::operators::Operator saved = core::operators::load(o.tdb.connection(), code);
    QCOMPARE(saved.deps, u"10,20,30"_qs);   // 30 was hidden from the editor and stays
    QCOMPARE(saved.rights, u"ST"_qs);
    QCOMPARE(saved.passwHash, hash);       // empty boxes keep the password

    // Removing the visible department keeps the hidden one.
    TFAttrOper again;
    QVERIFY(again.loadOperator(code));
    QCOMPARE(again.LDep->count(), 2);
    again.LDep->setCurrentRow(0);
    script.answer(true);
    again.SBDelDepClick();
    QCOMPARE(script.texts().last(), u"Удалить подразделение \"Цех 10\"из списка?"_qs);
    QCOMPARE(again.LDep->count(), 1);
    again.EPass->setText(u"new"_qs);
    again.EPass2->setText(u"new"_qs);
    again.BBSaveClick();
    const core::operators::Operator saved2 = core::operators::load(o.tdb.connection(), code);
    QCOMPARE(saved2.deps, u"20,30"_qs);
    QVERIFY(common::verifyPassword(saved2.passwHash, u"new"_qs));

    // All departments.
    TFAttrOper all;
    QVERIFY(all.loadOperator(code));
    all.ChAllDep->setChecked(true);
    QVERIFY(!all.LDep->isEnabled());
    all.BBSaveClick();
    QCOMPARE(core::operators::load(o.tdb.connection(), code).deps, u"ALL"_qs);
}

namespace {

// One administrator's change in the operator editor: "name=<surname>", "nick=<login>",
// "-<letter>" / "+<letter>" (a right taken away or given), "alldeps", "pass=<password>".
void changeIn(TFAttrOper &dlg, const QString &change)
{
    if (change.startsWith(u"name="_qs)) {
        dlg.EF_Name->setText(change.mid(5));
    } else if (change.startsWith(u"nick="_qs)) {
        dlg.ENick->setText(change.mid(5));
    } else if (change.startsWith(u"pass="_qs)) {
        dlg.EPass->setText(change.mid(5));
        dlg.EPass2->setText(change.mid(5));
    } else if (change == u"alldeps"_qs) {
        dlg.ChAllDep->setChecked(true);
    } else {
        QVERIFY(change.size() == 2 && dlg.rightBox(change.at(1)));
        dlg.rightBox(change.at(1))->setChecked(change.at(0) == u'+');
    }
}

} // namespace

void TstCoreWindows::twoEditorsOfOneOperator_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("refusedFor");   // empty: the second save goes through
    QTest::addColumn<QString>("stored");       // surname|login|rights|departments|password
    // Operator "kuz" as stored: Кузнецов, rights "SQ", departments "10", password "secret".
    QTest::newRow("a right taken away, then the name") << "-S" << "name=Кузьмин" << ""
                                                       << "Кузьмин|kuz|Q|10|secret";
    QTest::newRow("the name, then a right given") << "name=Кузьмин" << "+T" << "" << "Кузьмин|kuz|SQT|10|secret";
    QTest::newRow("all departments, then the login") << "alldeps" << "nick=kuz2" << "" << "Кузнецов|kuz2|SQ|ALL|secret";
    QTest::newRow("a password, then a right") << "pass=one" << "-Q" << "" << "Кузнецов|kuz|S|10|one";
    QTest::newRow("both change the rights") << "-S" << "+T" << "Возможности" << "Кузнецов|kuz|Q|10|secret";
    QTest::newRow("both change the surname") << "name=Кузьмин" << "name=Козлов" << "Фамилия"
                                             << "Кузьмин|kuz|SQ|10|secret";
    QTest::newRow("both type a password") << "pass=one" << "pass=two" << "Пароль" << "Кузнецов|kuz|SQ|10|one";
    QTest::newRow("both the same surname") << "name=Кузьмин" << "name=Кузьмин" << "" << "Кузьмин|kuz|SQ|10|secret";
}

// Two administrators open the editor of one operator; the first saves his change, then the
// second saves his. A column only the second changed is written without undoing the first
// one's change; a column both changed is refused for the second with a text that names it, and
// nothing of his is written then. Saving once more writes his over the first one's.
void TstCoreWindows::twoEditorsOfOneOperator()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, refusedFor);
    QFETCH(QString, stored);
    Office o;
    o.addDepartment(10, u"Цех 10"_qs);
    const int code = o.addOperator(u"kuz"_qs, u"secret"_qs, u"SQ"_qs, u"10"_qs);
    o.exec(u"update TIMEKEEPERS set F_NAME = 'Кузнецов' where CODE = :pC"_qs, {{u"pC"_qs, code}});
    const auto storedNow = [&] {
        const core::operators::Operator op = core::operators::load(o.tdb.connection(), code);
        const QString password = common::verifyPassword(op.passwHash, u"secret"_qs) ? u"secret"_qs
                                 : common::verifyPassword(op.passwHash, u"one"_qs)  ? u"one"_qs
                                 : common::verifyPassword(op.passwHash, u"two"_qs)  ? u"two"_qs
                                                                                     : u"?"_qs;
        return QStringList{op.fName, op.nick, op.rights, op.deps, password}.join(u'|');
    };

    core::MessageScript script;
    TFAttrOper a, b;
    QVERIFY(a.loadOperator(code));
    QVERIFY(b.loadOperator(code));
    changeIn(a, first);
    changeIn(b, second);
    a.BBSaveClick();
    QCOMPARE(a.result(), int(QDialog::Accepted));
    b.BBSaveClick();
    QCOMPARE(storedNow(), stored);
    if (refusedFor.isEmpty()) {
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
        QCOMPARE(b.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(script.texts(), QStringList{core::operators::changedMeanwhileText({refusedFor})});
    QCOMPARE(b.result(), 0);
    // Told, the second administrator saves again: his value goes over the first one's.
    b.BBSaveClick();
    QCOMPARE(b.result(), int(QDialog::Accepted));
    QCOMPARE(script.texts().size(), 1);
    QVERIFY(storedNow() != stored);
}

void TstCoreWindows::editorRefusesBadInput()
{
    Office o;
    const auto count = [&o] { return o.scalar(u"select count(*) from TIMEKEEPERS"_qs).toInt(); };
    core::MessageScript script;
    TFAttrOper dlg;
    dlg.InsMod = true;
    dlg.EF_Name->setText(u"Орлов"_qs);
    dlg.BBSaveClick();
    QCOMPARE(script.texts().last(), u"Не задано имя в системе! Сохранение невозможно."_qs);

    // The login name takes the surname when it gets the focus empty.
    dlg.show();
    dlg.ENick->setFocus();
    QApplication::processEvents();
    QTRY_COMPARE(dlg.ENick->text(), u"Орлов"_qs);

    dlg.EPass->setText(u"a"_qs);
    dlg.EPass2->setText(u"b"_qs);
    dlg.BBSaveClick();
    QCOMPARE(script.texts().last(), u"Пароль не подтверждён! Сохранение невозможно."_qs);

    dlg.ENick->setText(u"ADMIN"_qs);
    dlg.EPass2->setText(u"a"_qs);
    dlg.BBSaveClick();
    QVERIFY(script.texts().last().contains(u"уже есть у другого табельщика"_qs));
    QCOMPARE(dlg.EPass->maxLength(), 20);
    QCOMPARE(dlg.ENick->maxLength(), 25);
    QCOMPARE(count(), 1);   // nothing stored
    QVERIFY(dlg.isVisible());

    dlg.ENick->setText(u"orlov"_qs);
    dlg.BBSaveClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(count(), 2);
    QVERIFY(dlg.CdOper > 1);
}

void TstCoreWindows::operatorsListDelete()
{
    Office o;
    const int code = o.addOperator(u"aaa"_qs, u"x"_qs, u"S"_qs, QString());
    core::MessageScript script;
    TFOper w;
    db::DataSet *q = MainDM->QOperator;
    QVERIFY(q->isOpen());
    QCOMPARE(q->recordCount(), 2);
    QVERIFY(q->locateKey(1));
    w.BBDelClick();
    QCOMPARE(script.texts(), QStringList{u"Старший табельщик не может быть удалён!"_qs});
    QVERIFY(q->locateKey(code));
    script.answer(false);
    w.BBDelClick();
    QCOMPARE(q->recordCount(), 2);
    w.BBDelClick();   // default answer: Yes
    QCOMPARE(script.texts().last(), u"Удалить табельщика?"_qs);
    QCOMPARE(q->recordCount(), 1);
    QCOMPARE(o.scalar(u"select count(*) from TIMEKEEPERS"_qs).toInt(), 1);
}

void TstCoreWindows::ownPassword()
{
    Office o;
    GOperCode = 1;
    core::MessageScript script;
    TFPassw w;
    w.EPass->setText(u"  "_qs);
    w.EPass2->setText(u"  "_qs);
    w.BBSaveClick();
    QCOMPARE(script.texts().last(), u"Пароль не может быть пустым! Сохранение невозможно."_qs);
    w.EPass->setText(u"новый"_qs);
    w.EPass2->setText(u"новый "_qs);
    w.BBSaveClick();
    QCOMPARE(script.texts().last(), u"Пароль не подтверждён! Сохранение невозможно."_qs);
    QVERIFY(common::verifyPassword(o.scalar(u"select PASSW from TIMEKEEPERS where CODE = 1"_qs).toString(), u"test"_qs));
    w.EPass2->setText(u"новый"_qs);
    w.BBSaveClick();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(common::verifyPassword(o.scalar(u"select PASSW from TIMEKEEPERS where CODE = 1"_qs).toString(), u"новый"_qs));
}

void TstCoreWindows::settingsSavedAndReread()
{
    Office o;
    o.exec(u"insert into TAB_REP (CODE, NAIM_K, COL_TABS, FIX_REP) values (7, 'Сводный', 'COL1', '0')"_qs);
    GPhotoMode = 0;
    GMultiDin = false;
    core::MessageScript script;
    {
        TFFactors w;
        QVERIFY(w.PageControl->isTabVisible(3));   // operator 1 sees the update page
        w.RGPhoto->button(3)->setChecked(true);
        QVERIFY(!w.GBService->isHidden());
        w.RGService->button(2)->setChecked(true);
        w.ChManual->setChecked(true);
        w.ComboTip->setCurrentIndex(w.ComboTip->findData(2));
        w.ENmWEnd->setText(u"В"_qs);
        w.ChNight->setChecked(true);
        w.TENBeg->setTime(QTime(22, 0));
        w.TENAll->setTime(QTime(8, 0));
        QCOMPARE(w.ENEnd->text(), u"06:00"_qs);
        w.TEEBeg->setTime(QTime(0, 0));
        w.TEEAll->setTime(QTime(0, 0));
        QCOMPARE(w.EEEnd->text(), u"__:__"_qs);
        w.RGDin->button(1)->setChecked(true);
        w.RGLang->button(1)->setChecked(true);
        w.EReportsPath->setText(u"/srv/reports"_qs);
        w.RGSort->button(1)->setChecked(true);
        w.ComboTab->setCurrentIndex(w.ComboTab->findData(7));
        w.RGUpdate->button(2)->setChecked(true);
        w.ENetPath->setText(u"//srv/upd/Korvantis.exe"_qs);
        w.BBSaveClick();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'|')));
    }
    // The database.
    QCOMPARE(o.scalar(u"select DOUPDATE from KORV_PARAMS"_qs).toString(), u"2"_qs);
    QCOMPARE(o.scalar(u"select NEWVERSIONPASS from KORV_PARAMS"_qs).toString(), u"//srv/upd/Korvantis.exe"_qs);
    QCOMPARE(o.scalar(u"select MULTIDIN from KORV_PARAMS"_qs).toString(), u"1"_qs);
    QCOMPARE(o.scalar(u"select RULANG from KORV_PARAMS"_qs).toString(), u"0"_qs);
    QCOMPARE(o.scalar(u"select TFIRE from KORV_PARAMS"_qs).toInt(), 2);
    QCOMPARE(o.scalar(u"select NMWEND from KORV_PARAMS"_qs).toString(), u"В"_qs);
    QCOMPARE(o.scalar(u"select FNIGHT from ADDWORKTIME"_qs).toString(), u"1"_qs);
    QCOMPARE(o.scalar(u"select NBEG from ADDWORKTIME"_qs).toDateTime().time(), QTime(22, 0));
    // The program-wide settings.
    QVERIFY(GNightOn);
    QCOMPARE(qRound(GNightLen * 24), 8);
    QVERIFY(!GRusLang);
    QCOMPARE(GNmWEnd, u"В"_qs);
    QCOMPARE(GFireKind, 2);
    QCOMPARE(GFireKindName, u"Посетитель"_qs);
    QVERIFY(GMultiDin);
    QCOMPARE(GPhotoMode, 3);
    QVERIFY(GManualEntry);
    QCOMPARE(GReportsPath, u"/srv/reports/"_qs);
    // The settings file, reread from disk under the keys the other windows read.
    common::IniFile file(o.ini->path());
    QCOMPARE(file.readInteger(u"Params"_qs, u"Photo"_qs), 3);
    QCOMPARE(file.readString(u"Params"_qs, u"Service"_qs), u"DShow"_qs);
    QCOMPARE(file.readBool(u"Params"_qs, u"Ручной ввод"_qs), true);
    QCOMPARE(file.readString(u"Отчеты"_qs, u"Путь к отчетам"_qs), u"/srv/reports"_qs);
    QCOMPARE(file.readString(u"Отчеты"_qs, u"Сортировка"_qs), u"TABN"_qs);
    QCOMPARE(file.readInteger(u"Отчеты"_qs, u"Тип табеля"_qs), 7);
    QVERIFY(file.valueExists(u"TFFactors"_qs, u"Width"_qs));   // the window's placement
    QCOMPARE(dbtest::activeWriteTransactions(MainDM->pFIBdbUrv), 0);   // saved and closed: nothing left open

    // Reopened, the window shows what was saved; switching to no update empties the path.
    GOperCode = 2;
    {
        TFFactors w;
        QVERIFY(!w.PageControl->isTabVisible(3));
        QCOMPARE(w.RGPhoto->checkedId(), 3);
        QCOMPARE(w.RGService->checkedId(), 2);
        QCOMPARE(w.ComboTab->currentData().toInt(), 7);
        QCOMPARE(w.RGUpdate->checkedId(), 2);
        QCOMPARE(w.ENetPath->text(), u"//srv/upd/Korvantis.exe"_qs);
        QCOMPARE(w.TENBeg->time(), QTime(22, 0));
        QCOMPARE(w.RGLang->checkedId(), 1);
        w.RGUpdate->button(0)->setChecked(true);
        w.ComboTip->setCurrentIndex(-1);
        w.BBSaveClick();
        QVERIFY(w.ENetPath->text().isEmpty());
    }
    QCOMPARE(script.texts(), QStringList{u"Не указан тип пользователя, присваиваемый сотруднику при увольнении! "
                                         u"Это может привести к некорректной работе отчетов!"_qs});
    QCOMPARE(o.scalar(u"select DOUPDATE from KORV_PARAMS"_qs).toString(), u"0"_qs);
    QVERIFY(o.scalar(u"select NEWVERSIONPASS from KORV_PARAMS"_qs).toString().isEmpty());
    QCOMPARE(o.scalar(u"select TFIRE from KORV_PARAMS"_qs).toInt(), 2);   // kept
}

void TstCoreWindows::settingsOpenCloseChangesNothing()
{
    Office o;
    const QString before = o.scalar(u"select coalesce(DOUPDATE, '-')||coalesce(RULANG, '-')||coalesce(MULTIDIN, '-') "
                                    u"from KORV_PARAMS"_qs).toString();
    QVERIFY(!QFile::exists(o.ini->path()));
    {
        TFFactors w;
        w.ENmDay->setText(u"ЯВ"_qs);
        w.ChNoOut->setChecked(!w.ChNoOut->isChecked());
        w.reject();
    }
    QCOMPARE(o.scalar(u"select coalesce(DOUPDATE, '-')||coalesce(RULANG, '-')||coalesce(MULTIDIN, '-') "
                      u"from KORV_PARAMS"_qs).toString(), before);
    QVERIFY(o.scalar(u"select NMDAY from KORV_PARAMS"_qs).toString() != u"ЯВ"_qs);
    common::IniFile file(o.ini->path());
    QCOMPARE(file.sections(), QStringList{u"TFFactors"_qs});   // only the placement
    QVERIFY(!MainDM->QParam->isOpen());
    QCOMPARE(dbtest::activeWriteTransactions(MainDM->pFIBdbUrv), 0);
}

void TstCoreWindows::employeeKinds()
{
    Office o;
    const auto kinds = [&o] { return o.scalar(u"select count(*) from CLITYPES"_qs).toInt(); };
    const int before = kinds();
    core::MessageScript script;
    TFFactors w;
    db::DataSet *q = w.QCliTp;
    QCOMPARE(q->fieldAt(0, u"INDICATION"_qs).toString(), u"1"_qs);   // ordered by use
    w.NavCliTp->doInsert();
    q->setField(u"KIND_OPIS"_qs, u"   "_qs);
    q->setField(u"INDICATION"_qs, u"1"_qs);
    QVERIFY(!w.NavCliTp->doPost());
    QCOMPARE(script.texts().last(), u"Не указано наименование типа пользователя!"_qs);
    q->setField(u"KIND_OPIS"_qs, QString(101, u'т'));
    QVERIFY(!w.NavCliTp->doPost());
    QCOMPARE(script.texts().last(), u"Наименование типа пользователя длиннее 100 символов!"_qs);
    q->setField(u"KIND_OPIS"_qs, u"Практикант"_qs);
    q->setField(u"INDICATION"_qs, u"2"_qs);
    QVERIFY(!w.NavCliTp->doPost());
    QCOMPARE(kinds(), before);   // nothing stored half
    q->setField(u"INDICATION"_qs, u"4"_qs);
    QVERIFY(w.NavCliTp->doPost());
    QCOMPARE(kinds(), before + 1);
    // Re-read: the key the database gave is shown, and the dismissal box lists the kind.
    QVERIFY(q->locate(u"KIND_OPIS"_qs, u"Практикант"_qs));
    QVERIFY(q->field(u"CLI_KIND"_qs).toInt() > 4);
    QVERIFY(w.ComboTip->findText(u"Практикант"_qs) >= 0);

    w.sortKinds(u"KIND_OPIS"_qs);
    QCOMPARE(q->fieldAt(0, u"KIND_OPIS"_qs).toString(), u"Временный сотрудник"_qs);
    QVERIFY(q->selectSql().endsWith(u"order by KIND_OPIS"_qs));

    QVERIFY(q->locate(u"KIND_OPIS"_qs, u"Практикант"_qs));
    script.answer(false);
    QVERIFY(!w.NavCliTp->doDelete());
    QCOMPARE(script.texts().last(), u"Удалить запись?"_qs);
    QCOMPARE(kinds(), before + 1);
    QVERIFY(w.NavCliTp->doDelete());
    QCOMPARE(kinds(), before);
}

void TstCoreWindows::terminalRowsUniqueIgnoringCase()
{
    Office o;
    const auto rows = [&o] { return o.scalar(u"select count(*) from KORV_TERMINAL"_qs).toInt(); };
    core::MessageScript script;
    TFMobTerm w;
    db::DataSet *q = w.QTerm;

    w.DBNavigator->doInsert();
    QVERIFY(q->field(u"CODE"_qs).toInt() > 0);   // drawn when the row is started
    QVERIFY(!w.DBNavigator->doPost());
    QCOMPARE(script.texts().last(), u"Не указано имя компьютера!"_qs);
    q->setField(u"COMP"_qs, u"Gate-1"_qs);
    QVERIFY(w.DBNavigator->doPost());
    QCOMPARE(o.scalar(u"select NAIM from KORV_TERMINAL where COMP = 'Gate-1'"_qs).toString(), u"Gate-1"_qs);
    QCOMPARE(o.scalar(u"select CONFIRM from KORV_TERMINAL where COMP = 'Gate-1'"_qs).toInt(), 0);

    w.DBNavigator->doInsert();
    q->setField(u"COMP"_qs, u"GATE-1"_qs);
    q->setField(u"NAIM"_qs, u"Второй"_qs);
    QVERIFY(!w.DBNavigator->doPost());
    QCOMPARE(script.texts().last(), u"Этот компьютер уже закреплен за терминалом Gate-1 !"_qs);
    QCOMPARE(q->state(), db::DataSet::State::Insert);   // the row stays in edit
    QCOMPARE(rows(), 1);
    q->setField(u"COMP"_qs, u"gate-2"_qs);
    q->setField(u"CONFIRM"_qs, 1);
    QVERIFY(w.DBNavigator->doPost());
    QCOMPARE(rows(), 2);

    // An existing row may keep its own name in another case.
    QVERIFY(q->locate(u"COMP"_qs, u"Gate-1"_qs));
    q->setField(u"COMP"_qs, u"GATE-1"_qs);
    QVERIFY(w.DBNavigator->doPost());
    q->setField(u"COMP"_qs, u"Gate-2"_qs);
    QVERIFY(!w.DBNavigator->doPost());
    QCOMPARE(script.texts().last(), u"Этот компьютер уже закреплен за терминалом Второй !"_qs);

    // Closing with a row in edit: No drops it, and the window closes.
    script.answer(false);
    w.reject();
    QCOMPARE(script.texts().last(), u"Сохранить изменения?"_qs);
    QCOMPARE(o.scalar(u"select count(*) from KORV_TERMINAL where COMP = 'GATE-1'"_qs).toInt(), 1);

    // Deleting asks first.
    TFMobTerm w2;
    QVERIFY(w2.QTerm->locate(u"COMP"_qs, u"gate-2"_qs));
    script.answer(false);
    QVERIFY(!w2.DBNavigator->doDelete());
    QCOMPARE(script.texts().last(), u"Удалить терминал?"_qs);
    QVERIFY(w2.DBNavigator->doDelete());
    QCOMPARE(rows(), 1);
}

void TstCoreWindows::terminalPickerAndComputerName()
{
    Office o;
    const QString printf = QStandardPaths::findExecutable(u"printf"_qs);
    if (printf.isEmpty())
        QSKIP("no printf program");
    core::MessageScript script;
    TFMobTerm w;
    w.setNetworkBrowser(printf, {u"=;eth0;IPv4;x;_workstation._tcp;local;vahta.local;10.0.0.5;9;\\n"_qs});
    QVERIFY(!w.FN);

    // Taking a name while no row is in edit starts a new row with it.
    w.takeComputer(u"Vahta"_qs);
    QCOMPARE(w.QTerm->state(), db::DataSet::State::Insert);
    QCOMPARE(w.QTerm->field(u"COMP"_qs).toString(), u"Vahta"_qs);
    // While a row is in edit, only its computer name changes.
    const int count = w.QTerm->recordCount();
    w.takeComputer(u"Vahta-2"_qs);
    QCOMPARE(w.QTerm->recordCount(), count);
    QCOMPARE(w.QTerm->field(u"COMP"_qs).toString(), u"Vahta-2"_qs);
    QVERIFY(w.DBNavigator->doPost());
    QCOMPARE(w.QTerm->field(u"NAIM"_qs).toString(), u"Vahta-2"_qs);

    // The picker lists what the network browser announced, and is made once.
    QTimer::singleShot(0, &w, [&w] {
        TFNetComp *p = w.picker();
        QVERIFY(p);
        QTRY_COMPARE(p->Computers->count(), 1);
        QCOMPARE(p->Computers->item(0)->text(), u"vahta"_qs);
        p->EComp->clear();
        p->BBChooseClick();   // nothing chosen
        p->EComp->setText(u"  typed-pc "_qs);
        p->BBChooseClick();
    });
    w.SBFindClick();
    QCOMPARE(script.texts(), QStringList{u"Ни один компьютер не выбран!"_qs});
    QVERIFY(w.FN);
    QCOMPARE(w.picker()->NC, u"typed-pc"_qs);
    QCOMPARE(w.QTerm->field(u"COMP"_qs).toString(), u"typed-pc"_qs);
    TFNetComp *first = w.picker();
    QTimer::singleShot(0, &w, [&w] {
        QCOMPARE(w.picker()->Computers->count(), 1);   // not enumerated again
        w.picker()->reject();
    });
    w.SBFindClick();
    QCOMPARE(w.picker(), first);
    w.QTerm->cancel();
}

// A new row is checked when it is posted, not before: Enter after one cell keeps it in edit,
// and the navigator's cancel drops it without a word.
void TstCoreWindows::newRowChecksOnPostOnly()
{
    Office o;
    core::MessageScript script;
    TFMobTerm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.DBNavigator->doInsert();
    const QModelIndex naim = w.QTerm->index(w.QTerm->currentRow(), w.QTerm->fieldIndex(u"NAIM"_qs));
    w.DBGrid->setCurrentIndex(naim);
    w.DBGrid->edit(naim);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, u"Gate"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(w.QTerm->field(u"NAIM"_qs).toString(), u"Gate"_qs);   // the cell is taken...
    QTest::qWait(50);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(w.QTerm->state(), db::DataSet::State::Insert);   // ...and the row stays in edit

    QTest::mouseClick(w.DBNavigator->button(core::DbNavigator::Cancel), Qt::LeftButton);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(w.QTerm->state(), db::DataSet::State::Browse);
    QCOMPARE(w.QTerm->recordCount(), 0);

    // The post itself still checks.
    w.DBNavigator->doInsert();
    QTest::mouseClick(w.DBNavigator->button(core::DbNavigator::Post), Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{u"Не указано имя компьютера!"_qs});
    QCOMPARE(w.QTerm->state(), db::DataSet::State::Insert);
}

// The employee chooser drops 14 rows and finds an employee by what is typed.
void TstCoreWindows::employeeChooserSearches()
{
    Office o;
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME) values (7, 'Петров', 'Иван', null)"_qs);
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME) values (8, 'Сидоров', 'Пётр', 'Ильич')"_qs);
    for (int i = 0; i < 30; ++i)
        o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME) values (:pU, :pF, 'А')"_qs,
               {{u"pU"_qs, 100 + i}, {u"pF"_qs, u"Яковлев%1"_qs.arg(i, 2, 10, QLatin1Char('0'))}});
    MainDM->setDepFilter(u"ALL"_qs);
    TFChSotr dlg;
    dlg.show();
    QCOMPARE(dlg.ComboSt->maxVisibleItems(), 14);
    QCOMPARE(dlg.CdSt, 0);
    dlg.BBAddClick();   // nothing chosen: nothing happens
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(dlg.isVisible());

    // Typing part of a name offers the names that hold it, whatever the letter case.
    QVERIFY(dlg.ComboSt->isEditable());
    QCompleter *c = dlg.ComboSt->completer();
    c->setCompletionPrefix(u"ДОРОВ"_qs);
    QCOMPARE(c->completionCount(), 1);
    QCOMPARE(c->currentCompletion().trimmed(), u"Сидоров Пётр Ильич"_qs);

    // A name typed that no employee bears chooses nobody; the whole name of one chooses him
    // (an employee without a patronymic too).
    dlg.ComboSt->setEditText(u"Петров"_qs);
    dlg.BBAddClick();
    QVERIFY(dlg.isVisible());
    dlg.ComboSt->setEditText(u"петров иван"_qs);
    dlg.BBAddClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.CdSt, 7);
}

void TstCoreWindows::navigatorPostTakesTheOpenCell()
{
    Office o;
    core::MessageScript script;
    TFMobTerm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.DBNavigator->doInsert();
    // The computer name is typed into the grid's cell; the navigator's post is clicked while
    // the cell is still being edited.
    const QModelIndex cell = w.QTerm->index(w.QTerm->currentRow(), w.QTerm->fieldIndex(u"COMP"_qs));
    w.DBGrid->setCurrentIndex(cell);
    w.DBGrid->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, u"Gate-7"_qs);
    QTest::mouseClick(w.DBNavigator->button(core::DbNavigator::Post), Qt::LeftButton);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'|')));
    QCOMPARE(w.QTerm->state(), db::DataSet::State::Browse);
    QCOMPARE(o.scalar(u"select count(*) from KORV_TERMINAL where COMP = 'Gate-7'"_qs).toInt(), 1);

    // A name typed into an existing row and the window closed at once: the question comes;
    // "Отмена" (Esc) goes back to the row as typed, and Yes at the next close stores it.
    const QModelIndex naim = w.QTerm->index(w.QTerm->currentRow(), w.QTerm->fieldIndex(u"NAIM"_qs));
    w.DBGrid->setCurrentIndex(naim);
    w.DBGrid->edit(naim);
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    editor->insert(u"Проходная 7"_qs);
    script.answer(core::Answer::Cancel);
    QTest::mouseClick(w.SBExit, Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    QVERIFY(w.isVisible());
    QCOMPARE(w.QTerm->state(), db::DataSet::State::Edit);
    QCOMPARE(w.QTerm->field(u"NAIM"_qs).toString(), u"Проходная 7"_qs);
    QCOMPARE(o.scalar(u"select count(*) from KORV_TERMINAL where NAIM = 'Проходная 7'"_qs).toInt(), 0);
    script.clear();
    script.answer(true);
    QTest::mouseClick(w.SBExit, Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{u"Сохранить изменения?"_qs});
    QVERIFY(!w.isVisible());
    QCOMPARE(o.scalar(u"select NAIM from KORV_TERMINAL where COMP = 'Gate-7'"_qs).toString(), u"Проходная 7"_qs);
}

// Enter in an editable grid while a row is being edited saves it, with its checks, and goes no
// further: the window's default button never closes the window over the unsaved row.
void TstCoreWindows::enterInGridKeepsTheRow()
{
    Office o;
    core::MessageScript script;
    TFMobTerm w;
    auto *def = new QPushButton(u"Выбрать"_qs, &w);
    def->setDefault(true);
    QSignalSpy pressed(def, &QPushButton::clicked);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.DBNavigator->doInsert();
    w.DBGrid->setFocus();
    QTest::keyClick(w.DBGrid, Qt::Key_Return);
    QCOMPARE(script.texts(), QStringList{u"Не указано имя компьютера!"_qs});   // the row's own check
    QCOMPARE(w.QTerm->state(), db::DataSet::State::Insert);
    QCOMPARE(pressed.count(), 0);
    QVERIFY(w.isVisible());
}

void TstCoreWindows::pickerKeepsLongNamesWhole()
{
    Office o;
    const QString printf = QStandardPaths::findExecutable(u"printf"_qs);
    if (printf.isEmpty())
        QSKIP("no printf program");
    // A host name longer than the column is handed on whole, so that the row's check refuses
    // it, instead of being cut to another computer's name.
    const QString host = u"workstation-of-the-north-gate-checkpoint-building-7"_qs;
    QVERIFY(host.size() > core::terminals::CompMaxLength);
    core::MessageScript script;
    TFMobTerm w;
    w.setNetworkBrowser(printf, {u"=;eth0;IPv4;x;_workstation._tcp;local;"_qs + host + u".local;10.0.0.9;9;\\n"_qs});
    QTimer::singleShot(0, &w, [&w] {
        TFNetComp *p = w.picker();
        QTRY_COMPARE(p->Computers->count(), 1);
        p->Computers->setCurrentRow(0);
        p->BBChooseClick();
    });
    w.SBFindClick();
    QCOMPARE(w.picker()->NC, host);
    QVERIFY(!w.DBNavigator->doPost());
    QCOMPARE(script.texts(), QStringList{u"Имя компьютера длиннее 50 символов!"_qs});
    QCOMPARE(o.scalar(u"select count(*) from KORV_TERMINAL"_qs).toInt(), 0);
    w.QTerm->cancel();
}

void TstCoreWindows::confirmingPersons()
{
    Office o;
    o.addDepartment(5, u"Охрана"_qs);
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, TOPER) "
           u"values (11, 'Яковлев', 'Олег', 'Петрович', 5, 0)"_qs);
    o.exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, TOPER) "
           u"values (12, 'Абрамов', 'Юрий', null, null, 1)"_qs);
    core::MessageScript script;
    TFMobTOper w;
    QCOMPARE(w.QTOper->recordCount(), 1);
    QCOMPARE(w.QTOper->field(u"FIO"_qs).toString().trimmed(), u"Абрамов Юрий"_qs);
    QVERIFY(w.QTOper->field(u"DEPNAME"_qs).toString().isEmpty());
    w.setConfirming(11, true);
    QCOMPARE(w.QTOper->recordCount(), 2);
    QCOMPARE(w.QTOper->field(u"USER_ID"_qs).toInt(), 11);   // the added person is current
    QCOMPARE(w.QTOper->field(u"DEPNAME"_qs).toString(), u"Охрана"_qs);
    QCOMPARE(w.QTOper->fieldAt(0, u"USER_ID"_qs).toInt(), 12);   // Cyrillic order
    script.answer(false);
    w.BBDelClick();
    QCOMPARE(script.texts().last(),
             u"Удалить сотрудника Яковлев Олег Петрович из списка корвантисов терминала регистрации?"_qs);
    QCOMPARE(w.QTOper->recordCount(), 2);
    w.BBDelClick();
    QCOMPARE(w.QTOper->recordCount(), 1);
    QCOMPARE(o.scalar(u"select TOPER from PERSONNEL where USER_ID = 11"_qs).toInt(), 0);
}

QTEST_MAIN(TstCoreWindows)
#include "tst_core_windows.moc"
