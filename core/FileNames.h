#pragma once

#include <QString>

namespace core {

// The text without the characters a file name may not hold (| / \ : * ? " < >), for names made
// of report titles and periods.
QString DelForbidSimbol(const QString &sn);

} // namespace core
