#pragma once

#include <QString>

namespace core {

// The month's name (1..12) in Ukrainian and in Russian, capitalised, for report titles and
// messages; a number out of range gives the word for an error.
QString UkrMonth(int num);
QString RusMonth(int num);

} // namespace core
