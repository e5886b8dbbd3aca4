#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One employee's entries and exits over a period, with every card he held in it: the windows
// of his card periods, the select over them, the text listing and the workbook.

namespace reports::travel {

// A row of the card history that overlaps the period (DATE_END null while the card is held).
struct CardPeriod
{
    int cliN = 0;
    QDateTime start, end;
};

// The events of one card that count: from `from` to `to`, both included.
struct CardWindow
{
    int cliN = 0;
    QDateTime from, to;
    bool operator==(const CardWindow &) const = default;
};

// The end of a day as the reports take it: 23:59:59.059.
QDateTime dayEnd(const QDate &d);

// Each card period cut to the chosen days d1..d2.
QList<CardWindow> windows(const QList<CardPeriod> &periods, const QDate &d1, const QDate &d2);

// The select of the events of the windows (one group of bound parameters a window,
// pC<i>, pA<i>, pB<i>), ordered by DT and N; and its parameter values.
QString moveSelect(int windowCount);
QVariantMap moveParams(const QList<CardWindow> &w);

// "вход ", "выход", ... for an event number; empty for an unknown one.
QString eventName(int evN);

struct Move
{
    QDateTime dt;
    int evN = 0;
    QString terminal;
};

// The title's second line: "за период с " + from + " по " + to (the dates as shown).
QString periodLine(const QDate &d1, const QDate &d2);
QString title(const QString &fio);   // "Информация о входах-выходах сотрудника " + fio

// The fixed-width text listing.
QStringList listing(const QString &fio, const QDate &d1, const QDate &d2, const QList<Move> &moves, const QDate &today);

// Writes the workbook (common::WorkbookError when it cannot be saved).
void writeWorkbook(const QString &path, const QString &fio, const QDate &d1, const QDate &d2, const QList<Move> &moves);

} // namespace reports::travel
