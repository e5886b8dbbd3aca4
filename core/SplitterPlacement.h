#pragma once

#include <QString>

class QSplitter;

namespace common {
class IniFile;
}

namespace core {

// The sizes of a window's panels (a splitter's parts), kept in the settings file in the
// window's section under `key` as "260,420,700". Restoring ignores a missing or damaged value
// and one of another number of panels; a null file does nothing.
void restoreSplitter(QSplitter *split, const common::IniFile *ini, const QString &section, const QString &key);
void saveSplitter(const QSplitter *split, common::IniFile *ini, const QString &section, const QString &key);

} // namespace core
