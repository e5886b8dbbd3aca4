#pragma once

#include <QString>

namespace db {

// The SQL expression of an employee's full name, "surname name patronymic": each part
// coalesced to an empty text, so an employee without a patronymic (or a name) still shows
// the parts he has instead of an empty name. `alias` qualifies the columns ("p" gives p.F_NAME).
QString fullNameSql(const QString &alias = QString(), const QString &surname = QStringLiteral("F_NAME"),
                    const QString &name = QStringLiteral("S_NAME"), const QString &patronymic = QStringLiteral("M_NAME"));

} // namespace db
