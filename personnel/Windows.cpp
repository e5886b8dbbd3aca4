#include "personnel/Windows.h"

#include "core/WindowRegistry.h"

namespace personnel {

void registerWindows()
{
}

} // namespace personnel
