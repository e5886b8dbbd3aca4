/*
 * Converts a splitter's part sizes to and from one comma-separated settings value, restoring them
 * only when the whole value fits the splitter.
 */
#include "core/SplitterPlacement.h"

#include "common/IniFile.h"

#include <QSplitter>
#include <QStringList>

namespace core {

void restoreSplitter(QSplitter *split, const common::IniFile *ini, const QString &section, const QString &key)
{
    if (!ini)
        return;
    const QStringList parts = ini->readString(section, key).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // "260,420" gives two parts, so a splitter of three keeps its current sizes.
    if (parts.size() != split->count())
        return;
    QList<int> sizes;
    for (const QString &p : parts) {
        bool ok = false;
        const int v = p.trimmed().toInt(&ok);
        // One bad number rejects the whole value; setSizes() runs only after all have passed.
        if (!ok || v < 0 || v > 100000)
            return;
        sizes << v;
    }
    split->setSizes(sizes);
}

void saveSplitter(const QSplitter *split, common::IniFile *ini, const QString &section, const QString &key)
{
    if (!ini)
        return;
    QStringList parts;
    for (int v : split->sizes())
        parts << QString::number(v);
    ini->writeString(section, key, parts.join(QLatin1Char(',')));
}

} // namespace core
