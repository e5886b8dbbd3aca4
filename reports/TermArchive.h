#pragma once

#include "reports/ArchiveEvents.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The terminal event archive: the selection of LOGTAB entries and exits, and its export to a
// workbook and to an HTML page. No widgets, no database connection: the window hands the rows
// and a way to fetch their pictures.

namespace reports::archive {

enum class Kind { Both, In, Out };

// The conditions of one selection as the window's fields hold them.
struct Filter
{
    bool byDate = true;
    QDate fromDate, toDate;
    QString fromTime = QStringLiteral("00:00"), toTime = QStringLiteral("23:59");
    Kind kind = Kind::Both;
    std::optional<int> terminal;   // KORV_TERMINAL.CODE
    QString terminalName;
    QString fio;                   // surname prefix (trimmed here)
    QString num;                   // personnel number, matched as typed
    QString hex;                   // card code in hex
};

// The statement lines and parameters of one selection, and its descriptions.
struct Selection
{
    QString fromLine;              // replaces the first line of the select
    QString conditionLine;         // replaces the event line of the select
    QString planLine;              // replaces the line before the order line
    QVariantMap params;            // pD1, pD2 and those of the conditions
    QString sFiltr, sTime;
    bool fromTimeReset = false, toTimeReset = false;   // the typed time was not a time
};

// The select of the archive: all columns of LOGTAB (0), the event line (1), the period line (2),
// the plan line (3, empty unless told), the order line (last).
QString baseSelect();

// How the rows of an operator limited to some departments are found. Walking the passes in
// time order and keeping his gives the first screen at once when his people make a fair share
// of the passes, but walks the whole table before the first row when they are few; then the
// passes are read person by person through his departments' staff and sorted, which costs
// in proportion to his own passes.
enum class DepartmentReach { TimeOrder, StaffFirst };

// The department codes of a list such as GWorkDeps ("ALL" and empty give none), each once.
QList<int> departmentCodes(const QString &workDeps);

// StaffFirst when the listed departments hold less than a tenth of the staff counted in
// `staffByDepartment` (department code -> number of people).
DepartmentReach departmentReach(const QList<int> &departments, const QHash<int, int> &staffByDepartment);

// Thrown for conditions that cannot be selected; the text is the message for the operator.
struct BadFilter
{
    QString message;
    bool farPeriod = false;   // the period no report may cover (shown as every window shows it)
};

// Builds the selection. `workDeps` is the operator's department list ("ALL", codes, or empty
// when he sees none): every other event is left out, also those of unknown cards.
// Throws BadFilter for a period that ends before it begins or runs too far
// (core::periodRefusal), or a code that is not hexadecimal.
Selection buildSelection(const Filter &f, const QString &workDeps, const QDateTime &now,
                         DepartmentReach reach = DepartmentReach::TimeOrder);

// "Отчет о событиях" + the period without its dots, made safe as a file name.
QString reportBaseName(const QString &sTime);

// The size of a picture fitted into a box (width first, then height), or an empty size when
// the bytes are not a picture.
QSize fitPicture(const QByteArray &image, int boxWidth, int boxHeight);
// The size a picture is shown in the page: height at most 288, then width at most 350;
// an empty size when the bytes are not a picture.
QSize pageSize(const QByteArray &image);

// Writes the workbook (throws common::WorkbookError when it cannot be saved; nothing is left
// under the name then).
void writeWorkbook(const QString &path, const QList<Event> &events, const QString &sTime, const QString &sFiltr,
                   bool pictures, const PictureSource &source);

// The page's text, UTF-8, every text escaped; `pictureName` receives each picture that the
// page shows (the file name it refers to and the bytes).
QByteArray htmlPage(const QList<Event> &events, const QString &sTime, const QString &sFiltr, bool pictures,
                    const PictureSource &source,
                    const std::function<void(const QString &name, const QByteArray &bytes)> &pictureFile);

// Writes the page and its pictures into `folder` under `baseName`.htm; the page appears only
// when everything is written. Throws std::runtime_error with the file's name otherwise.
QString writeHtml(const QString &folder, const QString &baseName, const QList<Event> &events, const QString &sTime,
                  const QString &sFiltr, bool pictures, const PictureSource &source);

} // namespace reports::archive
