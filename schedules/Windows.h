#pragma once

namespace schedules {

// Registers the windows of this folder that the office program's main menu opens
// (core/WindowRegistry.h). Called once by the program entry.
void registerWindows();

} // namespace schedules
