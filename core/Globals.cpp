/*
 * Gives the program-wide settings, the operator's data and the session number their storage and
 * first values. Until start-up sets them, readers see these: a null settings file, empty rights
 * and departments, and operator 0.
 */
#include "core/Globals.h"

QString GProgDir;
QString GIniPath;
common::IniFile *GIniFile = nullptr;
QString GHelpFile;
QString GReportsPath;
QString GExcelProgID = QStringLiteral("Excel.Application");
bool GRusLang = true;
QString GVersionText;
int GFireKind = 4;
QString GFireKindName;
QString GNmWEnd;
bool GNightOn = false;
double GNightBeg = 0;
double GNightLen = 0;
bool GEvenOn = false;
double GEvenBeg = 0;
double GEvenLen = 0;
QString GEvenName;
bool GNoOutTruancy = false;
bool GMultiDin = false;
bool GManualEntry = false;
int GPhotoMode = 0;
int GDefLevel = 0;

int GOperCode = 0;
QString GOperNick;
QString GOperShortName;
QString GRights;
QString GOperDeps;
QString GWorkDeps;

int GSessionNo = 0;
