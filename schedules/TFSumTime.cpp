/*
 * Lets the user edit the table SUMMERTIME, one row per date with a direction of -1 or 1, in a
 * window built by CalendarWindow. The constructor does all the work: it declares the data set's
 * statements and its check before saving, then passes build() the columns with their editors and
 * widths.
 */
#include "schedules/TFSumTime.h"

#include "common/widgets/Messages.h"
#include "db/DataSet.h"
#include "schedules/DayGrid.h"
#include "common/widgets/GridKit.h"

#include <QTableView>

TFSumTime::TFSumTime(QWidget *parent)
    : CalendarWindow(parent, QStringLiteral("FSumTime"), QStringLiteral("Переход на летнее/зимнее  время"), 127)
{
    QSTime = makeDataSet(QStringLiteral("QSTime"));
    gridkit::requireFields(QSTime, {QStringLiteral("DAT"), QStringLiteral("UPDOWN")}, this);
    QSTime->setSelectSql(QStringLiteral("select DAT, UPDOWN from SUMMERTIME\norder by DAT"));
    QSTime->setInsertSql(QStringLiteral("insert into SUMMERTIME (DAT, UPDOWN) values (:DAT, :UPDOWN)"));
    // DAT is both the key and an editable field, so the row is found by OLD_DAT, the date before
    // the edit; with :DAT a changed date would miss its own row.
    QSTime->setUpdateSql(QStringLiteral("update SUMMERTIME set DAT = :DAT, UPDOWN = :UPDOWN where DAT = :OLD_DAT"));
    QSTime->setDeleteSql(QStringLiteral("delete from SUMMERTIME where DAT = :OLD_DAT"));
    QSTime->setKeyField(QStringLiteral("DAT"));
    QSTime->setDisplayLabel(QStringLiteral("DAT"), QStringLiteral("Дата"));
    QSTime->setDisplayLabel(QStringLiteral("UPDOWN"), QStringLiteral("Отработка"));
    QSTime->beforePost = [this](db::DataSet &ds) {
        const QDate d = ds.field(QStringLiteral("DAT")).toDate();
        const int upDown = ds.field(QStringLiteral("UPDOWN")).toInt();
        if (!d.isValid()) {
            core::showWarning(QStringLiteral("Укажите дату!"), this);
            return false;
        }
        // An empty direction reads as 0 and is refused here too.
        if (upDown != -1 && upDown != 1) {
            core::showWarning(QStringLiteral("Выберите отработку: на час меньше или на час больше!"), this);
            return false;
        }
        // The time is set to midnight so that a row stands for a whole day.
        ds.setField(QStringLiteral("DAT"), QDateTime(d, QTime(0, 0)));
        return true;
    };
    // The menu offers this window only with the calendar right.
    build({QStringLiteral("DAT"), QStringLiteral("UPDOWN")}, true,
          {{QStringLiteral("DAT"), new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, nullptr)},
           {QStringLiteral("UPDOWN"),
            new gridkit::LookupDelegate({{-1, QStringLiteral("на час меньше")}, {1, QStringLiteral("на час больше")}}, nullptr)}},
          {{QStringLiteral("DAT"), 140}, {QStringLiteral("UPDOWN"), 180}});
}
