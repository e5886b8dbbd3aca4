/*
 * Lays out a one-sheet leave pass, labels in column A and values in column B, and saves it:
 * write() makes the workbook, then fill() puts the texts and after them the cell formats on its
 * first sheet.
 */
#include "schedules/LeavePassForm.h"

#include "common/Workbook.h"

namespace schedules::leavepass {

void fill(common::Worksheet &sheet, const Form &f)
{
    // A pass from 5 March 2024, 14:30 prints as "05.03.24 14:30"; an invalid QDateTime gives an
    // empty text in its place.
    const QString stamp = QStringLiteral("dd.MM.yy hh:mm");
    sheet.setValue("A1", QString(QStringLiteral("УВОЛЬНИТЕЛЬНАЯ ЗАПИСКА №") + f.ndoc));
    sheet.setValue("A2", f.unpaid ? QStringLiteral("(не оплачиваемая)") : QStringLiteral("(оплачиваемая)"));
    sheet.setValue("A4", QStringLiteral("ФИО:"));
    sheet.setValue("B4", f.fio);
    sheet.setValue("A5", QStringLiteral("Табельный номер:"));
    sheet.setValue("B5", f.tabn);
    sheet.setValue("A6", QStringLiteral("Подразделение:"));
    sheet.setValue("B6", f.department);
    sheet.setValue("A8", QStringLiteral("Дата и время действия:"));
    sheet.setValue("B8", QString(QStringLiteral("с  ") + f.begin.toString(stamp) + QStringLiteral("  по  ")
                                 + f.end.toString(stamp)));
    sheet.setValue("A9", QStringLiteral("Причина:"));
    sheet.setValue("B9", f.reason);
    sheet.setValue("A12", QStringLiteral("Подпись руководителя"));
    // The widths are fitted while A1 and A2 are still single cells; the merges come after.
    sheet.autoFitColumns(common::Range("A1:B12"));
    sheet.setHorizontalAlignment("B5", -4131);
    sheet.merge("A1:B1");
    sheet.setBold("A1:B1");
    sheet.setHorizontalAlignment("A1:B1", -4108);
    sheet.setVerticalAlignment("A1:B1", -4108);
    sheet.merge("A2:B2");
    sheet.setHorizontalAlignment("A2:B2", -4108);
    sheet.setVerticalAlignment("A2:B2", -4108);
}

void write(const QString &path, const Form &f)
{
    common::Workbook book;
    // fill() is handed sheet 1, so a workbook that starts with no sheets gets one first.
    if (book.sheetCount() == 0)
        book.addSheet();
    fill(book.sheet(1), f);
    book.save(path);
}

} // namespace schedules::leavepass
