/*
 * Edits the table NEWWEEKEND, a plain list of dates, in a window built by CalendarWindow. The
 * constructor declares the statements and the check before saving, then calls build() with the
 * single column and the operator's right.
 */
#include "schedules/TFWEnd.h"

#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/Rights.h"
#include "db/DataSet.h"
#include "schedules/DayGrid.h"
#include "common/widgets/GridKit.h"

#include <QTableView>

TFWEnd::TFWEnd(QWidget *parent)
    : CalendarWindow(parent, QStringLiteral("FWEnd"), QStringLiteral("Дополнительные выходные"), 125)
{
    QWEnd = makeDataSet(QStringLiteral("QWEnd"));
    QWEnd->setSelectSql(QStringLiteral("select DAT from NEWWEEKEND\norder by DAT"));
    QWEnd->setInsertSql(QStringLiteral("insert into NEWWEEKEND (DAT) values (:DAT)"));
    // The date is the only field and also the key, so a corrected date must look for its row by
    // the old value.
    QWEnd->setUpdateSql(QStringLiteral("update NEWWEEKEND set DAT = :DAT where DAT = :OLD_DAT"));
    QWEnd->setDeleteSql(QStringLiteral("delete from NEWWEEKEND where DAT = :OLD_DAT"));
    QWEnd->setKeyField(QStringLiteral("DAT"));
    QWEnd->setDisplayLabel(QStringLiteral("DAT"), QStringLiteral("Дата нового выходного дня"));
    QWEnd->beforePost = [this](db::DataSet &ds) {
        const QDate d = ds.field(QStringLiteral("DAT")).toDate();
        if (!d.isValid()) {
            core::showWarning(QStringLiteral("Укажите дату!"), this);
            return false;
        }
        // Midnight is stored so that the row means the whole day.
        ds.setField(QStringLiteral("DAT"), QDateTime(d, QTime(0, 0)));
        return true;
    };
    build({QStringLiteral("DAT")}, core::rights::operatorMay(u'H'),
          {{QStringLiteral("DAT"), new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, nullptr)}},
          {{QStringLiteral("DAT"), 220}});
}
