#pragma once

#include <exception>

namespace core {

// Shows an error caught in a window's handler as the program-wide exception hook would: the
// engine's foreign-key, unique-key and duplicate-value errors with the program's texts once
// the hook is installed (always outside the office program, as in tests), anything else with
// its own text.
void reportException(const std::exception &e);

} // namespace core
