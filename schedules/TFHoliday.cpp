/*
 * Sets up an editable list of yearly holidays over the table HLDTAB, with the SQL, the captions
 * and the check made before a row is stored. The constructor first describes the data set, then
 * installs the check, and last hands the columns, the edit right and the cell editors to build,
 * which the base class supplies. A holiday is a month and a day with no year, so one row serves
 * every year.
 */
#include "schedules/TFHoliday.h"

#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/Rights.h"
#include "db/DataSet.h"
#include "schedules/DayGrid.h"
#include "common/widgets/GridKit.h"

#include <QTableView>

TFHoliday::TFHoliday(QWidget *parent)
    : CalendarWindow(parent, QStringLiteral("FHoliday"), QStringLiteral("Праздники"), 124)
{
    QWork = makeDataSet(QStringLiteral("QWork"));
    gridkit::requireFields(QWork, {QStringLiteral("D"), QStringLiteral("M")}, this);
    QWork->setSelectSql(QStringLiteral("select N, M, D, OPIS from HLDTAB\norder by M, D"));
    // N comes from the generator the database's own insert trigger draws from.
    QWork->setGenerator(QStringLiteral("GEN_HLDTAB"), QStringLiteral("N"));
    QWork->setInsertSql(QStringLiteral("insert into HLDTAB (N, M, D, OPIS, BLOCK) values (:N, :M, :D, :OPIS, null)"));
    // The row is found by its old number and old month, so the month itself can be changed: moving
    // a holiday from 5 to 6 searches with M = 5 and writes 6.
    QWork->setUpdateSql(QStringLiteral("update HLDTAB set M = :M, D = :D, OPIS = :OPIS, BLOCK = null "
                                       "where N = :OLD_N and M = :OLD_M"));
    QWork->setDeleteSql(QStringLiteral("delete from HLDTAB where N = :OLD_N and M = :OLD_M"));
    // Uses the current N and M, not the old ones, so a row whose month has just been changed is
    // still found.
    QWork->setRefreshSql(QStringLiteral("select N, M, D, OPIS from HLDTAB where N = :N and M = :M"));
    QWork->setKeyField(QStringLiteral("N"));
    QWork->setDisplayLabel(QStringLiteral("D"), QStringLiteral("День"));
    QWork->setDisplayLabel(QStringLiteral("M"), QStringLiteral("Месяц"));
    QWork->setDisplayLabel(QStringLiteral("OPIS"), QStringLiteral("Описание"));
    // Returning false refuses the row after a warning. A null month or day is refused just like
    // one out of range.
    QWork->beforePost = [this](db::DataSet &ds) {
        const QVariant m = ds.field(QStringLiteral("M"));
        const QVariant d = ds.field(QStringLiteral("D"));
        if (m.isNull() || m.toInt() < 1 || m.toInt() > 12) {
            core::showWarning(QStringLiteral("Выберите месяц!"), this);
            return false;
        }
        if (d.isNull() || d.toInt() < 1 || d.toInt() > 31) {
            core::showWarning(QStringLiteral("День месяца должен быть от 1 до 31!"), this);
            return false;
        }
        const QString opis = ds.field(QStringLiteral("OPIS")).toString().trimmed();
        if (opis.size() > 32) {
            core::showWarning(QStringLiteral("Описание праздника не длиннее 32 знаков!"), this);
            return false;
        }
        // A description of blanks alone is stored as null, not as an empty string.
        ds.setField(QStringLiteral("OPIS"), opis.isEmpty() ? QVariant() : QVariant(opis));
        return true;
    };
    build({QStringLiteral("D"), QStringLiteral("M"), QStringLiteral("OPIS")}, core::rights::operatorMay(u'H'),
          {{QStringLiteral("M"), new gridkit::LookupDelegate(schedules::monthChoices(), nullptr)},
           {QStringLiteral("D"), new gridkit::NumberDelegate(1, 31, nullptr)}},
          {{QStringLiteral("OPIS"), 240}});
}
