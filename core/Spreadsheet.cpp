/*
 * Finds the display name of the desktop's .xlsx program by reading its association lists and
 * application entries, and builds user messages around that name. The lookup turns the workbook
 * type into desktop ids, an id into an entry file and that file into a name; a miss at any stage
 * moves on to the next candidate. Nothing is cached, so each message reads the files again and
 * follows a changed default. An empty name selects the generic wording.
 */
#include "core/Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStandardPaths>

namespace core {

namespace {
const QString XlsxType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// The value of `key` in `[group]` of a desktop-style file ("" when absent).
QString entryOf(const QString &path, const QString &group, const QStringList &keys)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The group is collected whole first, because the order of `keys`, not of the lines, decides
    // which value wins.
    QHash<QString, QString> values;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Any other header ends the group, so a same-named key in a later section is not
            // picked up.
            inGroup = line == u'[' + group + u']';
            continue;
        }
        // Splitting at the first '=' keeps later ones in the value; lines without '=' or with
        // nothing before it are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    // An empty value counts as absent: with "Name[ru]=" and "Name=Calc" the result is "Calc".
    for (const QString &k : keys)
        if (!values.value(k).isEmpty())
            return values.value(k);
    return {};
}

// The entry file of a desktop id in the applications folders ("" when there is none).
QString entryFile(const QStringList &appDirs, const QString &id)
{
    for (const QString &dir : appDirs) {
        const QString path = dir + u'/' + id;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

QString spreadsheetProgram()
{
    const QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QStringList appDirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // The desktop's choice, in the order the desktop reads its lists; then what is installed.
    QList<QPair<QString, QString>> lists;   // file, group
    // List order is priority, since the search stops at the first usable name; Qt puts the user's
    // own folder ahead of the system ones.
    for (const QString &d : configDirs)
        lists.append({d + QStringLiteral("/mimeapps.list"), QStringLiteral("Default Applications")});
    for (const QString &d : appDirs) {
        lists.append({d + QStringLiteral("/mimeapps.list"), QStringLiteral("Default Applications")});
        lists.append({d + QStringLiteral("/defaults.list"), QStringLiteral("Default Applications")});
    }
    for (const QString &d : appDirs)
        lists.append({d + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache")});
    for (const auto &[file, group] : lists) {
        // A value such as "a.desktop;b.desktop;" gives two ids, tried left to right.
        for (const QString &id : entryOf(file, group, {XlsxType}).split(u';', Qt::SkipEmptyParts)) {
            const QString entry = entryFile(appDirs, id.trimmed());
            // A list may still name a program that has no entry file in these folders; the next id
            // is then tried.
            if (entry.isEmpty())
                continue;
            const QString name = entryOf(entry, QStringLiteral("Desktop Entry"), {QStringLiteral("Name[ru]"), QStringLiteral("Name")});
            if (!name.isEmpty())
                return name;
        }
    }
    return {};
}

QString cannotCallSpreadsheet()
{
    const QString program = spreadsheetProgram();
    return program.isEmpty() ? QStringLiteral("Не удается вызвать программу электронных таблиц!")
                             : QStringLiteral("Не удается вызвать ") + program + u'!';
}

QString inSpreadsheet()
{
    const QString program = spreadsheetProgram();
    return program.isEmpty() ? QStringLiteral("в программе электронных таблиц") : QStringLiteral("в ") + program;
}

QString savedNotOpened(const QString &what, const QString &path)
{
    const QString program = spreadsheetProgram();
    return what + QStringLiteral(" сохранен в файле ") + QDir::toNativeSeparators(path) + QStringLiteral(".\n")
        + (program.isEmpty() ? QStringLiteral("Откройте его программой электронных таблиц: сам он не открылся.")
                             : QStringLiteral("Откройте его в ") + program + QStringLiteral(": сам он не открылся."));
}

} // namespace core
