#include "timeacc/Windows.h"

#include "timeacc/TFParReports.h"
#include "timeacc/TFTabForm.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/WindowRegistry.h"

namespace timeacc {

void registerWindows()
{
    // The timesheet opens on the type the settings file names (1 without one).
    core::registerWindow(QStringLiteral("NTab"), [](QWidget *owner) {
        TFTabForm w(owner);
        w.setType(GIniFile ? GIniFile->readInteger(core::ini::ReportsTabType.section(), core::ini::ReportsTabType.key(), 1) : 1);
        w.exec();
    });
    core::registerWindow(QStringLiteral("NTItog"), [](QWidget *owner) {
        TFParReports w(owner);
        w.exec();
    });
}

} // namespace timeacc
