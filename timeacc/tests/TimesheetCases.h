#pragma once

// Employee-days of March 2024 for the tables of cases of the timesheet layouts: an 8:00-17:00
// shift with an hour's lunch (a norm of 8:00), or a day off, and what the day analysis made of
// it. March 2024: the 1st a Friday, the 2nd and 3rd a weekend.

#include "timeacc/MonthLoader.h"
#include "timeacc/Tabel1.h"

#include "common/DayCount.h"
#include "common/Workbook.h"

#include <QList>
#include <QVariant>
#include <QVector>
#include <QtTest>

#include <tuple>

namespace timeacc::tests {

inline const QDate March(2024, 3, 1);

inline QDate mar(int d)
{
    return QDate(2024, 3, d);
}

inline double at(const QDate &d, int h, int m = 0)
{
    return common::toDayCount(d) + h * kHour + m * kMinute;
}

inline DayOutcome day(int d, bool norm = true)
{
    DayOutcome o;
    o.userId = 7;
    o.date = mar(d);
    o.status = DayOutcome::Analysed;
    o.input.dr = common::toDayCount(o.date);
    if (norm) {
        o.input.dBegin = at(o.date, 8);
        o.input.endD = at(o.date, 17);
        o.input.dn = at(o.date, 12);
        o.input.dk = at(o.date, 13);
        o.result.DNorma = 8 * kHour;
    } else {
        o.input.dBegin = o.input.endD = o.input.dn = o.input.dk = at(o.date, 0);
    }
    o.input.codS = 5;
    return o;
}

inline DayOutcome worked(int d, int h, int m = 0, bool norm = true)
{
    DayOutcome o = day(d, norm);
    o.result.PDur = h * kHour + m * kMinute;
    return o;
}

inline DayOutcome withLeave(DayOutcome o, int h)
{
    o.result.NOUv = h * kHour;
    return o;
}

inline DayOutcome absent(DayOutcome o, int code, const char *name, const char *wTime, const char *wDay = "0",
                         const char *pDay = "0")
{
    AbsenceRow a;
    a.codAbs = code;
    a.naimK = QString::fromUtf8(name);
    a.wTime = QString::fromUtf8(wTime);
    a.wDay = QString::fromUtf8(wDay);
    a.pDay = QString::fromUtf8(pDay);
    o.input.absences = {a};
    return o;
}

inline DayOutcome status(int d, DayOutcome::Status s)
{
    DayOutcome o;
    o.userId = 7;
    o.date = mar(d);
    o.status = s;
    return o;
}

using Cells = QList<std::tuple<int, int, QVariant>>;   // row, column, value (invalid: empty cell)

struct Period
{
    int from, to;
};

// Each expected cell of a block: empty, the text, or the number.
inline void checkCells(const common::Block &block, const Cells &cells)
{
    for (const auto &[r, c, v] : cells) {
        const common::CellValue &cell = block(r, c);
        const QByteArray where = QByteArray::number(r) + ',' + QByteArray::number(c) + ": " + cell.toString().toUtf8();
        if (!v.isValid())
            QVERIFY2(cell.isEmpty(), where.constData());
        else if (v.typeId() == QMetaType::QString)
            QCOMPARE(cell.toString(), v.toString());
        else {
            QVERIFY2(cell.type() == common::CellValue::Type::Number, where.constData());
            QCOMPARE(cell.number(), v.toDouble());
        }
    }
}

} // namespace timeacc::tests

Q_DECLARE_METATYPE(QVector<timeacc::DayOutcome>)
Q_DECLARE_METATYPE(timeacc::tests::Cells)
Q_DECLARE_METATYPE(QList<timeacc::tests::Period>)

namespace timeacc::tests {

// One row of a table of employee months: the day outcomes, the periods of the month they fall
// in, the truancy kinds (NN 1..3) the type has a column for, the cells expected and the error
// lines. The timesheets whose block takes its periods one by one share it.
struct EmployeeMonthCase
{
    QVector<DayOutcome> days;
    QList<Period> periods;
    QList<int> columnsNN;
    Cells cells;
    QStringList errors;

    // The table's columns, in the `_data` function.
    static void addColumns()
    {
        QTest::addColumn<QVector<DayOutcome>>("days");
        QTest::addColumn<QList<Period>>("periods");
        QTest::addColumn<QList<int>>("columnsNN");   // which NN kinds the type has
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<QStringList>("errors");
    }
    // The current row, in the test function.
    static EmployeeMonthCase fetch()
    {
        QFETCH(QVector<DayOutcome>, days);
        QFETCH(QList<Period>, periods);
        QFETCH(QList<int>, columnsNN);
        QFETCH(Cells, cells);
        QFETCH(QStringList, errors);
        return {days, periods, columnsNN, cells, errors};
    }

    // The type's columns without those of the truancy kinds the row leaves out.
    QVector<tabel1::TotalsColumn> columns(const QVector<tabel1::TotalsColumn> &standard) const
    {
        QVector<tabel1::TotalsColumn> out;
        for (const tabel1::TotalsColumn &c : standard)
            if (c.nn == 0 || columnsNN.contains(c.nn))
                out << c;
        return out;
    }

    // Each period added to the employee's block, the block finished; its error lines and cells
    // checked.
    template <class Block>
    void check(Block &block, const QString &name) const
    {
        QStringList got;
        for (const Period &p : periods)
            block.addPeriod(name, days, mar(p.from), mar(p.to), got);
        block.finish();
        QCOMPARE(got, errors);
        checkCells(block.cells(), cells);
    }
};

} // namespace timeacc::tests
