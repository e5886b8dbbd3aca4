#include "core/DateEdit.h"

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

QDate DateEdit::date() const
{
    return common::parseTypedDate(displayText());
}

bool DateEdit::isBlank() const
{
    bool empty = false;
    common::parseTypedDate(displayText(), &empty);
    return empty;
}

QString DateEdit::fault() const
{
    return common::readTypedDate(displayText()).fault;
}

bool DateEdit::isValidOrBlank() const
{
    return isBlank() || date().isValid();
}

void DateEdit::setDate(const QDate &d)
{
    setText(d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

} // namespace core
