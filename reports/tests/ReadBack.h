#pragma once

// Workbooks of the reports' tests read back with openpyxl.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace reports::tests {

// A sheet from row `from`, one line per row, cells joined by "|", each with its type letter
// (s text, n number, d date or time); numbers rounded to 4 decimals, dates as dd.mm.yyyy, times
// as h:mm.
inline QStringList readBack(const QString &path, const QString &sheet, int from)
{
    using namespace Qt::StringLiterals;
    QProcess py;
    py.start(u"/usr/bin/python3"_s, {u"-c"_s, uR"(
import sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
def show(c):
    v = c.value
    if v is None: return ''
    if isinstance(v, datetime.datetime): s = v.strftime('%d.%m.%Y')
    elif isinstance(v, datetime.time): s = '%d:%02d' % (v.hour, v.minute)
    elif isinstance(v, (int, float)):
        if 'h:mm' in c.number_format:
            m = round(v * 1440); s = '%d:%02d' % (m // 60, m % 60)
        else:
            r = round(float(v), 4); s = str(int(r)) if r.is_integer() else str(r)
    else: s = str(v)
    return s + ':' + c.data_type
for row in ws.iter_rows(min_row=int(sys.argv[3])):
    cells = [show(c) for c in row]
    while cells and cells[-1] == '': cells.pop()
    print('|'.join(cells))
)"_s, path, sheet, QString::number(from)});
    if (!py.waitForFinished(60000))
        return {u"python timed out"_s};
    const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    if (py.exitCode() != 0)
        return {QString::fromUtf8(py.readAllStandardError())};
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

} // namespace reports::tests
