#include "reports/Windows.h"

#include "core/WindowRegistry.h"
#include "reports/TFRepATerm.h"
#include "reports/TFTravel.h"

namespace reports {

void registerWindows()
{
    core::registerWindow(QStringLiteral("NInOut"), core::modalWindow<TFTravel>());
    core::registerWindow(QStringLiteral("NRepATerm"), core::modalWindow<TFRepATerm>());
}

} // namespace reports
