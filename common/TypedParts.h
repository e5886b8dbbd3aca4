#pragma once

#include <QList>
#include <QString>

namespace common {

// What the keys typed into a date or time field make of its text, part by part.
//
// The text is made of parts (day, month, year, hours, minutes: two digits each, the year four
// or two) with one separator between two parts: "dd.MM.yyyy", "HH:mm", "dd.MM.yyyy HH:mm".
// Typing begins in one part (where a click put the cursor) or for a whole date (or time):
// - digits typed into a part change that part only; the other parts keep what they hold;
// - a digit past the part's width (a third in the day, the month, the hours or the minutes, a
//   fifth in the year), or a separator after one or two of its digits, turns everything typed
//   since the typing began into a whole date (or time) read from its first digit;
// - typed whole, the parts take the digits in turn from the first part of the date (or of the
//   time); a separator closes a part early ("5." is the 5th; a year "26." stays two digits,
//   for the reader's one rule of two-digit years), a separator after a part filled by itself is
//   the one passed; a digit past the last part begins the next whole date;
// - the parts no key reached keep what they showed when the typing began ("05.12" after a click
//   on the day of 01.12.2026 is 05.12.2026); a part a key reached shows only what was typed into
//   it, its other positions '_';
// - no key typed (each taken back) is the text the typing began from.
class TypedParts
{
public:
    enum class Kind { Day, Month, Year, Hour, Minute };

    // From a display format ("dd.MM.yyyy", "dd/MM/yyyy HH:mm", "HH:mm") or an input mask
    // ("99.99.9999;_", "99:99"); empty when the text is not of that shape.
    static TypedParts fromFormat(const QString &format);
    static TypedParts fromMask(const QString &mask);

    bool isEmpty() const { return m_parts.isEmpty(); }
    bool hasDate() const { return !isEmpty() && m_parts.front().kind != Kind::Hour; }
    QString blank() const { return m_blank; }     // "__.__.____"
    int partAt(int position) const;               // the part a cursor at `position` stands in
    static bool isSeparator(QChar c);             // a key that closes a part

    struct Result
    {
        QString text;
        int cursor = 0;
    };
    // `before` is the text shown when the typing began, `start` the part it began in (-1: a
    // whole date), `keys` the digits and separators typed since.
    Result type(const QString &before, int start, const QString &keys) const;

private:
    struct Part
    {
        Kind kind;
        int at;
        int width;
    };
    static TypedParts fromShape(const QList<int> &widths, const QString &separators, QList<Kind> kinds);
    int groupStart(int part) const;   // the first part of the date or the time `part` is in
    Result whole(QString text, int from, const QString &keys) const;
    void close(QString &text, int part, int typed) const;

    QList<Part> m_parts;
    QString m_blank;
};

} // namespace common
