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
    common::typeWholeDates(this, [this] {
        const QString f = fault();
        return f.isEmpty() || m_refusalEnd.isEmpty() ? f : common::followedBy(f, m_refusalEnd);
    });
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
}

common::DateRange DateEdit::range() const
{
    return common::DateRange{}.within({}, m_notAfterToday ? common::now().date() : QDate());
}

QDate DateEdit::date() const
{
    // The range picks a two-digit year's century; a whole year past it is the window's to
    // refuse in its own words.
    const QDate d = common::parseTypedDate(displayText(), nullptr, range());
    return d.isValid() ? d : common::parseTypedDate(displayText());
}

bool DateEdit::isBlank() const
{
    bool empty = false;
    common::parseTypedDate(displayText(), &empty);
    return empty;
}

QString DateEdit::fault() const
{
    if (isBlank())
        return isValidOrBlank() ? QString() : common::emptiedDateFault();
    return date().isValid() ? QString() : common::readTypedDate(displayText(), range()).fault;
}

bool DateEdit::isValidOrBlank() const
{
    return isBlank() ? m_mayBeEmpty || !m_held.isValid() : date().isValid();
}

void DateEdit::setDate(const QDate &d)
{
    m_held = d;
    setText(d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

} // namespace core
