#pragma once

#include "schedules/Deviations.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace db {
class Connection;
}

// What the leave-pass and overtime windows read of one employee-day.
namespace schedules::deviations {

// The employee's schedule row of a date with what the day view shows beside it.
struct DayRecord
{
    DayRow row;
    QString shift;        // the shift's NAIM_K, empty when none
    int pIn = 0;          // tolerances shown in the leave-pass dialog
    int rOut = 0;
    int maxAb = 0;
    QVariant zone;        // GRAPHS.COD_KONT (null: every door counts)
};

// The TIMETABLE row of the date under the employee's GRAPHS row of its month; none when the
// month or the day has no row.
std::optional<DayRecord> readDay(db::Connection &conn, int userId, const QDate &date);

struct PassEvent
{
    QDateTime moment;
    int event = 0;        // 7, 8, 166, 167
    QString point;        // POBJ_TEXT
};

// The word for a pass event ("вход", "выход", "въезд", "выезд").
QString eventWord(int event);

// The pass events of the (at most two) cards the employee held during from..to, in time order;
// with a zone only those at its sensors. *hadCard is false when he held no card then.
QList<PassEvent> readEvents(db::Connection &conn, int userId, const QDateTime &from, const QDateTime &to,
                            const QVariant &zone, bool *hadCard);

// Another overtime record (not `code`) of the employee with the same accounting date and kind.
bool overtimeDuplicate(db::Connection &conn, int userId, const QDate &date, const QString &type, int code);

} // namespace schedules::deviations
