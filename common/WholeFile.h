#pragma once

#include <QByteArray>
#include <QString>

namespace common {

// Writes `bytes` as the whole new content of `path`, through a temporary file beside it that
// takes the final name only when every byte reached the disk. A failure (disk full, file-size
// limit, no right) leaves the earlier file as it was and no temporary behind; the reason goes
// to `why` when given: "Недостаточно места на диске (<path>)" for a disk that took the bytes only
// in part or not at all, the system's text otherwise.
//
// Unbuffered, and every step checked: a buffered QSaveFile whose flush fails on a full disk
// still commits, and puts an empty or cut-off file in place of the earlier one.
bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *why = nullptr);

// As saveWholeFile, but no bytes remove the file (a list kept on disk that has become empty).
bool saveWholeFileOrRemove(const QString &path, const QByteArray &bytes, QString *why = nullptr);

} // namespace common
