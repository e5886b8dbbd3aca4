#pragma once

#include "common/Workbook.h"

#include <QString>

// References inside formula texts (without the leading "="), as the workbook layer moves them:
// when rows or columns of a sheet are inserted or deleted, when a formula is copied to another
// cell, and when a sheet is renamed. String literals, function names, defined names and
// references into other workbooks ("[1]Sheet!A1") are left alone.

namespace common::xlsx {

struct RefEdit
{
    enum Kind { InsertRows, DeleteRows, InsertColumns, DeleteColumns };
    Kind kind;
    int at;      // first row or column inserted or deleted, from 1
    int count;   // how many
    // A delete of part of a sheet with the cells below shifted up (rows) or those to the right
    // shifted left (columns) touches only the band lo..hi of columns (rows); 0 is the whole sheet.
    // A reference reaching out of the band stays as it is.
    int lo = 0, hi = 0;
    bool banded() const { return lo > 0; }
    bool rows() const { return kind == InsertRows || kind == DeleteRows; }
};

// Moves an area of the changed sheet as its cells move; false when it is deleted whole.
bool shiftArea(Range &area, const RefEdit &edit);
// A list of areas as the sheet elements keep them ("A1:B5 D7"): each moved, the deleted dropped;
// empty when none is left.
QString shiftAreaList(const QString &sqref, const RefEdit &edit);

// Moves the references that point into sheet `changedSheet`. A reference without a sheet name
// belongs to `ownSheet` (the sheet the formula stands on; empty for defined names, whose
// references always carry their sheet). References into deleted cells become #REF!.
QString shiftReferences(const QString &formula, const QString &ownSheet, const QString &changedSheet,
                        const RefEdit &edit);
// Moves the relative parts of every reference by a copy's offset; one that leaves the sheet
// becomes #REF!.
QString translateReferences(const QString &formula, int dRows, int dCols);
// Writes `newName` wherever the formula names sheet `oldName`.
QString renameSheetReferences(const QString &formula, const QString &oldName, const QString &newName);
// A sheet name as it stands before "!" in a formula: quoted when it needs to be.
QString sheetPrefix(const QString &sheetName);

} // namespace common::xlsx
