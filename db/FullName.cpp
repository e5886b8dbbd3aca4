/*
 * Joins three coalesced columns with single spaces into SQL text; a missing part keeps its
 * separator, so a row without a patronymic yields a trailing space.
 */
#include "db/FullName.h"

namespace db {

QString fullNameSql(const QString &alias, const QString &surname, const QString &name, const QString &patronymic)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    auto part = [&prefix](const QString &column) -> QString {
        return QStringLiteral("coalesce(") + prefix + column + QStringLiteral(", '')");
    };
    return part(surname) + QStringLiteral("||' '||") + part(name) + QStringLiteral("||' '||") + part(patronymic);
}

} // namespace db
