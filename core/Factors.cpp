/*
 * Converts between the settings window's values and their stored or displayed form. Reading
 * replaces unusable photo settings with "none", and writing is split into a report part and a
 * photo part that the window can call separately. The remaining functions are plain conversions
 * without shared state: the reports folder, the update mode and its path, and the times of day for
 * night and evening hours.
 */
#include "core/Factors.h"

#include "common/IniFile.h"
#include "core/IniKeys.h"

#include <cmath>

namespace core::factors {

namespace {
const QString kTabN = QStringLiteral("TABN");
const QString kFio = QStringLiteral("FIO");

bool knownService(const QString &s)
{
    // The comparison is case-sensitive: "twain" is not accepted.
    return s == u"TWAIN" || s == u"WIA" || s == u"DShow";
}
} // namespace

FileSettings readFileSettings(const common::IniFile &ini)
{
    using namespace core::ini;
    FileSettings s;
    s.photoMode = ini.readInteger(ParamsPhoto.section(), ParamsPhoto.key(), 0);
    if (s.photoMode < 0 || s.photoMode > 3)
        s.photoMode = 0;
    s.service = ini.readString(ParamsService.section(), ParamsService.key());
    if (!knownService(s.service))
        s.service.clear();
    s.manualEntry = ini.readBool(ParamsManual.section(), ParamsManual.key(), false);
    s.reportsPath = ini.readString(ReportsPath.section(), ReportsPath.key());
    // Any stored value other than "FIO" means sorting by TABN; a missing key gives "FIO".
    s.sortByTabN = ini.readString(ReportsSort.section(), ReportsSort.key(), kFio) != kFio;
    s.tabType = ini.readInteger(ReportsTabType.section(), ReportsTabType.key(), 1);
    return s;
}

bool writeReportSettings(common::IniFile &ini, const FileSettings &s)
{
    using namespace core::ini;
    bool ok = ini.writeInteger(ReportsTabType.section(), ReportsTabType.key(), s.tabType == -1 ? 1 : s.tabType);
    // The write stands before `&& ok` so that it still runs after an earlier one has failed.
    if (!s.reportsPath.isEmpty())
        ok = ini.writeString(ReportsPath.section(), ReportsPath.key(), s.reportsPath) && ok;
    ok = ini.writeString(ReportsSort.section(), ReportsSort.key(), s.sortByTabN ? kTabN : kFio) && ok;
    return ok;
}

bool writePhotoSettings(common::IniFile &ini, const FileSettings &s)
{
    using namespace core::ini;
    bool ok = true;
    if (!s.service.isEmpty())
        ok = ini.writeString(ParamsService.section(), ParamsService.key(), s.service) && ok;
    ok = ini.writeInteger(ParamsPhoto.section(), ParamsPhoto.key(), s.photoMode) && ok;
    ok = ini.writeBool(ParamsManual.section(), ParamsManual.key(), s.manualEntry) && ok;
    return ok;
}

bool writeFileSettings(common::IniFile &ini, const FileSettings &s)
{
    // The result is kept in a variable so that the photo keys are written even if the report keys
    // failed.
    const bool reports = writeReportSettings(ini, s);
    return writePhotoSettings(ini, s) && reports;
}

QString withTrailingSeparator(const QString &path)
{
    // Either kind of slash counts as a separator, but the one added is always "/".
    if (path.isEmpty() || path.endsWith(u'/') || path.endsWith(u'\\'))
        return path;
    return path + u'/';
}

UpdateMode updateModeOf(const QString &doUpdate)
{
    if (doUpdate == u"1")
        return UpdateMode::Http;
    if (doUpdate == u"2")
        return UpdateMode::Folder;
    return UpdateMode::None;
}

// The enum's numbers are the stored texts, so they must stay in step with updateModeOf.
QString doUpdateText(UpdateMode mode) { return QString::number(int(mode)); }

QString newVersionPass(UpdateMode mode, const QString &httpPath, const QString &folderPath)
{
    switch (mode) {
    case UpdateMode::Http: return httpPath;
    case UpdateMode::Folder: return folderPath;
    case UpdateMode::None: break;
    }
    return {};
}

double timeOfDay(double dayCount)
{
    // Whole days and the sign are dropped: 1.25 and -1.25 both give 0.25, which is 06:00.
    return std::fabs(dayCount - std::trunc(dayCount));
}

QString endTimeText(double start, double length)
{
    const double sum = timeOfDay(start) + timeOfDay(length);
    if (sum <= 0)
        return QStringLiteral("__:__");
    // Rounding to minutes comes before the remainder, so 23:59:40 becomes 00:00 and not 24:00. A
    // start of 0.9375 (22:30) and a length of 0.25 (6 hours) give 1710 minutes, then 270, shown as
    // "04:30".
    const long minutes = std::lround(sum * 24 * 60) % (24 * 60);
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace core::factors
