#pragma once

#include "db/Error.h"

namespace db {

// Another transaction holds, or has just changed, the row this one writes: nothing of the
// change is stored and it can simply be tried again.
inline bool isWriteConflict(const Error &e) noexcept
{
    return e.hasCode(code::Deadlock) || e.hasCode(code::LockConflict) || e.hasCode(code::LockTimeout);
}

// The row this transaction writes or locks was deleted by another transaction, which it waited
// for and which then committed: nothing of the change is stored.
inline bool isRowErased(const Error &e)
{
    return e.hasCode(code::EngineText) && e.message().contains(QLatin1String("erased record"));
}

} // namespace db
