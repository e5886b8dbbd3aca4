#pragma once

#include "reports/Presence.h"

#include <QString>
#include <QVector>

// The presence workbook: one "Rep" row per department with its counts and a total row of sums,
// and the four lists of persons, departments one after another.

namespace reports::present {

struct Department
{
    QString name;
    presence::Counts counts;
    presence::Lists lists;
};

struct Titles
{
    QString moment;       // "dd.mm.yyyy hh:nn"
    QString department;   // A2 of every sheet; empty for all departments
    bool rus = true;
};

// "Наличие сотрудников dd.mm.yyyy hh_nn[ department]", before the run service cleans it.
QString fileName(const QDateTime &moment, const QString &department);

// Fills the template's workbook (common::WorkbookError NoSheet when a sheet is missing).
void fill(common::Workbook &wb, const Titles &titles, const QVector<Department> &departments);

} // namespace reports::present
