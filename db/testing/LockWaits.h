#pragma once

#include "db/Connection.h"

#include <QString>
#include <functional>

namespace dbtest {

// Orders two operators of a test without sleeping: the test goes on once the other
// connection is seen, through the engine's monitoring tables, waiting for a row lock that
// another transaction holds, however loaded the machine is.
//
//     std::thread b([&] { outcome = writeOnOwnConnection(); done = true; });
//     QVERIFY(dbtest::waitForLockWait(tdb.params(), [&] { return done.load(); }));
//     holder.commit();   // B was waiting for it
//
// True when another attachment of the database has a statement running that waits on a
// record lock now; `sqlPart`, when given, picks the statement (or the trigger or procedure it
// runs) by a piece of its text. Observed on a connection of its own. False when `finished`
// says the other side ended without waiting (a missing lock), or after `timeoutMs`.
bool waitForLockWait(const db::ConnectParams &params, const std::function<bool()> &finished = {},
                     const QString &sqlPart = {}, int timeoutMs = 120000);

} // namespace dbtest
