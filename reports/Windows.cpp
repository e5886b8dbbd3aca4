/*
 * Ties window names to the report window classes in the core registry; registerWindows() has to
 * run before these names can be found there.
 */
#include "reports/Windows.h"

#include "core/WindowRegistry.h"
#include "reports/TFDisturb.h"
#include "reports/TFParRep.h"
#include "reports/TFPresent.h"
#include "reports/TFRepATerm.h"
#include "reports/TFRepAbs.h"
#include "reports/TFSumZvit.h"
#include "reports/TFTabInOut.h"
#include "reports/TFTravel.h"

namespace reports {

void registerWindows()
{
    core::registerWindow(QStringLiteral("NDisturb"), core::modalWindow<TFDisturb>());
    core::registerWindow(QStringLiteral("NPresent"), core::modalWindow<TFPresent>());
    core::registerWindow(QStringLiteral("NRepAbs"), core::modalWindow<TFRepAbs>());
    // The name does not always follow the class: NRep1 is TFParRep, NRep2 is TFSumZvit and NInOut
    // is TFTravel, so look a window up here and not by its name.
    core::registerWindow(QStringLiteral("NRep1"), core::modalWindow<TFParRep>());
    core::registerWindow(QStringLiteral("NRep2"), core::modalWindow<TFSumZvit>());
    core::registerWindow(QStringLiteral("NInOut"), core::modalWindow<TFTravel>());
    core::registerWindow(QStringLiteral("NRepATerm"), core::modalWindow<TFRepATerm>());
    core::registerWindow(QStringLiteral("NTabInOut"), core::modalWindow<TFTabInOut>());
}

} // namespace reports
