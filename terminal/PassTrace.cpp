/*
 * Defines the pass trace's logging category, by default from warnings up.
 */
#include "terminal/PassTrace.h"

namespace term {

Q_LOGGING_CATEGORY(lcPass, "korv.terminal.pass", QtWarningMsg)

} // namespace term
