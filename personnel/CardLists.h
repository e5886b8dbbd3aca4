#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The workbook lists of the card stock and of the cards whose validity ends: the cells of each
// list from the rows the window shows, saved to a file. Codes, personnel numbers and the like go
// to the cells as texts, so "007" and "12E45" stay as typed. Failures throw common::WorkbookError.

namespace personnel::cardlists {

// One card of the stock as the list shows it.
struct StockRow
{
    QString code;    // the decimal code
    QString numKd;   // the hexadecimal code
    QString fName;   // "Свободная карта" or "Карта утеряна (неисправна)"
};

// "Список свободных карт"
QString stockTitle();

// A1 the title, row 3 the header, the cards from row 4, `today` two rows below the last card.
void writeStock(const QString &output, const QList<StockRow> &rows, const QDate &today);

// One employee of the validity list.
struct ExpiryRow
{
    QString fio;
    QDateTime expires;
    QString tabn;
    QString depar;
};

// The two title lines: the cards that expire within `days` days, or (days 0) those that have
// expired.
QString expiryTitle();
QString expirySubtitle(int days);

// A1:A2 the title lines, row 4 the header, the employees from row 5 numbered from 1.
void writeExpiry(const QString &output, const QList<ExpiryRow> &rows, int days);

} // namespace personnel::cardlists
