#include "core/DateEdit.h"

#include "common/TypedDate.h"
#include "common/widgets/WholeDates.h"

namespace core {

DateEdit::DateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99.99.9999;_"));
    common::typeWholeDates(this);
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
}

QDate DateEdit::date() const
{
    return common::parseTypedDate(text());
}

bool DateEdit::isBlank() const
{
    bool empty = false;
    common::parseTypedDate(text(), &empty);
    return empty;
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
