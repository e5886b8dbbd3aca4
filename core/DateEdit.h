#pragma once

#include "common/TypedDate.h"

#include <QDate>
#include <QLineEdit>

namespace core {

// A date typed as dd.mm.yyyy, by parts or whole (common::typeWholeDates); read as the field
// shows it, blanks included. It may be left empty when it held no date. A date it held may be
// taken away (its text deleted; Backspace never empties it) only where the column it stands for
// may be empty (setMayBeEmpty: a birth date not known); elsewhere emptying it is refused
// ("Введите дату."), as a text that is no date is.
class DateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DateEdit(QWidget *parent = nullptr);
    QDate date() const;          // invalid when empty or not a date (a part left blank too)
    bool isBlank() const;        // nothing typed
    bool isValidOrBlank() const;
    QString fault() const;       // why what was typed is no date; empty for a date or nothing
    void setDate(const QDate &d);   // an invalid date empties the field
    // A date never later than today (a birth date): a two-digit year is read into the past.
    void setNotAfterToday(bool on) { m_notAfterToday = on; }
    // Its column may be empty: a date it held, emptied, is no date (stored empty).
    void setMayBeEmpty(bool on) { m_mayBeEmpty = on; }
    // What the refusal of a text typed says after its reason, when an action of the window
    // refuses it ("Введите дату!" where the window's own check says so).
    void setRefusalFollowedBy(const QString &text) { m_refusalEnd = text; }

private:
    common::DateRange range() const;

    QDate m_held;   // the date last set: what the keys may not empty
    bool m_notAfterToday = false;
    bool m_mayBeEmpty = false;
    QString m_refusalEnd;
};

} // namespace core
