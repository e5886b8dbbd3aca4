/*
 * Ties string keys to functions that open the schedule dialogs, so that an opener needs just the
 * key and not the window's header. registerWindows makes one registry entry per window and keeps
 * no state of its own; it has to run before a key is looked up.
 */
#include "schedules/Windows.h"

#include "core/WindowRegistry.h"
#include "schedules/TFAbsent.h"
#include "schedules/TFBrigade.h"
#include "schedules/TFCliGr.h"
#include "schedules/TFDelGraf.h"
#include "schedules/TFGraf.h"
#include "schedules/TFHoliday.h"
#include "schedules/TFLPass.h"
#include "schedules/TFMoveHol.h"
#include "schedules/TFOverTime.h"
#include "schedules/TFShabl.h"
#include "schedules/TFShortDay.h"
#include "schedules/TFSumTime.h"
#include "schedules/TFWEnd.h"
#include "schedules/TFTipAb.h"

namespace schedules {

void registerWindows()
{
    // The key is plain text: a misspelt one still compiles, so it has to stay equal to the key the
    // caller uses.
    core::registerWindow(QStringLiteral("NGroup"), core::modalWindow<TFCliGr>());
    core::registerWindow(QStringLiteral("NBrig"), core::modalWindow<TFBrigade>());
    core::registerWindow(QStringLiteral("NShabl"), core::modalWindow<TFShabl>());
    core::registerWindow(QStringLiteral("NGraf"), core::modalWindow<TFGraf>());
    core::registerWindow(QStringLiteral("NHol"), core::modalWindow<TFHoliday>());
    core::registerWindow(QStringLiteral("NWEnd"), core::modalWindow<TFWEnd>());
    core::registerWindow(QStringLiteral("NRTime"), core::modalWindow<TFSumTime>());
    core::registerWindow(QStringLiteral("NSDay"), core::modalWindow<TFShortDay>());
    core::registerWindow(QStringLiteral("NMoveHol"), core::modalWindow<TFMoveHol>());
    // Passes the window's own function instead of the modalWindow template, so a change to
    // modalWindow does not affect this entry.
    core::registerWindow(QStringLiteral("NDelGr"), &TFDelGraf::run);
    core::registerWindow(QStringLiteral("NTpAbs"), core::modalWindow<TFTipAb>());
    core::registerWindow(QStringLiteral("NAbs"), core::modalWindow<TFAbsent>());
    core::registerWindow(QStringLiteral("NLPass"), core::modalWindow<TFLPass>());
    core::registerWindow(QStringLiteral("NOver"), core::modalWindow<TFOverTime>());
}

} // namespace schedules
