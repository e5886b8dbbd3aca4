#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace core {

// The windows that the main menu opens, by the name of their menu item ("NSDep", "NShabl").
// Each office folder registers its own windows in its registerWindows() (personnel/Windows.h,
// schedules/Windows.h, ...), which the program entry calls once; the main window enables
// exactly the items that have a window and opens it, modally with the main window as owner.
using WindowOpener = std::function<void(QWidget *owner)>;

void registerWindow(const QString &itemName, WindowOpener opener);
bool hasWindow(const QString &itemName);
// The items that have a window, by name.
QStringList registeredWindows();
// Opens the item's window; false when none is registered.
bool openWindow(const QString &itemName, QWidget *owner);

// The usual opener: creates the window with the owner, runs it modally and frees it.
template<typename Window>
WindowOpener modalWindow()
{
    return [](QWidget *owner) {
        Window w(owner);
        w.exec();
    };
}

} // namespace core
