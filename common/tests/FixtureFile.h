#pragma once

// A test's own file (a damaged list, a settings file as a user left it, a page of help), written
// as it stands: marked as the whole-file writer marks its own, so that the check on file opens
// (common/tests/writecheck) lets it pass where the programs' writes are checked.
#include "common/writemark/WriteMark.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace common::testing {

inline bool writeFixture(const QString &path, const QByteArray &bytes)
{
    const common::MarkedWrite mark;
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A copy made by the test (a database from its template, a workbook template where a program looks
// for it), marked as writeFixture is.
inline bool copyFixture(const QString &from, const QString &to)
{
    const common::MarkedWrite mark;
    return QFile::copy(from, to);
}

} // namespace common::testing
