/*
 * Checks, declares and displays the overtime records held in a dataset. declareOvertime gives the
 * dataset its SQL, key and labels, overtimeGrid builds a table view over the same columns, and
 * checkOvertimeRow reads the current row, has it judged and writes adjusted values back into it.
 * They are tied together only by the column names, so a renamed column has to be changed in all
 * three. The check edits fields but does not post the row; that is left to the caller.
 */
#include "schedules/OvertimeRecords.h"

#include "common/widgets/Messages.h"
#include "db/DataSet.h"
#include "schedules/DeviationStore.h"
#include "common/widgets/GridKit.h"
#include "schedules/WindowBits.h"

#include <QTableView>

namespace schedules::deviations {

bool checkOvertimeRow(db::Connection &conn, db::DataSet &ds, OvertimeWindow window, QWidget *parent)
{
    OvertimeRecord r;
    r.date = ds.field(QStringLiteral("DAT")).toDateTime().date();
    r.type = ds.field(QStringLiteral("TYPEOVER")).toString().trimmed();
    r.begin = ds.field(QStringLiteral("DATBEG")).toDateTime();
    r.end = ds.field(QStringLiteral("DATEND")).toDateTime();
    const int userId = ds.field(QStringLiteral("USER_ID")).toInt();
    // The lookup runs only when both a date and a type are given; an incomplete row goes to
    // checkOvertime with duplicate set to false.
    const bool duplicate = r.date.isValid() && !r.type.isEmpty()
                           && overtimeDuplicate(conn, userId, r.date, r.type, ds.field(QStringLiteral("CODE")).toInt());
    // Stays empty both for an invalid date and for a date without a day row; only r.date tells the
    // two cases apart.
    std::optional<DayRow> row;
    if (r.date.isValid())
        if (const auto day = readDay(conn, userId, r.date))
            row = day->row;
    const OvertimeVerdict v = checkOvertime(r, row, duplicate, window);
    if (!v.ok) {
        // Any kind other than Warning and Error is shown as information, so a refused row never
        // fails silently.
        switch (v.kind) {
        case core::MessageKind::Warning:
            core::showWarning(v.message, parent);
            break;
        case core::MessageKind::Error:
            core::showError(v.message, parent);
            break;
        default:
            core::showInformation(v.message, parent);
            break;
        }
        return false;
    }
    // The verdict can carry a span other than the one typed in. Each end is written only when it
    // differs, so an unchanged field is not touched.
    if (v.begin != r.begin)
        ds.setField(QStringLiteral("DATBEG"), v.begin);
    if (v.end != r.end)
        ds.setField(QStringLiteral("DATEND"), v.end);
    // Trimming comes before the cut, so leading blanks do not use up the 255 characters, the same
    // limit the grid's editor gets.
    const QString reason = ds.field(QStringLiteral("REASON")).toString().trimmed().left(255);
    // A comment of blanks only is stored as null, not as an empty string.
    ds.setField(QStringLiteral("REASON"), reason.isEmpty() ? QVariant() : QVariant(reason));
    // Drops any time of day: 14.03.2024 15:20 is stored as 14.03.2024 00:00.
    ds.setField(QStringLiteral("DAT"), r.date.startOfDay());
    return true;
}

void declareOvertime(db::DataSet &ds)
{
    ds.setInsertSql(QStringLiteral("insert into OVERTIME (CODE, USER_ID, DAT, TYPEOVER, DATBEG, DATEND, REASON)\n"
                                   "values (:CODE, :USER_ID, :DAT, :TYPEOVER, :DATBEG, :DATEND, :REASON)"));
    // CODE and USER_ID are not in the set list, so an edit cannot move a record to another
    // employee.
    ds.setUpdateSql(QStringLiteral("update OVERTIME set DAT = :DAT, TYPEOVER = :TYPEOVER, DATBEG = :DATBEG, "
                                   "DATEND = :DATEND, REASON = :REASON\nwhere CODE = :OLD_CODE"));
    ds.setDeleteSql(QStringLiteral("delete from OVERTIME where CODE = :OLD_CODE"));
    ds.setKeyField(QStringLiteral("CODE"));
    ds.setGenerator(QStringLiteral("GEN_OVER"), QStringLiteral("CODE"));
    ds.setDisplayLabel(QStringLiteral("DAT"), QStringLiteral("Дата учета"));
    ds.setDisplayLabel(QStringLiteral("TYPEOVER"), QStringLiteral("Тип сверхурочных"));
    ds.setDisplayLabel(QStringLiteral("DATBEG"), QStringLiteral("С"));
    ds.setDisplayLabel(QStringLiteral("DATEND"), QStringLiteral("По"));
    ds.setDisplayLabel(QStringLiteral("REASON"), QStringLiteral("Комментарий"));
}

QTableView *overtimeGrid(QWidget *parent, db::DataSet *ds, bool readOnly)
{
    QTableView *grid = gridkit::makeGrid(parent, ds, {QStringLiteral("DAT"), QStringLiteral("TYPEOVER"), QStringLiteral("DATBEG"),
                                                       QStringLiteral("DATEND"), QStringLiteral("REASON")},
                                           readOnly);
    // Lets single cells be selected instead of whole rows.
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridkit::setFieldDelegate(grid, ds, QStringLiteral("DAT"), new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, grid));
    // The dataset keeps the codes "0", "1" and "2"; only the display is translated, and
    // checkOvertimeRow reads the raw code.
    gridkit::setFieldDelegate(grid, ds, QStringLiteral("TYPEOVER"),
                                new gridkit::LookupDelegate({{QStringLiteral("0"), QStringLiteral("до начала рабочего дня")},
                                                    {QStringLiteral("1"), QStringLiteral("после окончания рабочего дня")},
                                                    {QStringLiteral("2"), QStringLiteral("работа в выходной")}},
                                                   grid));
    gridkit::setFieldDelegate(grid, ds, QStringLiteral("DATBEG"), new gridkit::DateDelegate(gridkit::DateDelegate::Format::ShortDateTime, grid));
    gridkit::setFieldDelegate(grid, ds, QStringLiteral("DATEND"), new gridkit::DateDelegate(gridkit::DateDelegate::Format::ShortDateTime, grid));
    gridkit::setFieldDelegate(grid, ds, QStringLiteral("REASON"), new gridkit::TextDelegate(255, grid));
    gridkit::setFieldWidth(grid, ds, QStringLiteral("TYPEOVER"), 220);
    return grid;
}

} // namespace schedules::deviations
