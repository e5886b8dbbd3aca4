/*
 * Copies the text without the forbidden characters: "a/b:c" becomes "abc", and a text of nothing
 * else becomes empty.
 */
#include "core/FileNames.h"

namespace core {

QString DelForbidSimbol(const QString &sn)
{
    static const QString forbidden = QStringLiteral("|/\\:*?\"<>");
    QString out;
    out.reserve(sn.size());
    for (QChar c : sn)
        if (!forbidden.contains(c))
            out += c;
    return out;
}

} // namespace core
