#pragma once

#include <QSet>
#include <QString>

// Report files: the template copied to the reports folder, the checks before a file is
// replaced, and names that stay distinct within one run. Failures throw common::WorkbookError.

namespace common {

// Makes sure `path` can be (re)written: creates its folder, refuses a folder of that name, a
// read-only file, and a file that another program holds open (its lock file "~$name" or
// ".~lock.name#" lies beside it). CannotWrite or InUse.
void prepareTargetFile(const QString &path);

// Copies the template to `output`, replacing an older file of that name and keeping the
// template's modification time. The copy appears under its final name only when complete.
// FileNotFound (template), CannotWrite, InUse.
void copyTemplate(const QString &templatePath, const QString &output);

// The file names one run has used. A name asked for a second time in the same run gets
// " (2)", " (3)" ... before its extension, so that a report made moments ago is not overwritten.
class ReportFileNames
{
public:
    QString claim(const QString &path);
    void clear() { m_used.clear(); }

private:
    QSet<QString> m_used;   // absolute, case-folded
};

} // namespace common
