#include "schedules/Windows.h"

#include "core/WindowRegistry.h"
#include "schedules/TFBrigade.h"
#include "schedules/TFCliGr.h"

namespace schedules {

void registerWindows()
{
    core::registerWindow(QStringLiteral("NGroup"), core::modalWindow<TFCliGr>());
    core::registerWindow(QStringLiteral("NBrig"), core::modalWindow<TFBrigade>());
}

} // namespace schedules
