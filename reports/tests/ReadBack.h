#pragma once

// The reports' tests against a real database: the people, schedules and pass events a report's
// window reads, the folders and templates it writes with, and its workbooks read back with
// openpyxl.
#include "common/tests/FixtureFile.h"
#include "core/Globals.h"
#include "core/tests/GlobalsGuard.h"
#include "core/tests/OfficeFixture.h"
#include "timeacc/TDTab.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

namespace reports::tests {

// What python3 prints running `script` over `args`, trimmed; "FAILED: " and its error output
// when the script fails or runs over a minute.
inline QString python(const QString &script, const QStringList &args)
{
    using namespace Qt::StringLiterals;
    QProcess py;
    py.start(u"/usr/bin/python3"_s, QStringList{u"-c"_s, script} + args);
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return u"FAILED: "_s + QString::fromUtf8(py.readAllStandardError());
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// The same, line by line.
inline QStringList pythonLines(const QString &script, const QStringList &args)
{
    const QString out = python(script, args);
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

// A sheet from row `from`, one line per row, cells joined by "|", each with its type letter
// (s text, n number, d date or time); numbers rounded to 4 decimals, dates as dd.mm.yyyy, times
// as h:mm.
inline QStringList readBack(const QString &path, const QString &sheet, int from)
{
    using namespace Qt::StringLiterals;
    return pythonLines(uR"(
import sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
def show(c):
    v = c.value
    if v is None: return ''
    if isinstance(v, datetime.datetime): s = v.strftime('%d.%m.%Y')
    elif isinstance(v, datetime.time): s = '%d:%02d' % (v.hour, v.minute)
    elif isinstance(v, (int, float)):
        if 'h:mm' in c.number_format:
            m = round(v * 1440); s = '%d:%02d' % (m // 60, m % 60)
        else:
            r = round(float(v), 4); s = str(int(r)) if r.is_integer() else str(r)
    else: s = str(v)
    return s + ':' + c.data_type
for row in ws.iter_rows(min_row=int(sys.argv[3])):
    cells = [show(c) for c in row]
    while cells and cells[-1] == '': cells.pop()
    print('|'.join(cells))
)"_s, {path, sheet, QString::number(from)});
}

// A fresh database for one test of a report's window, opened in init() and closed in
// cleanup(): the office data module over it, departments 10 "Цех 1" and 11 "Склад/Цех:2" below
// it, the job 1 "Слесарь", the program folder with the report's templates and a reports folder
// of the test's own; the globals put back at the close. The test class derives from it (after
// QObject) and adds its people and events.
struct ReportDb
{
    std::optional<core::tests::GlobalsGuard> globals;
    std::unique_ptr<core::tests::Office> o;
    std::unique_ptr<TDTab> tab;   // the day analysis (DTab), for the reports that judge days
    QTemporaryDir dir;            // the program folder
    int nextEvent = 1;
    int runs = 0;
    QSet<int> graphs;             // GRAPHS rows made, by code

    // `templates` (file names) copied from `templateDir` into the program folder.
    void open(const QString &templateDir, const QStringList &templates, bool analyseDays)
    {
        using namespace Qt::StringLiterals;
        globals.emplace();
        o = std::make_unique<core::tests::Office>();
        if (analyseDays) {
            tab = std::make_unique<TDTab>(o->dm->pFIBdbUrv, o->dm->pFIBTrUrvSel);
            DTab = tab.get();
        }
        nextEvent = 1;
        graphs.clear();
        o->addDepartment(10, u"Цех 1"_s);
        o->addDepartment(11, u"Склад/Цех:2"_s);
        structure(10, 0, 0);
        structure(11, 10, 1);
        o->exec(u"insert into PROFESSION (PROFESSION_ID, NAME) values (1, 'Слесарь')"_s);
        QVERIFY(dir.isValid());
        GProgDir = dir.path() + u"/"_s;
        GReportsPath = dir.path() + u"/out"_s + QString::number(++runs) + u"/"_s;
        GRusLang = true;
        for (const QString &t : templates) {
            QFile::remove(GProgDir + t);
            QVERIFY(common::testing::copyFixture(templateDir + u'/' + t, GProgDir + t));
        }
    }
    void close()
    {
        if (tab) {
            DTab = nullptr;
            tab.reset();
        }
        o.reset();
        globals.reset();
    }

    void structure(int child, int parent, int pos)
    {
        using namespace Qt::StringLiterals;
        o->exec(u"insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:c, :p, :pos)"_s,
                {{u"c"_s, child}, {u"p"_s, parent}, {u"pos"_s, pos}});
    }

    // An employee "<surname> Иван Иванович", a fitter since 2025 in each of `deps`, with his
    // card since 2025 (none when 0) and a day of 09:00 to 18:00 with the lunch 13:00 to 14:00 on
    // each of `days`: allowances 10 minutes late (`pIn`), 5 early and 15 away.
    struct Employee
    {
        int uid = 0;
        QString surname, tabn;
        QList<int> deps;
        int card = 0;
        QList<QDate> days;
        int pIn = 10;
        bool departmentOnCard = false;   // PERSONNEL.DEPARTMENT_ID set to the first department
    };
    void addEmployee(const Employee &e)
    {
        using namespace Qt::StringLiterals;
        o->exec(u"insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, CLI_KIND, PROFESSION_ID, VIP, DEPARTMENT_ID) "
                "values (:u, :f, 'Иван', 'Иванович', :t, 1, 1, '0', :dep)"_s,
                {{u"u"_s, e.uid}, {u"f"_s, e.surname}, {u"t"_s, e.tabn},
                 {u"dep"_s, e.departmentOnCard ? QVariant(e.deps.value(0)) : QVariant()}});
        for (int dep : e.deps)
            o->exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID, PROFESSION_ID) "
                    "values (gen_id(GEN_HISTORY, 1), :u, :d, :dep, 1)"_s,
                    {{u"u"_s, e.uid}, {u"d"_s, QDate(2025, 1, 1)}, {u"dep"_s, dep}});
        if (e.card)
            o->exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) "
                    "values (gen_id(GEN_HIST_PCARD, 1), :u, :c, :d, 1)"_s,
                    {{u"u"_s, e.uid}, {u"c"_s, e.card}, {u"d"_s, QDate(2025, 1, 1)}});
        for (const QDate &d : e.days) {
            const int g = e.uid * 100 + d.month();   // the month's schedule row
            if (!graphs.contains(g)) {
                o->exec(u"insert into GRAPHS (CODE, USER_ID, MON, FLOAT_DIN) values (:g, :u, :m, 0)"_s,
                        {{u"g"_s, g}, {u"u"_s, e.uid}, {u"m"_s, QDate(d.year(), d.month(), 1)}});
                graphs.insert(g);
            }
            auto at = [&d](int h) { return QDateTime(d, QTime(h, 0)); };
            o->exec(u"insert into TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, MAX_AB) "
                    "values (:g, :d, :i, :a, :d1, :d2, 0, :p, 5, 0, 15)"_s,
                    {{u"g"_s, g}, {u"d"_s, d}, {u"i"_s, at(9)}, {u"a"_s, at(9)}, {u"d1"_s, at(13)}, {u"d2"_s, at(14)},
                     {u"p"_s, e.pIn}});
        }
    }

    // A pass event of a card at the checkpoint (7 entry, 8 exit).
    void addEvent(int card, const QDateTime &dt, int ev)
    {
        using namespace Qt::StringLiterals;
        o->exec(u"insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N, USER_ID) values (:n, :dt, :ev, 1, :c, 1)"_s,
                {{u"n"_s, nextEvent++}, {u"dt"_s, dt}, {u"ev"_s, ev}, {u"c"_s, card}});
    }
};

} // namespace reports::tests
