#pragma once

#include <QString>

class QWidget;

namespace common {
class IniFile;
}

namespace core {

// A window's position, size and maximised state, kept in the settings file in the section
// named after the window ("TFFactors") under the keys "Left", "Top", "Width", "Height" and
// "Maximized". Restoring ignores a stored size that is not positive and a position that no
// screen shows; a null file does nothing.
void restorePlacement(QWidget *window, const common::IniFile *ini, const QString &section);
void savePlacement(const QWidget *window, common::IniFile *ini, const QString &section);

} // namespace core
