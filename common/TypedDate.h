#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace common {

// Dates and date-times as an operator types them into a field or a grid cell.
//
// A date reads as d.m.yyyy or d.m.yy (the separator a dot, a slash or a dash; a two-digit year
// is 20yy) and as the bare digits ddmmyyyy or ddmmyy; its year lies in 1900..2100, the years the
// records can mean. An untouched input mask "__.__.____" is an empty text; a part the mask shows
// part typed or left blank beside typed ones ("11.__.____", "11._1.2026") is no date, except a
// two-digit year in room for four ("05.11.26__", 2026).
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

TypedDate readTypedDate(const QString &text);
TypedDate readTypedDateTime(const QString &text);

// Why a time hh:mm typed through a mask ("9_:30", "25:70") is no time; empty for a whole time
// or an untouched mask.
QString typedTimeFault(const QString &text);

// `reason`, then `more` as a sentence of its own.
QString followedBy(const QString &reason, const QString &more);

// The earliest and the latest year a typed date may have.
constexpr int FirstTypedYear = 1900;
constexpr int LastTypedYear = 2100;

// The same as plain values: invalid when the text is empty or not a date; `empty` tells the
// two apart.
QDate parseTypedDate(const QString &text, bool *empty = nullptr);
QDateTime parseTypedDateTime(const QString &text, bool *empty = nullptr);

} // namespace common
