#include "schedules/Windows.h"

#include "core/WindowRegistry.h"

namespace schedules {

void registerWindows()
{
}

} // namespace schedules
