#pragma once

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
};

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
