#include "core/MonthNames.h"

namespace core {

QString UkrMonth(int num)
{
    static const char *const names[] = {"Січень", "Лютий", "Березень", "Квітень", "Травень", "Червень",
                                        "Липень", "Серпень", "Вересень", "Жовтень", "Листопад", "Грудень"};
    if (num < 1 || num > 12)
        return QStringLiteral("Помилка");
    return QString::fromUtf8(names[num - 1]);
}

QString RusMonth(int num)
{
    static const char *const names[] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                        "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    if (num < 1 || num > 12)
        return QStringLiteral("Ошибка");
    return QString::fromUtf8(names[num - 1]);
}

} // namespace core
