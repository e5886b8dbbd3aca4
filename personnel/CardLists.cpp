/*
 * Fills a workbook sheet with either the free card list or the validity list and saves it to the
 * given path. Both writers put the titles and the header at fixed rows, gather the data in one
 * block and derive the ranges below the header from the row count n. Codes, names and expiry dates
 * pass through text(), so they reach the sheet as texts.
 */
#include "personnel/CardLists.h"

#include "common/Workbook.h"

namespace personnel::cardlists {

namespace {

// A cell that keeps its text as typed (an apostrophe of its own survives too).
common::CellValue text(const QString &s)
{
    // The text 007 goes out as '007; an empty string gives an empty cell value instead of a lone
    // apostrophe.
    return s.isEmpty() ? common::CellValue() : common::CellValue(QLatin1Char('\'') + s);
}

} // namespace

QString stockTitle()
{
    return QStringLiteral("Список свободных карт");
}

void writeStock(const QString &output, const QList<StockRow> &rows, const QDate &today)
{
    common::Workbook wb;
    common::Worksheet &ws = wb.sheet(1);
    const int n = int(rows.size());
    ws.setValue(1, 1, stockTitle());
    ws.setValue(3, 1, QStringLiteral("Код карты (dec)"));
    ws.setValue(3, 2, QStringLiteral("Код карты (hex)"));
    ws.setValue(3, 3, QStringLiteral("Тип карты"));
    // With no cards the body range would end at row 3, above its start at row 4, so the block and
    // its formatting are skipped.
    if (n > 0) {
        common::Block block(n, 3);
        for (int i = 0; i < n; ++i) {
            block(i + 1, 1) = text(rows[i].code);
            block(i + 1, 2) = text(rows[i].numKd);
            block(i + 1, 3) = text(rows[i].fName);
        }
        ws.setBlock(4, 1, block);
    }
    // Two cards fill rows 4 and 5 and the date goes to row 7; with no cards it goes to row 5.
    ws.setValue(n + 5, 1, today);
    ws.setBold("A1:C1");
    ws.merge("A1:C1");
    ws.setHorizontalAlignment("A1:C1", 3);
    // Starts at the header row, which keeps the long title out of the width calculation.
    ws.autoFitColumns(common::Range(3, 1, n + 3, 3));
    const common::Range header("A3:C3");
    ws.setBorders(header, 1, 3);
    ws.setBold(header);
    ws.setWrapText(header);
    ws.setHorizontalAlignment(header, 3);
    ws.setVerticalAlignment(header, 2);
    if (n > 0) {
        const common::Range body(4, 1, n + 3, 3);
        ws.setBorders(body, 1, 2);
        ws.setHorizontalAlignment(body, 3);
    }
    wb.save(output);
}

QString expiryTitle()
{
    return QStringLiteral("Список сотрудников, у которых срок действия");
}

QString expirySubtitle(int days)
{
    // Zero and negative values both give the wording for expired cards.
    return days > 0 ? QStringLiteral("карты истекает в течение ") + QString::number(days) + QStringLiteral(" дней")
                    : QStringLiteral("карт уже истек");
}

void writeExpiry(const QString &output, const QList<ExpiryRow> &rows, int days)
{
    common::Workbook wb;
    common::Worksheet &ws = wb.sheet(1);
    const int n = int(rows.size());
    ws.setValue(1, 1, expiryTitle());
    ws.setValue(2, 1, expirySubtitle(days));
    for (const char *line : {"A1:E1", "A2:E2"}) {
        ws.setBold(line);
        ws.merge(line);
        ws.setHorizontalAlignment(line, 3);
        ws.setVerticalAlignment(line, 2);
    }
    ws.setWrapText("A2:E2");
    const QStringList header{QStringLiteral("№ п/п"), QStringLiteral("ФИО"), QStringLiteral("Действительна до"),
                             QStringLiteral("Таб.№"), QStringLiteral("Подразделение")};
    for (int c = 0; c < header.size(); ++c)
        ws.setValue(4, c + 1, header[c]);
    ws.setBold("A4:E4");
    ws.setHorizontalAlignment("A4:E4", 3);
    ws.setBorders("A4:E4", 1, 3);
    if (n > 0) {
        common::Block block(n, 5);
        for (int i = 0; i < n; ++i) {
            const ExpiryRow &r = rows[i];
            block(i + 1, 1) = i + 1;
            block(i + 1, 2) = text(r.fio);
            // An invalid date formats to an empty string, so its cell stays empty.
            block(i + 1, 3) = text(r.expires.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
            block(i + 1, 4) = text(r.tabn);
            block(i + 1, 5) = text(r.depar);
        }
        ws.setBlock(5, 1, block);
        ws.setHorizontalAlignment(common::Range(5, 1, n + 4, 5), 3);
        // Has to follow the call for the whole block, which would otherwise overwrite the
        // alignment of the name column.
        ws.setHorizontalAlignment(common::Range(5, 2, n + 4, 2), 2);
    }
    ws.autoFitColumns(common::Range(4, 1, n + 4, 5));
    wb.save(output);
}

} // namespace personnel::cardlists
