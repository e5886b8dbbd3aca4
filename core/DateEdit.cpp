#include "core/DateEdit.h"

#include "common/Clock.h"
#include "common/TypedDate.h"
#include "common/widgets/WholeDates.h"

namespace core {

DateEdit::DateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // Digits allowed, not required: Enter and the end of the edit come with a date left in part
    // too, for the window to say why it is no date.
    setInputMask(QStringLiteral("00.00.0000;_"));
    common::typeWholeDates(this);
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
}

common::DateRange DateEdit::range() const
{
    return common::DateRange{}.within({}, m_notAfterToday ? common::now().date() : QDate());
}

QDate DateEdit::date() const
{
    return common::parseTypedDate(displayText(), nullptr, range());
}

bool DateEdit::isBlank() const
{
    bool empty = false;
    common::parseTypedDate(displayText(), &empty);
    return empty;
}

QString DateEdit::fault() const
{
    if (isBlank() && m_held.isValid())
        return common::emptiedDateFault();
    return common::readTypedDate(displayText(), range()).fault;
}

bool DateEdit::isValidOrBlank() const
{
    return isBlank() ? !m_held.isValid() : date().isValid();
}

void DateEdit::setDate(const QDate &d)
{
    m_held = d;
    setText(d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

} // namespace core
