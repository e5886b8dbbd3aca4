#include "timeacc/Windows.h"

#include "core/WindowRegistry.h"

namespace timeacc {

void registerWindows()
{
}

} // namespace timeacc
