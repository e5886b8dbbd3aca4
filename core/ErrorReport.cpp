/*
 * Hands the error to showException with the state of the exception hook; without a KorvApplication
 * the hook counts as installed.
 */
#include "core/ErrorReport.h"

#include "core/KorvApplication.h"

#include <QCoreApplication>

namespace core {

void reportException(const std::exception &e)
{
    const auto *app = qobject_cast<const KorvApplication *>(QCoreApplication::instance());
    showException(e, app ? app->exceptionHookInstalled() : true);
}

} // namespace core
