#pragma once

#include <QDate>
#include <QLineEdit>

namespace core {

// A date typed as dd.mm.yyyy that may be left empty, by parts or whole (common::typeWholeDates);
// read as the field shows it, blanks included.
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
};

} // namespace core
