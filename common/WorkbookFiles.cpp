/*
 * Puts report files on disk: the target path is checked and its folder made, then the template's
 * bytes are written there whole and stamped with the template's time. copyTemplate runs
 * prepareTargetFile itself, so its callers meet the same refusals. ReportFileNames stands apart:
 * it compares a path with those it handed out before and does not look at the disk.
 */
#include "common/WorkbookFiles.h"

#include "common/Workbook.h"
#include "common/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace common {

namespace {
QString native(const QString &p)
{
    return QDir::toNativeSeparators(p);
}
} // namespace

void prepareTargetFile(const QString &path)
{
    QFileInfo fi(path);
    const QString dir = fi.absolutePath();
    QFileInfo dirInfo(dir);
    // mkpath would not succeed here either, but a file standing where the folder should be gets a
    // message of its own.
    if (dirInfo.exists() && !dirInfo.isDir())
        throw WorkbookError(WorkbookError::Kind::CannotWrite,
                            QStringLiteral("Не удается создать папку \"%1\": на её месте файл").arg(native(dir)));
    if (!QDir().mkpath(dir))
        throw WorkbookError(WorkbookError::Kind::CannotWrite,
                            QStringLiteral("Не удается создать папку \"%1\"").arg(native(dir)));
    const QString name = fi.fileName();
    if (QFileInfo::exists(dir + QStringLiteral("/~$") + name)
        || QFileInfo::exists(dir + QStringLiteral("/.~lock.") + name + u'#'))
        throw WorkbookError(WorkbookError::Kind::InUse,
                            QStringLiteral("Файл \"%1\" открыт в другой программе. Закройте его и повторите.")
                                .arg(native(fi.absoluteFilePath())));
    if (fi.exists()) {
        if (fi.isDir())
            throw WorkbookError(WorkbookError::Kind::CannotWrite,
                                QStringLiteral("Не удается записать файл \"%1\": это папка").arg(native(fi.absoluteFilePath())));
        if (!(fi.permissions() & QFileDevice::WriteOwner))
            throw WorkbookError(WorkbookError::Kind::CannotWrite,
                                QStringLiteral("Файл \"%1\" доступен только для чтения").arg(native(fi.absoluteFilePath())));
    }
}

void copyTemplate(const QString &templatePath, const QString &output)
{
    QFileInfo src(templatePath);
    if (!src.exists() || !src.isFile())
        throw WorkbookError(WorkbookError::Kind::FileNotFound,
                            QStringLiteral("Шаблон \"%1\" не найден").arg(native(templatePath)));
    // The template is checked before this call, so a missing one leaves no new folder behind.
    prepareTargetFile(output);
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly))
        throw WorkbookError(WorkbookError::Kind::CannotWrite,
                            QStringLiteral("Не удается прочитать шаблон \"%1\": %2").arg(native(templatePath), in.errorString()));
    const QByteArray bytes = in.readAll();
    in.close();
    QString why;
    if (!saveWholeFile(output, bytes, &why))
        throw WorkbookError(WorkbookError::Kind::CannotWrite,
                            QStringLiteral("Не удается записать файл \"%1\": %2").arg(native(output), why));
    // The bytes are already in place by now, so a time that cannot be set is not reported.
    QFile done(output);
    if (done.open(QIODevice::ReadOnly))
        done.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
}

QString ReportFileNames::claim(const QString &path)
{
    QFileInfo fi(path);
    const QString dir = fi.absolutePath();
    // Inner dots stay in the base: "a.b.xlsx" splits into "a.b" and ".xlsx", and the number goes
    // before the last extension.
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    QString candidate = fi.absoluteFilePath();
    // Asked three times for "Табель.xlsx", it gives that name, then "Табель (2).xlsx", then
    // "Табель (3).xlsx"; "табель.xlsx" counts as the same name.
    for (int n = 2; m_used.contains(candidate.toCaseFolded()); ++n)
        candidate = dir + u'/' + base + QStringLiteral(" (%1)").arg(n) + suffix;
    m_used.insert(candidate.toCaseFolded());
    return candidate;
}

} // namespace common
