#pragma once

#include <QDate>
#include <QLineEdit>

namespace core {

// A date typed as dd.mm.yyyy that may be left empty; each whole date typed replaces the last
// (common::typeWholeDates).
class DateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DateEdit(QWidget *parent = nullptr);
    QDate date() const;          // invalid when empty or not a date
    bool isBlank() const;        // nothing typed
    bool isValidOrBlank() const;
    void setDate(const QDate &d);   // an invalid date empties the field
};

} // namespace core
