/*
 * Serves the time from one mutex-guarded global: that value while it is valid, otherwise the
 * system clock.
 */
#include "common/Clock.h"

#include <QMutex>

namespace common {

namespace {
QMutex g_mutex;
QDateTime g_fixed;
}

QDateTime now()
{
    QMutexLocker lock(&g_mutex);
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void setFixedNow(const QDateTime &dt)
{
    QMutexLocker lock(&g_mutex);
    g_fixed = dt;
}

void advanceFixedNow(qint64 msecs)
{
    QMutexLocker lock(&g_mutex);
    // On the real clock this does nothing.
    if (g_fixed.isValid())
        g_fixed = g_fixed.addMSecs(msecs);
}

} // namespace common
