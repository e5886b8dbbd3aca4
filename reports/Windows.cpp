#include "reports/Windows.h"

#include "core/WindowRegistry.h"

namespace reports {

void registerWindows()
{
}

} // namespace reports
