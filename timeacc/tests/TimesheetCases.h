#pragma once

// Employee-days of March 2024 for the tables of cases of the timesheet layouts: an 8:00-17:00
// shift with an hour's lunch (a norm of 8:00), or a day off, and what the day analysis made of
// it. March 2024: the 1st a Friday, the 2nd and 3rd a weekend.

#include "timeacc/MonthLoader.h"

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
