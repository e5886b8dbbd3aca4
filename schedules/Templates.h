#pragma once

namespace db {
class Connection;
class Transaction;
}

// The template window's changes that touch several rows, each in one transaction.
namespace schedules::templates {

// Brings a shift's cycle rows to `period`: the highest-numbered rows beyond it are deleted,
// and rows with empty times are added after the last one. A period of 0 or less changes
// nothing (the window refuses such periods).
void resizeCycleRows(db::Connection &conn, db::Transaction &tr, int shiftCode, int period);
// resizeCycleRows for every shift of the template, committed together.
void resizeTemplate(db::Connection &conn, int templateCode, int period);
// The shift "Без смен" of a new template with its `period` empty cycle rows; returns its code.
int addFirstShift(db::Connection &conn, int templateCode, int period);
// Overwrites the times of the cycle rows npp+1 .. npp+count that exist with those of row npp.
void replicateCycleRow(db::Connection &conn, int shiftCode, int npp, int count);
// Whether month schedules were made from the template / day rows refer to the shift.
bool templateInUse(db::Connection &conn, db::Transaction &tr, int templateCode);
bool shiftInUse(db::Connection &conn, db::Transaction &tr, int shiftCode);

} // namespace schedules::templates
