/*
 * Turns a month number into its name by reading a fixed table in calendar order, so month 1 is
 * entry 0 and month 12 is entry 11.
 */
#include "core/MonthNames.h"

namespace core {

QString UkrMonth(int num)
{
    static const char *const names[] = {"Січень", "Лютий", "Березень", "Квітень", "Травень", "Червень",
                                        "Липень", "Серпень", "Вересень", "Жовтень", "Листопад", "Грудень"};
    // Tested before the table is read: 0 would ask for entry -1 and 13 for entry 12, both outside
    // it.
    if (num < 1 || num > 12)
        return QStringLiteral("Помилка");
    // fromUtf8() needs the names in the table to be compiled as UTF-8.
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

QString monthName(int num, bool russian)
{
    return russian ? RusMonth(num) : UkrMonth(num);
}

QString monthGenitive(int num)
{
    static const char *const names[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                        "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    return num >= 1 && num <= 12 ? QString::fromUtf8(names[num - 1]) : QString();
}

} // namespace core
