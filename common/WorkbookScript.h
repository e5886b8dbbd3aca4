#pragma once

#include "common/Workbook.h"

#include <QString>

// Template workbooks written as a readable description, one statement a line, turned into the
// .xlsx by the build (tools/templates.cmake, korv_add_template). A report's template is then
// reviewed as text beside the code that fills it.
//
//   # comment (also after a statement: " # ...")
//   sheet Tab                  the first "sheet" names the workbook's first sheet, the others add
//   sheet Form hidden          ... a hidden sheet
//   text A1 Табель учета       the rest of the line; "\n" a line break, "\\" a backslash
//   number B2 12.5
//   formula D3 =SUM(D4:D10)
//   merge A1:F1
//   bold A1:F1                 also: italic A2
//   size A1 14                 font size in points
//   color A1 3                 font colour: palette index 1..56, or #RRGGBB
//   fill A4:AD6 15             fill: palette index, #RRGGBB, or 0 for none
//   border A4:AD6 1 3          line style and weight as the spreadsheet codes them
//   align A4:AD6 3 2           horizontal and vertical alignment codes (0 leaves one as it is)
//   wrap A4:AD6
//   format K7:K9 [h]:mm:ss;@   number format, the rest of the line
//   width A 4.5                column width in characters; also "width B:D 12"
//   height 1 20                row height in points; also "height 7:8 44"
//   page orientation=2 paper=9 fit=1x0 margins=18,18,36,36,14,14 titles=4:6 headings gridlines
//                              margins in points: left, right, top, bottom, header, footer
//   header right Стр. &P из &N   also left/center; "footer ..." alike
//   copy A1:K1 A2              copy a range within the sheet
//
// Ranges are as the sheet shows them ("A1", "B3:D7", "AD:AD", "5:7"). Statements apply to the
// sheet named last.

namespace common {

// Builds the workbook; a bad statement throws WorkbookError (BadArgument) naming its line.
Workbook workbookFromDescription(const QString &description);

} // namespace common
