#pragma once

#include "common/widgets/Messages.h"

#include <exception>

namespace core {

// The message for an error that reached a window's handler or the message loop: its kind and
// text. With the hook installed the engine's foreign-key, unique-key and duplicate-value
// errors get the program's texts (information); a refusal (common::Refused) is a warning with its
// text; everything else is an error with the exception's own text.
ShownMessage messageForException(const std::exception &e, bool hookInstalled);
// Shows it through the message helpers.
void showException(const std::exception &e, bool hookInstalled);

// Whether the program's exception hook is installed. Until a program says otherwise (the
// office program clears it at its start and sets it once the start-up has run) it counts as
// installed, as in the tests and in the terminal.
void setExceptionHookInstalled(bool on);
bool exceptionHookInstalled();

// Shows an error caught in a window's handler as the program-wide exception hook would.
void reportException(const std::exception &e);

} // namespace core
