#pragma once

#include <QString>

// The desktop's program for spreadsheets and the texts that speak of it. One text says that
// a finished workbook could not be handed to it: every report shows cannotCallSpreadsheet()
// (the report runs through timeacc::ReportRun::finish), none words its own.

namespace core {

// The name of the application the desktop opens .xlsx workbooks with (from the desktop's
// default applications, else its cache of them; the Russian name of its entry when it has
// one), "" when the desktop names none.
QString spreadsheetProgram();
// "Не удается вызвать <program>!", or "... программу электронных таблиц!" when none is named.
QString cannotCallSpreadsheet();
// For buttons: "в <program>", or "в программе электронных таблиц".
QString inSpreadsheet();
// The box of a file that was saved but could not be opened: "<what> сохранен в файле <path>."
// and, on a line of its own, why it is not open.
QString savedNotOpened(const QString &what, const QString &path);

} // namespace core
