// The terminal event archive over a large LOGTAB: the time from "Выбрать события" without
// conditions until the grid shows its first screen, for an operator who sees every department
// and for one limited to a few, beside the goal of well under a second. Then what an export
// of every pass reads, without and with pictures: the way it was (every row through the grid's
// dataset, two statements per pass for the pictures) beside the set-based reading.
//
//   bench_reports --database PATH
//
// PATH: a database with many passes, e.g. made by
//   korv-install --database PATH --login admin --sample --employees 1000 --months 6

#include "core/Globals.h"
#include "core/TMainDM.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "reports/ArchiveEvents.h"
#include "reports/TFRepATerm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--database")));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: bench_reports --database PATH\n");
        return 2;
    }
    TMainDM dm;
    MainDM = &dm;
    db::ConnectParams cp;
    cp.database = args[at + 1];
    dm.pFIBdbUrv.open(cp);
    if (!dm.pFIBdbUrv.hasRelation(QStringLiteral("ARC_IN_OUT"), QStringLiteral("NLOG"))) {
        db::Transaction tr(dm.pFIBdbUrv);
        tr.start();
        dm.pFIBdbUrv.executeImmediate(
            QStringLiteral("create table ARC_IN_OUT (NLOG INTEGER, USER_ID INTEGER, PHOTO BLOB SUB_TYPE 0 SEGMENT SIZE 80)"), tr);
        tr.commit();
    }
    // One department, and the first quarter of them (their staff a fair share of everybody).
    QStringList codes;
    {
        db::Transaction tr(dm.pFIBdbUrv, db::TransactionParams::reading());
        db::Query q(dm.pFIBdbUrv, tr,
                    QStringLiteral("select distinct DEPARTMENT_ID from PERSONNEL where DEPARTMENT_ID is not null order by 1"));
        q.exec();
        while (q.next())
            codes << q.value(0).toString();
    }
    if (codes.isEmpty()) {
        std::fprintf(stderr, "no staff in the database\n");
        return 2;
    }
    const QString quarter = codes.mid(0, std::max<qsizetype>(1, codes.size() / 4)).join(u',');
    for (const QString &deps : {QStringLiteral("ALL"), codes.first(), quarter}) {
        GWorkDeps = deps;
        TFRepATerm w;
        w.show();
        w.BBClearClick();
        QElapsedTimer t;
        t.start();
        w.BBFiltrClick();
        app.processEvents();
        const double s = double(t.elapsed()) / 1000.0;
        t.restart();
        w.QLog->close();
        w.QLog->open();
        const double read = double(t.elapsed()) / 1000.0;
        const QString shown = deps.size() > 12 ? deps.left(9) + QStringLiteral("...") : deps;
        std::printf("departments %-12s: %7d events, first screen after %.2f s (goal: well under 1 s); "
                    "of that the dataset's reading %.2f s\n",
                    qPrintable(shown), w.QLog->recordCount(), s, read);
    }

    // The export of everything the operator who sees all departments selects.
    GWorkDeps = QStringLiteral("ALL");
    TFRepATerm w;
    w.show();
    w.BBClearClick();
    w.BBFiltrClick();
    app.processEvents();
    QElapsedTimer t;
    // Before: the rest of the dataset fetched and every cell read through it.
    t.start();
    QList<reports::archive::Event> before;
    QHash<qint64, QVariant> users;
    for (int r = 0; r < w.QLog->recordCount(); ++r) {
        reports::archive::Event e;
        e.n = w.QLog->fieldAt(r, QStringLiteral("N")).toLongLong();
        e.dt = w.QLog->fieldAt(r, QStringLiteral("DT")).toDateTime();
        for (auto [field, to] : {std::pair{"EV_TEXT", &e.evText}, {"CLI_TEXT", &e.cliText}, {"NUMBER_", &e.number},
                                 {"NUM_KD", &e.numKd}, {"POBJ_TEXT", &e.termText}})
            *to = w.QLog->fieldAt(r, QString::fromLatin1(field)).toString();
        users.insert(e.n, w.QLog->fieldAt(r, QStringLiteral("USER_ID")));
        before << e;
    }
    const double oldRows = double(t.elapsed()) / 1000.0;
    t.restart();
    qint64 oldBytes = 0;
    for (const auto &e : before) {
        try {
            oldBytes += w.photoOf(users.value(e.n)).size();
            oldBytes += w.stopFrameOf(e.n).size();
        } catch (const std::exception &) {
        }
    }
    const double oldPictures = double(t.elapsed()) / 1000.0;
    w.QLog->close();
    w.QLog->open();

    // After: the select read once through its own cursor, the pictures by blocks.
    t.restart();
    const QList<reports::archive::Event> after = w.events();
    const double newRows = double(t.elapsed()) / 1000.0;
    t.restart();
    qint64 newBytes = 0;
    int blocks = 0;
    {
        reports::archive::ArchivePictures pictures(dm.pFIBdbUrv, dm.pFIBTrUrvSel, after);
        for (const auto &e : after) {
            newBytes += pictures.picture(e, false).size();
            newBytes += pictures.picture(e, true).size();
        }
        blocks = pictures.blocksRead();
    }
    const double newPictures = double(t.elapsed()) / 1000.0;
    std::printf("export of %lld passes, without pictures: before %.2f s, after %.2f s\n", qlonglong(after.size()), oldRows,
                newRows);
    std::printf("export of %lld passes, with pictures:    before %.2f s (%lld statements), after %.2f s (%d blocks); "
                "picture bytes %lld / %lld\n",
                qlonglong(after.size()), oldRows + oldPictures, qlonglong(before.size()) * 2, newRows + newPictures, blocks,
                oldBytes, newBytes);
    return 0;
}
