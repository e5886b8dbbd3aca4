#pragma once

#include <QString>
#include <functional>

namespace db {

// Reports how far a long database job has come: `done` of `total` steps, and what it is
// doing now. May be empty. Called on the thread that runs the job.
using ProgressFn = std::function<void(qint64 done, qint64 total, const QString &step)>;

} // namespace db
