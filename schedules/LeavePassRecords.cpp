/*
 * Builds the grid in which leave passes are edited and checks a pass before it is posted. The
 * grid's delegates limit what can be typed; the check then works on the data set's current row,
 * whatever way its values came in.
 */
#include "schedules/LeavePassRecords.h"

#include "common/widgets/GridKit.h"
#include "common/widgets/Messages.h"
#include "db/DataSet.h"
#include "schedules/Deviations.h"

#include <QTableView>

namespace schedules::deviations {

bool checkLeavePassRow(db::DataSet &ds, QWidget *parent)
{
    // The span is judged before any field is touched, so a refused row keeps its number and reason
    // as typed.
    const QString refusal = leavePassRefusal(ds.field(QStringLiteral("DATBEG")).toDateTime(),
                                             ds.field(QStringLiteral("DATEND")).toDateTime());
    if (!refusal.isEmpty()) {
        core::showInformation(refusal, parent);
        return false;
    }
    // Trimmed before the cut, so leading blanks use up none of the length: a 12-character number
    // keeps its first 10. The lengths match the text delegates of leavePassGrid(); change both
    // together.
    for (const auto &[name, len] : {std::pair{QStringLiteral("NDOC"), 10}, std::pair{QStringLiteral("REASON"), 255}}) {
        const QString v = ds.field(name).toString().trimmed().left(len);
        ds.setField(name, v.isEmpty() ? QVariant() : QVariant(v));
    }
    return true;
}

QTableView *leavePassGrid(QWidget *parent, db::DataSet *ds, bool readOnly, bool spanReadOnly)
{
    QTableView *grid = gridkit::makeGrid(parent, ds, {QStringLiteral("NDOC"), QStringLiteral("TYPEPASS"), QStringLiteral("DATBEG"),
                                                       QStringLiteral("DATEND"), QStringLiteral("REASON")},
                                           readOnly);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The grid is the parent of its delegates, so they are deleted with it.
    gridkit::setFieldDelegate(grid, ds, QStringLiteral("NDOC"), new gridkit::TextDelegate(10, grid));
    gridkit::setFieldDelegate(grid, ds, QStringLiteral("REASON"), new gridkit::TextDelegate(255, grid));
    gridkit::setFieldDelegate(grid, ds, QStringLiteral("TYPEPASS"),
                              new gridkit::LookupDelegate({{QStringLiteral("0"), QStringLiteral("оплачиваемая")},
                                                           {QStringLiteral("1"), QStringLiteral("не оплачиваемая")}},
                                                          grid));
    for (const QString &f : {QStringLiteral("DATBEG"), QStringLiteral("DATEND")}) {
        auto *del = new gridkit::DateDelegate(gridkit::DateDelegate::Format::ShortDateTime, grid);
        // Applies to the two date columns alone: number, kind and reason still follow `readOnly`.
        del->setReadOnly(spanReadOnly);
        gridkit::setFieldDelegate(grid, ds, f, del);
    }
    return grid;
}

} // namespace schedules::deviations
