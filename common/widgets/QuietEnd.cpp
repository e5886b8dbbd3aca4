#include "common/widgets/QuietEnd.h"

#include <QWidget>

namespace common {

void quietEnd(QWidget *window)
{
    // QObject's and QWidget's destructors let destroyed() through whatever is blocked, so the
    // parts that watch each other (a view and its model) still hear of it.
    const QList<QObject *> parts = window->findChildren<QObject *>();
    for (QObject *part : parts)
        part->blockSignals(true);
}

} // namespace common
