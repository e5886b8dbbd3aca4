/*
 * Keeps a process-wide table from menu item name to the function that opens its window;
 * registering a name again replaces its opener.
 */
#include "core/WindowRegistry.h"

#include <QHash>

namespace core {

namespace {
QHash<QString, WindowOpener> &registry()
{
    static QHash<QString, WindowOpener> r;
    return r;
}
} // namespace

void registerWindow(const QString &itemName, WindowOpener opener)
{
    registry().insert(itemName, std::move(opener));
}

bool hasWindow(const QString &itemName)
{
    return registry().contains(itemName);
}

QStringList registeredWindows()
{
    QStringList out = registry().keys();
    out.sort();
    return out;
}

bool openWindow(const QString &itemName, QWidget *owner)
{
    // An unknown name gives an empty function, which tests false below.
    const WindowOpener opener = registry().value(itemName);
    if (!opener)
        return false;
    opener(owner);
    return true;
}

} // namespace core
