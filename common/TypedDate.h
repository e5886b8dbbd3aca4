#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace common {

// Dates and date-times as an operator types them into a field or a grid cell.
//
// A date reads as d.m.yyyy or d.m.yy (the separator a dot, a slash or a dash) and as the bare
// digits ddmmyyyy or ddmmyy; it lies in the field's range (by default the years 1900..2100, the
// years the records can mean; a birth date is never later than today). A two-digit year is read
// by one rule, the same for every kind of field: 20yy when that date lies in the field's range,
// else 19yy when that one does (a birth date "23.07.83" is 1983); else the date is refused as
// out of range. An untouched input mask "__.__.____" is an empty text; a part the mask shows
// part typed or left blank beside typed ones ("11.__.____", "11._1.2026") is no date, except a
// two-digit year in room for four ("05.11.26__").
// A date-time is a date, then a blank and a time hh:mm (or hh:mm:ss); a date alone, or a date
// with an untouched time mask, is taken at 00:00.
// What is no date carries the reason, as the operator is told it; followedBy() puts a further
// sentence behind it.
enum class TypedStatus { Empty, Valid, Invalid };

struct TypedDate
{
    TypedStatus status = TypedStatus::Empty;
    QDateTime value;   // valid only with TypedStatus::Valid (the date at 00:00 for a date)
    QString fault;     // with TypedStatus::Invalid: why the text is no date

    bool isEmpty() const { return status == TypedStatus::Empty; }
    bool isValid() const { return status == TypedStatus::Valid; }
};

// The earliest and the latest year a typed date may have.
constexpr int FirstTypedYear = 1900;
constexpr int LastTypedYear = 2100;

// The dates a field takes.
struct DateRange
{
    QDate first{FirstTypedYear, 1, 1};
    QDate last{LastTypedYear, 12, 31};

    bool contains(const QDate &d) const { return d >= first && d <= last; }
    // This range inside the years the records can mean.
    DateRange within(const QDate &from, const QDate &to) const;
};

TypedDate readTypedDate(const QString &text, const DateRange &range = {});
TypedDate readTypedDateTime(const QString &text, const DateRange &range = {});

// Why a field that held a date and was emptied by the keys is refused: "Введите дату."
QString emptiedDateFault();

// Why a time hh:mm typed through a mask ("9_:30", "25:70") is no time; empty for a whole time
// or an untouched mask.
QString typedTimeFault(const QString &text);

// `reason`, then `more` as a sentence of its own.
QString followedBy(const QString &reason, const QString &more);

// The same as plain values: invalid when the text is empty or not a date; `empty` tells the
// two apart.
QDate parseTypedDate(const QString &text, bool *empty = nullptr, const DateRange &range = {});
QDateTime parseTypedDateTime(const QString &text, bool *empty = nullptr, const DateRange &range = {});

} // namespace common
