// The timesheet dialog through the Firebird server with a proxy between them that can hold the
// server's answers back: a server that stops answering at any statement of the dialog's run is
// offered to be left, and the window comes back.
#include "timeacc/TDTab.h"
#include "core/TFReportRun.h"
#include "timeacc/TFTabForm.h"
#include "timeacc/TFReportParts.h"

#include "timeacc/tests/ProxiedOffice.h"

#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/tests/GlobalsGuard.h"
#include "db/Error.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

class TstTimeaccServer : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    // The server stops answering at the dialog's first statement (the check of the type's
    // settings, before any workbook): after the patience the dialog offers to stop, Yes cuts
    // the connection, and the dialog says the connection was lost, by itself, without anyone
    // cutting it from outside.
    void firstStatementOffersToStop()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        timeacctest::ProxiedOffice office(*tdb);
        core::MessageScript script;   // answers Yes: stop
        QString said;
        {
            TFTabForm w;
            w.show();
            w.setType(1);
            w.RBAll->setChecked(true);

            // While the run waits for the answer, its status line says so.
            QString lineAtOffer;
            script.setOnShow([&](const core::ShownMessage &m) {
                if (m.text.contains(u"не отвечает"_s))
                    lineAtOffer = w.L->text();
            });
            office.proxy.holdRepliesAfterWrites(0);
            QVERIFY2(office.comesBack([&] { said = w.BBNextClick(); }),
                     "the dialog waited until the connection was cut from outside");
            QVERIFY(office.proxy.holding());
            QCOMPARE(lineAtOffer, TFReportRun::waitingText());
            script.setOnShow({});
        }
        QVERIFY2(script.contains(u"Сервер базы данных не отвечает"_qs), qPrintable(script.texts().join(u'\n')));
        QVERIFY2(said.count(db::connectionLostText()) == 1, qPrintable(said));
    }

    // The connection is cut as the server answers, at points spread over a run of layout 1 for
    // all departments (a statement being prepared, a cursor, a fetch, a write). Whatever the run
    // says then, in a box or in its error list, says what was not done in the program's words
    // and the lost-connection sentence: never the statement it was at, never the client's
    // English words.
    void cutsSpeakTheProgramsLanguage()
    {
        dbtest::TestDatabase::Options o;
        db::SampleOptions so;
        so.employees = 12;
        so.months = 1;
        so.firstMonth = QDate(2024, 5, 1);
        o.sample = so;
        QString why;
        const std::unique_ptr<dbtest::TestDatabase> tdb = dbtest::TestDatabase::onServer(o, &why);
        QVERIFY2(tdb, qPrintable(why));
        timeacctest::ProxiedOffice office(*tdb);
        GSessionNo = 4242;
        TDTab tab(office.dm.pFIBdbUrv, office.dm.pFIBTrUrvSel);
        DTab = &tab;
        QTemporaryDir dir;
        GProgDir = dir.path() + u"/"_s;
        GReportsPath = dir.path() + u"/out/"_s;
        QVERIFY(QFile::copy(QStringLiteral(KORV_TEMPLATE_DIR "/Template_Tabel.xlsx"), GProgDir + u"Template_Tabel.xlsx"_s));
        core::MessageScript script;
        script.setDefaultAnswer(false);
        core::ReportOpenScript opened;
        ErrorListScript lists;
        static const QRegularExpression foreign(
            u"\\b(select|from|where|insert|update|execute|error|reading|writing|connection|request|data)\\b"_s,
            QRegularExpression::CaseInsensitiveOption);

        int cutRuns = 0, lostSaid = 0;
        for (const int writes : {0, 1, 2, 4, 7, 12, 20, 35, 60, 100, 160}) {
            script.clear();
            const int listsBefore = int(lists.shown().size());
            TFTabForm w;
            w.show();
            w.setType(1);
            w.ComboMes->setCurrentIndex(4);
            w.CEPer->setValue(2024);
            w.RBAll->setChecked(true);
            const int cutsBefore = office.proxy.cuts();
            office.proxy.cutAtReplyAfterWrites(writes);
            QVERIFY2(office.comesBack([&] { w.BBNextClick(); }), "the run waited until the connection was cut from outside");
            office.proxy.disarm();
            if (office.proxy.cuts() == cutsBefore)
                continue;
            ++cutRuns;
            QStringList said = script.texts();
            for (const QStringList &l : lists.shown().mid(listsBefore))
                said += l;
            for (const QString &t : std::as_const(said)) {
                lostSaid += t.count(db::connectionLostText());
                QVERIFY2(t.count(db::connectionLostText()) <= 1, qPrintable(t));
                QVERIFY2(!foreign.match(t).hasMatch(),
                         qPrintable(u"cut after %1 writes: "_s.arg(writes) + t));
            }
        }
        QVERIFY2(cutRuns >= 6, qPrintable(QString::number(cutRuns)));
        QVERIFY(lostSaid > 0);
        DTab = nullptr;
    }

    // The lists that could not be read as the dialog opened say so, and "Создать" reads them
    // again instead of asking for a type that the empty list never offered.
    void listsNotReadAreReadAgain()
    {
        QString why;
        const std::unique_ptr<dbtest::TestDatabase> tdb = timeacctest::sampleServerDatabase(&why);
        QVERIFY2(tdb, qPrintable(why));
        timeacctest::ProxiedOffice office(*tdb);
        core::MessageScript script;   // answers Yes: stop

        std::unique_ptr<TFTabForm> w;
        QVERIFY2(office.heldThrough([&] { w = std::make_unique<TFTabForm>(); }),
                 "the dialog waited for its lists until the connection was cut from outside");
        QVERIFY2(script.contains(u"Не удалось прочитать списки табеля"_s), qPrintable(script.texts().join(u'\n')));
        QCOMPARE(w->ComboTab->count(), 0);

        script.clear();
        w->RBDep->setChecked(true);
        const QString said = w->BBNextClick();
        QVERIFY2(said != u"Укажите тип табеля."_s, qPrintable(said));
        QVERIFY2(w->ComboTab->count() > 0, qPrintable(said));
        QCOMPARE(w->ComboTab->currentData().toInt(), 1);
        QVERIFY(w->ComboDep->count() > 0);
        QVERIFY(w->ComboSt->count() > 0);
    }

    // Lists read again at "Создать" keep the scope the operator chose while they were missing,
    // and what he typed: no scope handler hears of the filling. The department and the brigade
    // lists show no row, so their scopes are refused by name; a typed employee is found in the
    // list read again, and that run and the run for all departments go on (to the template,
    // which this folder lacks).
    void listsReadAgainKeepTheScope_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("said");
        QTest::newRow("department") << u"RBDep"_s << u"Выберите подразделение!"_s;
        QTest::newRow("brigade") << u"RBBrig"_s << u"Выберите бригаду!"_s;
        QTest::newRow("employee typed") << u"RBSotr"_s << QString();
        QTest::newRow("all departments") << u"RBAll"_s << QString();
    }
    void listsReadAgainKeepTheScope()
    {
        QFETCH(QString, scope);
        QFETCH(QString, said);
        QString why;
        const std::unique_ptr<dbtest::TestDatabase> tdb = timeacctest::sampleServerDatabase(&why);
        QVERIFY2(tdb, qPrintable(why));
        timeacctest::ProxiedOffice office(*tdb);
        const QString employee = timeacc::operatorEmployees().value(2).second;
        QVERIFY(!employee.isEmpty());
        core::MessageScript script;   // answers Yes: stop
        core::ReportOpenScript opened;

        std::unique_ptr<TFTabForm> w;
        QVERIFY2(office.heldThrough([&] { w = std::make_unique<TFTabForm>(); }),
                 "the dialog waited for its lists until the connection was cut from outside");
        QCOMPARE(w->ComboSt->count(), 0);
        w->show();
        auto *button = w->findChild<QRadioButton *>(scope);
        QVERIFY(button);
        if (scope == u"RBSotr"_s) {
            // Typed key by key (the name is not ASCII).
            for (const QChar ch : employee) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(w->ComboSt->lineEdit(), &press);
            }
            QCOMPARE(w->ComboSt->currentText(), employee);
            QVERIFY(button->isChecked());
        } else {
            button->setChecked(true);
        }
        QList<std::shared_ptr<QSignalSpy>> toggles;
        for (QRadioButton *b : {w->RBDep, w->RBSotr, w->RBBrig, w->RBAll})
            toggles << std::make_shared<QSignalSpy>(b, &QRadioButton::toggled);
        script.clear();

        const QString refusal = w->BBNextClick();
        QVERIFY2(w->ComboDep->count() > 0 && w->ComboSt->count() > 0, qPrintable(refusal));
        QCOMPARE(refusal, said);
        QVERIFY(button->isChecked());
        for (const auto &spy : std::as_const(toggles))
            QCOMPARE(spy->count(), 0);
        if (said.isEmpty())
            QVERIFY2(script.contains(u"Шаблон табеля \"Template_Tabel.xlsx\" не найден!"_s),
                     qPrintable(script.texts().join(u'\n')));
        else
            QCOMPARE(script.texts(), QStringList{said});
        if (scope == u"RBSotr"_s) {
            QCOMPARE(w->ComboSt->currentText(), employee);
            QVERIFY(timeacc::chosen(w->ComboSt));
        } else {
            QVERIFY(!timeacc::chosen(w->ComboSt));
        }
        QVERIFY(!timeacc::chosen(w->ComboBrig));
        QVERIFY(!timeacc::chosen(w->ComboDep));
        QVERIFY(opened.opened().isEmpty());
    }
};

QTEST_MAIN(TstTimeaccServer)
#include "tst_timeacc_server.moc"
