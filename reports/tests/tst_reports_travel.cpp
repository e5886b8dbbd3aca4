// One employee's entries and exits over his cards: the card windows, the window over a real
// database, the listing and the workbook read back.
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/tests/OfficeFixture.h"
#include "db/DataSet.h"
#include "reports/TFTravel.h"
#include "reports/Travel.h"
#include "core/tests/GlobalsGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;
using reports::travel::CardPeriod;
using reports::travel::CardWindow;

namespace {
// The month is fixed to June 2026, so the tests name moments by day and time alone.
QDateTime at(int day, int h, int m = 0, int s = 0)
{
    return QDateTime(QDate(2026, 6, day), QTime(h, m, s));
}
} // namespace

// windows and listingLine call the plain functions of reports::travel, and the other tests drive a
// TFTravel over the database that init fills. init and cleanup run around each test, so every one
// starts from the same cards and events.
class TstTravel : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

    std::unique_ptr<core::tests::Office> o;
    QTemporaryDir out;

    // USER_ID 1 and the name Иванов go into every event, even the pass Petrov makes with card 501.
    // The list expected in eventsOfBothCards leaves that pass out, so the owner has to be found
    // through the card periods and not through these columns.
    void event(int n, const QDateTime &dt, int ev, int cli, const QString &term)
    {
        o->exec(u"insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N, USER_ID, CLI_TEXT, POBJ_TEXT) "
                "values (:n, :dt, :ev, 1, :c, 1, 'Иванов', :t)"_s,
                {{u"n"_s, n}, {u"dt"_s, dt}, {u"ev"_s, ev}, {u"c"_s, cli}, {u"t"_s, term}});
    }
    // An invalid end is stored as null, which is how a card still held is entered.
    void card(int id, int uid, int cli, const QDateTime &from, const QDateTime &to)
    {
        o->exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, DATE_END, CARD_STS) "
                "values (:h, :u, :c, :a, :b, 1)"_s,
                {{u"h"_s, id}, {u"u"_s, uid}, {u"c"_s, cli}, {u"a"_s, from}, {u"b"_s, to.isValid() ? QVariant(to) : QVariant()}});
    }
    // Picks the employee by the text shown and the period by days of June 2026. A name that is not
    // in the box gives index -1, which leaves nobody chosen.
    void choose(TFTravel &w, const QString &fio, int from, int to)
    {
        w.ComboSotr->setCurrentIndex(w.ComboSotr->findText(fio));
        w.DEn->setDate(QDate(2026, 6, from));
        w.DEk->setDate(QDate(2026, 6, to));
    }

private Q_SLOTS:
    // The period is 3 to 9 June throughout. An empty third value is a card with no end, and the
    // last argument of QTime is milliseconds, so a window cut by the period closes at
    // 23:59:59.059.
    void windows_data()
    {
        QTest::addColumn<QList<CardPeriod>>("periods");
        QTest::addColumn<QList<CardWindow>>("expected");
        QTest::newRow("a card held before the period counts from its first day")
            << QList<CardPeriod>{{501, at(1, 10), {}}} << QList<CardWindow>{{501, at(3, 0), QDateTime(QDate(2026, 6, 9), QTime(23, 59, 59, 59))}};
        // Both windows hold the moment of exchange, 5 June 12:00: one ends with it and the other
        // begins with it.
        QTest::newRow("a card replaced mid-period: the old one to its end, the new one from its start")
            << QList<CardPeriod>{{501, at(1, 10), at(5, 12)}, {502, at(5, 12), {}}}
            << QList<CardWindow>{{501, at(3, 0), at(5, 12)}, {502, at(5, 12), QDateTime(QDate(2026, 6, 9), QTime(23, 59, 59, 59))}};
        // The start, 4 June 8:00, lies inside the period and stays. Only the end, 20 June, is cut
        // back to 9 June.
        QTest::newRow("a card returned after the period ends with it")
            << QList<CardPeriod>{{501, at(4, 8), at(20, 8)}} << QList<CardWindow>{{501, at(4, 8), QDateTime(QDate(2026, 6, 9), QTime(23, 59, 59, 59))}};
    }
    void windows()
    {
        QFETCH(QList<CardPeriod>, periods);
        QFETCH(QList<CardWindow>, expected);
        QCOMPARE(reports::travel::windows(periods, QDate(2026, 6, 3), QDate(2026, 6, 9)), expected);
    }

    void listingLine()
    {
        // The last argument is the date printed at the foot, apart from the period in the heading.
        const QStringList l = reports::travel::listing(u"Иванов Иван"_s, QDate(2026, 6, 3), QDate(2026, 6, 9),
                                                       {{at(5, 17, 30), 8, u"Проходная"_s}, {at(5, 18), 166, u"Ворота"_s}},
                                                       QDate(2026, 6, 10));
        QCOMPARE(l.mid(0, 6), (QStringList{u"Информация о входах-выходах сотрудника Иванов Иван"_s,
                                           u"за период с 03.06.2026 по 09.06.2026"_s, u""_s, u""_s,
                                           u"ДАТА          ВРЕМЯ     ВХОД/ВЫХОД        ТУРНИКЕТ"_s, u""_s}));
        // The word is filled up to 14 characters, here 5 letters and 9 blanks, and 4 more blanks
        // follow. The turnstile thus starts at character 42, counted from 0, right under its
        // heading.
        QCOMPARE(l[6], u"05.06.2026    17:30     выход" + QString(9, u' ') + u"    Проходная");
        QCOMPARE(l[7], u"05.06.2026    18:00     въезд" + QString(9, u' ') + u"    Ворота");
        // Six lines of heading, one for each of the two events, an empty line and the date.
        QCOMPARE(l.size(), 10);
        QCOMPARE(l.mid(8), (QStringList{u""_s, u"10.06.2026"_s}));
    }

    void init()
    {
        // Taken before the globals are changed below, so that what it puts back is the state from
        // before the test.
        m_globals.emplace();
        o = std::make_unique<core::tests::Office>();
        o->addDepartment(10, u"Цех"_s);
        o->addDepartment(20, u"Склад"_s);
        o->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, DEPARTMENT_ID, TABN) values (1, 'Иванов', 'Иван', 10, '007')"_s);
        o->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, DEPARTMENT_ID, TABN) values (2, 'Петров', 'Петр', 20, '008')"_s);
        // Card 501 until 05.06 12:00, then 502; 501 goes to Petrov afterwards.
        card(1, 1, 501, at(1, 10), at(5, 12));
        card(2, 1, 502, at(5, 12), {});
        // From here card 501 is Petrov's, so event 4, half an hour later, must not show for
        // Ivanov.
        card(3, 2, 501, at(6, 9), {});
        event(1, at(3, 0), 7, 501, u"Проходная"_s);          // exactly at the window's start
        event(2, at(5, 12), 8, 501, u"Проходная"_s);         // exactly at the old card's end
        event(3, at(5, 13), 7, 502, u"Склад"_s);
        event(4, at(6, 9, 30), 7, 501, u"Проходная"_s);      // Petrov's pass with the old card
        event(5, at(2, 23, 59, 59), 8, 501, u"Проходная"_s); // the day before the period
        event(6, at(9, 23, 59, 59), 167, 502, u"Ворота"_s);  // the last second of the period
        event(7, at(5, 14), 1, 502, u"Ворота"_s);            // not an entry or exit
        // The file name is appended straight to this path, so it has to end with a slash.
        GReportsPath = out.path() + u'/';
        // Lets the windows offer the employees of both departments. operatorsDepartmentsOnly
        // narrows it before it makes its window.
        MainDM->setDepFilter(u"ALL"_s);
    }
    void cleanup()
    {
        m_globals.reset();
        o.reset();
    }

    // "31.06.2026" typed into the period's end and F9: refused once with its reason, no list
    // made, the text still shown; mended, F9 makes the list up to the date shown.
    void typedEndSettledByF9()
    {
        // Collects the messages the window gives, so that the test can compare them and clear them
        // between steps.
        core::MessageScript msgs;
        TFTravel w;
        choose(w, u"Иванов Иван"_s, 3, 9);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.DEk->setFocus(Qt::TabFocusReason);
        // Only the digits are typed. The field supplies the dots, as the text compared below
        // shows.
        QTest::keyClicks(w.DEk, u"31062026"_s);
        QTest::keyClick(w.DEk, Qt::Key_F9);
        QCOMPARE(msgs.texts(), QStringList{u"Некорректная дата \"31.06.2026\""_s});
        QVERIFY(!w.QMove->isOpen());
        // The field's text and its date are checked apart: after the refusal the text still reads
        // 31.06.2026 while date() keeps 9 June, the last valid value.
        auto *line = w.DEk->findChild<QLineEdit *>();
        QCOMPARE(line->text(), u"31.06.2026"_s);
        QCOMPARE(w.DEk->date(), QDate(2026, 6, 9));
        msgs.clear();
        // One press for each of the eight digits typed.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(w.DEk, Qt::Key_Backspace);
        QTest::keyClicks(w.DEk, u"05062026"_s);
        QTest::keyClick(w.DEk, Qt::Key_F9);
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'|')));
        QVERIFY(w.QMove->isOpen());
        QCOMPARE(w.DEk->date(), QDate(2026, 6, 5));
        QCOMPARE(line->text(), u"05.06.2026"_s);
    }

    // Walks the whole path from the chosen employee through his card windows to the rows of QMove,
    // then checks that choosing another employee drops the result.
    void eventsOfBothCards()
    {
        core::MessageScript msgs;
        TFTravel w;
        choose(w, u"Иванов Иван"_s, 3, 9);
        QCOMPARE(w.ComboTab->currentText(), u"007"_s);   // the other box follows
        w.BBDoItClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'|')));
        QVERIFY(w.QMove->isOpen());
        QList<int> ns;
        QStringList vv;
        for (int r = 0; r < w.QMove->recordCount(); ++r) {
            ns << w.QMove->fieldAt(r, u"N"_s).toInt();
            vv << w.QMove->fieldAt(r, u"VV"_s).toString();
        }
        // Events 1 and 2 lie exactly on the bounds of card 501's window, so both bounds belong to
        // it. Event 3 comes through card 502, and event 6, at 23:59:59, still falls before the
        // period closes. Event 4 is after Ivanov gave the card up, event 5 is a second too early
        // and event 7 has another code.
        QCOMPARE(ns, (QList<int>{1, 2, 3, 6}));
        // The word for an entry carries a trailing blank, which makes it as long as the others.
        // The comparison is exact, so trimming it would fail here and in the workbook.
        QCOMPARE(vv, (QStringList{u"вход "_s, u"выход"_s, u"вход "_s, u"выезд"_s}));
        // A change of employee closes the result.
        w.ComboTab->setCurrentIndex(w.ComboTab->findText(u"008"_s));
        // The boxes follow each other both ways: above, the name set the number, and here the
        // number sets the name.
        QCOMPARE(w.ComboSotr->currentText(), u"Петров Петр"_s);
        QVERIFY(!w.QMove->isOpen());
    }

    // From the first show the choices stand at the window's top and the buttons at its foot,
    // before any result as with one shown and after it is closed again.
    void controlsLaidOutFromTheStart()
    {
        core::MessageScript msgs;
        TFTravel w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Measures in window coordinates, whatever panel a control sits in, with the height of the
        // employee box as the unit. A failed check leaves only this lambda, so the test goes on to
        // the later states, and the text passed in tells which state failed.
        auto check = [&](const char *when) {
            auto top = [&](QWidget *c) { return c->mapTo(&w, QPoint(0, 0)).y(); };
            const int line = w.ComboSotr->height();
            QVERIFY2(top(w.ComboSotr) < line, when);
            QVERIFY2(top(w.DEn) < top(w.ComboSotr) + 2 * line, when);
            QVERIFY2(w.height() - (top(w.BBDoIt) + w.BBDoIt->height()) < line, when);
            QVERIFY2(top(w.BBClose) == top(w.BBDoIt), when);
        };
        check("opened");
        choose(w, u"Иванов Иван"_s, 3, 9);
        w.BBDoItClick();
        QVERIFY(w.DBGrid->isVisible());
        check("with the list");
        // With a result shown, the grid must take more than half of the window's height.
        QVERIFY(w.DBGrid->geometry().height() > w.height() / 2);
        w.ComboTab->setCurrentIndex(w.ComboTab->findText(u"008"_s));
        QVERIFY(!w.DBGrid->isVisible());
        check("list closed");
    }

    void badInput()
    {
        core::MessageScript msgs;
        TFTravel w;
        w.BBDoItClick();
        QCOMPARE(msgs.texts(), QStringList{u"Выберите сотрудника!"_s});
        msgs.clear();
        // Changes the text without choosing an item, so a check for empty text alone would let it
        // through.
        w.ComboSotr->setEditText(u"Сидоров"_s);   // typed, nobody of the list
        w.BBDoItClick();
        QCOMPARE(msgs.texts(), QStringList{u"Выберите сотрудника!"_s});
        msgs.clear();
        choose(w, u"Иванов Иван"_s, 9, 3);
        w.BBDoItClick();
        QCOMPARE(msgs.texts(), QStringList{u"Задан некорректный период!"_s});
        // Leaving the start field pulls an earlier end up to the start, here from 3 to 9 June.
        w.DEnExit();
        QCOMPARE(w.DEk->date(), QDate(2026, 6, 9));
        msgs.clear();
        // The earliest card was given out on 1 June, so no card window falls within these days of
        // May.
        w.DEn->setDate(QDate(2026, 5, 1));
        w.DEk->setDate(QDate(2026, 5, 20));
        w.BBDoItClick();
        QCOMPARE(msgs.texts(), QStringList{u"В указанный период сотруднику не была выдана карта."_s});
        // The window is never shown in this test, so isVisible would be false in any case.
        // isVisibleTo tells whether the grid would appear along with the window.
        QVERIFY(!w.DBGrid->isVisibleTo(&w));
    }

    void operatorsDepartmentsOnly()
    {
        // Has to come before the window is made, which reads its list of employees as it opens.
        MainDM->setDepFilter(u"20"_s);
        TFTravel w;
        QCOMPARE(w.ComboSotr->count(), 2);   // the empty choice and Petrov
        QCOMPARE(w.ComboSotr->itemText(1), u"Петров Петр"_s);
    }

    void workbookReadBack()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opener;
        TFTravel w;
        choose(w, u"Иванов Иван"_s, 3, 9);
        w.BBDoItClick();
        const QString path = w.BBExcelClick();
        QVERIFY2(msgs.shown().isEmpty(), qPrintable(msgs.texts().join(u'|')));
        QCOMPARE(path, out.path() + u"/Информация о входах-выходах сотрудника Иванов Иван.xlsx"_s);
        QCOMPARE(opener.opened(), QStringList{path});
        QProcess py;
        // The script prints each row as four values joined by bars, leaving out row 3. Cells are
        // numbered from 1 but k counts from 0, so from row 5 on the first column prints as a date
        // and other date or time values as hours and minutes.
        py.start(u"/usr/bin/python3"_s, {u"-c"_s, uR"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for r in (1, 2, 4, 5, 6, 7, 8):
    c = [ws.cell(r, k).value for k in range(1, 5)]
    print('|'.join('' if v is None else (v.strftime('%d.%m.%Y') if hasattr(v, 'strftime') and r > 4 and k == 0 else
                   v.strftime('%H:%M') if hasattr(v, 'strftime') else str(v)) for k, v in enumerate(c)))
)"_s, path});
        // Also false when the interpreter could not be started.
        QVERIFY(py.waitForFinished(60000));
        QCOMPARE(py.exitCode(), 0);
        // Empty cells leave bare bars after the two heading lines. Seconds are not printed, so
        // 23:59:59 reads 23:59.
        QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(u'\n'),
                 (QStringList{u"Информация о входах-выходах сотрудника Иванов Иван|||"_s,
                              u"за период с 03.06.2026 по 09.06.2026|||"_s, u"Дата|Время|Вход/Выход|Турникет"_s,
                              u"03.06.2026|00:00|вход |Проходная"_s, u"05.06.2026|12:00|выход|Проходная"_s,
                              u"05.06.2026|13:00|вход |Склад"_s, u"09.06.2026|23:59|выезд|Ворота"_s}));
    }

    void workbookCannotBeSaved()
    {
        core::MessageScript msgs;
        core::ReportOpenScript opener;
        // Nothing can be created under /proc, even by root, so saving fails whoever runs the test.
        GReportsPath = u"/proc/korv-no-such/"_s;
        TFTravel w;
        choose(w, u"Иванов Иван"_s, 3, 9);
        w.BBDoItClick();
        // An empty path is the sign of failure. It goes with a single message, and no report is
        // opened.
        QVERIFY(w.BBExcelClick().isEmpty());
        QCOMPARE(msgs.shown().size(), 1);
        QVERIFY(msgs.contains(u"Не удалось сохранить отчет"_s));
        QVERIFY(opener.opened().isEmpty());
    }
};

// The tests make real widgets, so they need the full application object.
QTEST_MAIN(TstTravel)
#include "tst_reports_travel.moc"
