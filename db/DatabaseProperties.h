#pragma once

#include "db/Connection.h"

namespace db {

// Forced writes: with them on, the engine writes every changed page through to the disk at
// once (the safe setting of a working database); off, the system's cache decides (much
// faster for bulk loads into a new database, and for test databases). Changed through the
// engine's service manager, for an embedded file or on a server alike; the database may be
// attached meanwhile, but an attachment keeps the mode it was opened with until it attaches
// again. Throws db::Error.
void setForcedWrites(const ConnectParams &params, bool on);

} // namespace db
