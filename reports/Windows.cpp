#include "reports/Windows.h"

#include "core/WindowRegistry.h"
#include "reports/TFRepATerm.h"

namespace reports {

void registerWindows()
{
    core::registerWindow(QStringLiteral("NRepATerm"), core::modalWindow<TFRepATerm>());
}

} // namespace reports
