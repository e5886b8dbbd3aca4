#pragma once

#include <QString>

namespace common {
class IniFile;
}

// What the settings window computes and keeps in the settings file, apart from its widgets.
namespace core::factors {

// The settings-file part of the settings window.
struct FileSettings
{
    int photoMode = 0;          // "Params"/"Photo": 0 none, 1 camera, 2 scanner, 3 video camera
    QString service;            // "Params"/"Service": "TWAIN", "WIA", "DShow" or empty
    bool manualEntry = false;   // "Params"/"Ручной ввод"
    QString reportsPath;        // "Отчеты"/"Путь к отчетам", as typed
    bool sortByTabN = false;    // "Отчеты"/"Сортировка": "TABN" (else "FIO")
    int tabType = 1;            // "Отчеты"/"Тип табеля": TAB_REP.CODE
};

// Reads the keys with their defaults. A photo source outside 0..3 and a device interface other
// than the three known ones read as none.
FileSettings readFileSettings(const common::IniFile &ini);

// Writes the keys as the settings window saves them: a timesheet type of -1 (none chosen) is
// written as 1; an empty reports folder and an empty device interface are not written (the
// stored ones stay). False when the file could not be written. The window writes the report
// keys before the update mode and the photo keys after it; writeFileSettings does both.
bool writeReportSettings(common::IniFile &ini, const FileSettings &s);
bool writePhotoSettings(common::IniFile &ini, const FileSettings &s);
bool writeFileSettings(common::IniFile &ini, const FileSettings &s);

// The reports folder as the program uses it: with a trailing separator; empty stays empty.
QString withTrailingSeparator(const QString &path);

// Automatic update: KORV_PARAMS.DOUPDATE "0", "1" (from an HTTP server) or "2" (from a folder).
enum class UpdateMode { None = 0, Http = 1, Folder = 2 };
UpdateMode updateModeOf(const QString &doUpdate);
QString doUpdateText(UpdateMode mode);
// NEWVERSIONPASS for a mode: the path box of that mode, empty for None.
QString newVersionPass(UpdateMode mode, const QString &httpPath, const QString &folderPath);

// Night and evening hours: the time of day of a day count, and the end of an interval given
// by its start and length (both by their time of day only) as "hh:nn", or "__:__" when the sum
// is not positive.
double timeOfDay(double dayCount);
QString endTimeText(double start, double length);

// Longest texts the settings window stores.
constexpr int NotationMaxLength = 10;      // NMDAY ... NMNUV
constexpr int EveningNameMaxLength = 40;   // ENAME
constexpr int UpdatePathMaxLength = 255;   // NEWVERSIONPASS
constexpr int KindNameMaxLength = 100;     // CLITYPES.KIND_OPIS

} // namespace core::factors
