#pragma once

#include <QString>

class QWidget;

namespace common {
class IniFile;
}

namespace core {

// A window's position, size and maximised state, kept in the settings file in the section
// named after the window ("TFFactors") under the keys "Left", "Top", "Width", "Height" and
// "Maximized". Restoring ignores a stored size that is not positive and pulls a window that
// lies partly or wholly off the screens whole onto the screen that shows most of it (made
// smaller when it is larger than that screen); a null file does nothing.
void restorePlacement(QWidget *window, const common::IniFile *ini, const QString &section);
// Centres a window on its screen (a dialog whose owner is not shown yet would otherwise be
// centred on the owner's future place).
void centreOnScreen(QWidget *window);
void savePlacement(const QWidget *window, common::IniFile *ini, const QString &section);

} // namespace core
