#pragma once

#include "reports/Discipline.h"

#include <QDate>
#include <QString>

// The violators lists workbook: titles and heads of the four sheets, and the lists from row 7,
// each row taking the pattern row's format.

namespace reports::disturb {

struct Titles
{
    QDate date;
    QString department;   // A2 of every sheet; empty for all departments
    bool rus = true;
    int roomIn = 0;       // minutes to the cloakroom before the start (A3 of "Late"); 0: none
    int roomOut = 0;      // the same after the end (A3 of "GoHome")
};

// "Списки нарушителей [department ]dd.mm.yyyy": the workbook's name before the run service
// cleans it of characters that file names may not hold.
QString fileName(const QString &department, const QDate &date);

// Fills the template's workbook (common::WorkbookError NoSheet when a sheet is missing).
void fill(common::Workbook &wb, const Titles &titles, const discipline::Lists &lists);

} // namespace reports::disturb
