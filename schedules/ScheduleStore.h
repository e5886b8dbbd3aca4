#pragma once

#include "schedules/Generation.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <QString>
#include <functional>

namespace db {
class Connection;
class Transaction;
}

// Reading schedule templates, the calendar and day rows, and writing day rows: the database
// side of generation, the builder, the browser and the copies. Every statement on BUFER
// names the session number as a bound parameter.
namespace schedules::store {

struct TemplateInfo
{
    int code = 0;
    QString name;
    int period = 0;
    Tolerances tol;
};

// The template's row; code 0 when there is none.
TemplateInfo loadTemplate(db::Connection &conn, db::Transaction &tr, int templateCode);
// The template's shifts ordered by name, each with its cycle rows ordered by NPP (empty
// times read as 00:00).
QVector<GenShift> loadShifts(db::Connection &conn, db::Transaction &tr, int templateCode);
// Holidays and the extra days off of from..to.
Calendar loadCalendar(db::Connection &conn, db::Transaction &tr, const QDate &from, const QDate &to);
// The FLOAT_DIN of a shift (0 when there is none).
int shiftFloatDin(db::Connection &conn, db::Transaction &tr, int shiftCode);
// A shift's standard times for a date: its cycle row of the date's ISO weekday, else its first
// cycle row; nullopt when the shift has none.
std::optional<DayTimes> standardTimes(db::Connection &conn, db::Transaction &tr, int shiftCode, const QDate &d);

// Names of shifts or templates by code, each read once (an error reads as an empty name).
class CachedNames
{
public:
    enum class Kind { Shift, Template };
    CachedNames(db::Connection &conn, db::Transaction &tr, Kind kind) : m_conn(conn), m_tr(tr), m_kind(kind) {}
    QString name(int code);
    void insert(int code, const QString &name) { m_names.insert(code, name); }

private:
    db::Connection &m_conn;
    db::Transaction &m_tr;
    Kind m_kind;
    QHash<int, QString> m_names;
};

// --- scratch rows (BUFER) of one session
DayRows readScratch(db::Connection &conn, db::Transaction &tr, int session);
QSet<QDate> scratchDates(db::Connection &conn, db::Transaction &tr, int session);
void deleteScratch(db::Connection &conn, db::Transaction &tr, int session);
void deleteScratchRange(db::Connection &conn, db::Transaction &tr, int session, const QDate &from, const QDate &to);
// Inserts the rows: times on each row's own date, the duration with it too (as generation does).
void insertScratch(db::Connection &conn, db::Transaction &tr, int session, const DayRows &rows,
                   const std::function<void()> &step = {});
// Copies a saved month's day rows into the session's scratch rows.
void fillScratchFromMonth(db::Connection &conn, db::Transaction &tr, int session, int grafCode);

// --- saved months
DayRows readMonth(db::Connection &conn, db::Transaction &tr, int grafCode);

// Generation as the builder runs it: first the range's scratch rows are deleted and the
// days of the period before the range that have none get zero rows (committed), then the
// generated rows are written in a second transaction. Throws db::Error; a failure of the
// second step leaves the range empty and the first step committed.
void writeGeneration(db::Connection &conn, int session, const Period &period, const GenerationInput &in,
                     const std::function<void()> &step = {});

} // namespace schedules::store
