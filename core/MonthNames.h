#pragma once

#include <QString>

namespace core {

// The month's name (1..12) in Ukrainian and in Russian, capitalised, for report titles and
// messages; a number out of range gives the word for an error.
QString UkrMonth(int num);
QString RusMonth(int num);
// The one of the two that the report language asks for (GRusLang).
QString monthName(int num, bool russian);
// The Russian genitive in lower case, as after a day number ("1 января"); "" out of range.
QString monthGenitive(int num);

} // namespace core
