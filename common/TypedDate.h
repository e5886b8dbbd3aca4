#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace common {

// Dates and date-times as an operator types them into a field or a grid cell.
//
// A date reads as d.m.yyyy or d.m.yy (the separator a dot, a slash or a dash; a two-digit year
// is 20yy) and as the bare digits ddmmyyyy or ddmmyy. What an input mask leaves of untyped
// positions (blanks, '_') is ignored, so an untouched mask "__.__.____" is an empty text.
// A date-time is a date, then a blank and a time hh:mm (or hh:mm:ss); a date alone, or a date
// with an untouched time mask, is taken at 00:00.
enum class TypedStatus { Empty, Valid, Invalid };

struct TypedDate
{
    TypedStatus status = TypedStatus::Empty;
    QDateTime value;   // valid only with TypedStatus::Valid (the date at 00:00 for a date)

    bool isEmpty() const { return status == TypedStatus::Empty; }
    bool isValid() const { return status == TypedStatus::Valid; }
};

TypedDate readTypedDate(const QString &text);
TypedDate readTypedDateTime(const QString &text);

// The same as plain values: invalid when the text is empty or not a date; `empty` tells the
// two apart.
QDate parseTypedDate(const QString &text, bool *empty = nullptr);
QDateTime parseTypedDateTime(const QString &text, bool *empty = nullptr);

} // namespace common
