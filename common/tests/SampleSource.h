#pragma once

// Source-scanning tests lay out small sample trees of their own: one file at a time.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace common::testing {

// Writes `code` into the file `rel` under `root`, making its folders.
inline bool writeSample(const QString &root, const QString &rel, const QString &code)
{
    const QString path = root + u'/' + rel;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(code.toUtf8()) == code.toUtf8().size();
}

} // namespace common::testing
