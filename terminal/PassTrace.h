#pragma once

#include <QLoggingCategory>

namespace term {

// The way of each pass through the terminal (card taken, dialog open, saved, committed,
// settled after a lost connection), for tracing where its time goes and for the tests that
// follow a running terminal from outside. Off unless enabled, e.g. with
// QT_LOGGING_RULES="korv.terminal.pass.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcPass)

} // namespace term
