#pragma once

#include <QString>

// Every section and key of the office program's settings file "Korvantis.INI", in one place.
// Readers pass the defaults noted beside each key.
namespace core::ini {

struct Key
{
    const char16_t *sectionName;
    const char16_t *keyName;
    QString section() const { return QString::fromUtf16(sectionName); }
    QString key() const { return QString::fromUtf16(keyName); }
};

// Database connection (the password scrambled) and the last operator who tried to log in.
inline constexpr Key LoginDatabase{u"LoginU", u"Database"};   // "localhost:" + program folder + "DB/urv.fdb"
inline constexpr Key LoginUserName{u"LoginU", u"UserName"};   // "SYSDBA"
inline constexpr Key LoginPassword{u"LoginU", u"Password"};   // empty
inline constexpr Key LoginTimeKeeper{u"Login", u"TimeKeeper"};   // empty

// Photo source and card codes.
inline constexpr Key ParamsPhoto{u"Params", u"Photo"};         // 0 none, 1 camera, 2 scanner, 3 video camera
inline constexpr Key ParamsService{u"Params", u"Service"};     // "TWAIN", "WIA", "DShow" or empty
inline constexpr Key ParamsManual{u"Params", u"Ручной ввод"};  // Boolean, false
inline constexpr Key ParamsIntent{u"Params", u"Intent"};       // 1
inline constexpr Key ParamsResolutionX{u"Params", u"ResolutionX"};   // 0
inline constexpr Key ParamsResolutionY{u"Params", u"ResolutionY"};   // 0
inline constexpr Key ParamsExtX{u"Params", u"ExtX"};           // 0
inline constexpr Key ParamsExtY{u"Params", u"ExtY"};           // 0

// Reports.
inline constexpr Key ReportsPath{u"Отчеты", u"Путь к отчетам"};   // empty: the program folder
inline constexpr Key ReportsSort{u"Отчеты", u"Сортировка"};       // "FIO" or "TABN"; "FIO"
inline constexpr Key ReportsTabType{u"Отчеты", u"Тип табеля"};    // TAB_REP.CODE; 1
inline constexpr Key ReportsShowTabN{u"Отчеты", u"Отображать таб.№"};          // "Да"/"Нет"
inline constexpr Key ReportsShowBrigade{u"Отчеты", u"Отображать код бригады"};  // "Да"/"Нет"
inline constexpr Key ReportsShowShift{u"Отчеты", u"Отображать смену"};          // "Да"/"Нет"

// Card reader.
inline constexpr Key ReaderPort{u"Считыватель", u"Порт"};
inline constexpr Key ReaderType{u"Считыватель", u"Тип"};
inline constexpr Key ReaderMode{u"Считыватель", u"Режим"};         // 7
inline constexpr Key ReaderTimeout{u"Считыватель", u"Тайм аут"};   // 3000 (500 in the card windows)
inline constexpr Key ReaderDelay{u"Считыватель", u"Задержка"};     // 10000
inline constexpr Key ReaderHid{u"Считыватель", u"HID"};            // Boolean, false

// Windows and their remembered values.
inline constexpr Key UserCardManual{u"TFUserCard", u"Manual"};     // Boolean, false
inline constexpr Key DSPackItem{u"DSPack", u"Item"};               // 0
inline constexpr Key DSPackFilter{u"DSPack", u"Filter"};           // -1
inline constexpr Key SchedulesZeroOnHoliday{u"Графики", u"Нулевой в праздник"};   // "Да"/"Нет"
inline constexpr Key SearchMonth{u"Поиск", u"Месяц"};              // 0
inline constexpr Key SearchYear{u"Поиск", u"Год"};                 // 2003
inline constexpr Key DeleteMonth1{u"Удаление", u"Месяц1"};         // 0
inline constexpr Key DeleteYear1{u"Удаление", u"Год1"};            // last year
inline constexpr Key DeleteMonth2{u"Удаление", u"Месяц2"};         // 0
inline constexpr Key DeleteYear2{u"Удаление", u"Год2"};            // this year
inline constexpr Key ViewIntervalFrom{u"Интервал просмотра", u"от"};   // 1
inline constexpr Key ViewIntervalTo{u"Интервал просмотра", u"до"};     // 1
inline constexpr Key DefReportDepartment{u"DefReport", u"Departm"};    // 0
inline constexpr Key DefReportDepIn{u"DefReport", u"DepIn"};           // Boolean, false
inline constexpr Key TimesheetMonth{u"Табель", u"Месяц"};          // -1
inline constexpr Key TimesheetYear{u"Табель", u"Год"};             // 0 or this year
inline constexpr Key TimesheetDepartment{u"Табель", u"Отдел"};     // 0
inline constexpr Key InOutGroupByBrigade{u"TFTabInOut", u"ChBrig"};   // Boolean, false

// The key "AutoFrame" (Boolean, false) of the photo editors' sections "TFEditPict",
// "FEditTwain", "TFEditTwain", "TFEditVideo"; the keys "Отдел" (0) and "Вложенные"
// (Boolean, false) of the report sections "TFDisturb", "TFPresent", "TFSumZvit"; the key
// "Отдел" (0) of "TFParRep". Their section is the window's name.
inline constexpr const char16_t *AutoFrameKey = u"AutoFrame";
inline constexpr const char16_t *ReportDepartmentKey = u"Отдел";
inline constexpr const char16_t *ReportNestedKey = u"Вложенные";

} // namespace core::ini
