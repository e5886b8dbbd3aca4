#pragma once

#include <QString>
#include <memory>

namespace common {
class IniFile;
}

// Program-wide settings of the office program, set at start-up and by the settings window.
// Engines and loaders take what they need as arguments; windows read these.
extern QString GProgDir;            // folder of the executable, with a trailing "/"
extern QString GIniPath;            // GProgDir + "Korvantis.INI"
extern common::IniFile *GIniFile;   // the settings file, open for the whole run
extern QString GHelpFile;           // folder of the help pages
extern QString GReportsPath;        // folder for report files, with a trailing "/"
extern QString GExcelProgID;        // kept for the reports; the desktop's spreadsheet program opens them
extern bool GRusLang;               // reports in Russian (else Ukrainian)
extern QString GVersionText;        // "Версия a.b.c.d" (Ukrainian form when reports are Ukrainian)
extern int GFireKind;               // employee kind of dismissed staff
extern QString GFireKindName;
extern QString GNmWEnd;
extern bool GNightOn;
extern double GNightBeg;            // day counts, as the time accounting computes
extern double GNightLen;
extern bool GEvenOn;
extern double GEvenBeg;
extern double GEvenLen;
extern QString GEvenName;
extern bool GNoOutTruancy;
extern bool GMultiDin;
extern bool GManualEntry;
extern int GPhotoMode;
extern int GDefLevel;

// The logged-in operator.
extern int GOperCode;
extern QString GOperNick;
extern QString GOperShortName;
extern QString GRights;             // rights letters or "ALL"
extern QString GOperDeps;           // "ALL" or department codes as stored
extern QString GWorkDeps;           // "ALL" or the operator's departments with all descendants

// This run's session number (keys the scratch rows of BUFER and TABCALC).
extern int GSessionNo;
