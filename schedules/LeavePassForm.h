#pragma once

#include <QDateTime>
#include <QString>

namespace common {
class Worksheet;
}

// The printed leave pass: one sheet of a new workbook.
namespace schedules::leavepass {

struct Form
{
    QString ndoc;
    bool unpaid = false;
    QString fio;
    QString tabn;
    QString department;
    QDateTime begin;
    QDateTime end;
    QString reason;
};

void fill(common::Worksheet &sheet, const Form &f);

// Writes the form into a new workbook at `path`. Throws on failure (nothing is opened then).
void write(const QString &path, const Form &f);

} // namespace schedules::leavepass
