// The dataset: calculated and lookup columns, the client-side filter and sort.
#include "db/DataSet.h"
#include "db/DataSet_p.h"

#include "common/DayCount.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCollator>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace db {

using namespace dataset_detail;

// ---------------------------------------------------------------- calculated and lookup

void DataSet::computeExtras(int row)
{
    if (row < 0 || row >= int(d->visible.size()) || d->extraCols.isEmpty())
        return;
    Row &r = d->rows[d->visible[row]];
    // A stored row may still hold data columns only; without this room the write to r[c] would run
    // past its end.
    r.resize(d->cols.size());
    // lookups first: calculations may use them
    for (int pass = 0; pass < 2; ++pass)
        for (int c = d->dataCount(); c < d->cols.size(); ++c)
            if ((d->cols[c].kind == ColumnKind::Lookup) == (pass == 0))
                r[c] = computeExtra(d->cols[c], row);
}

// Computes the extras of every stored row, filtered out or not: rows are addressed through
// a visible index that shows all of them while it runs.
void DataSet::computeExtrasAll()
{
    if (d->extraCols.isEmpty())
        return;
    std::vector<int> all(d->rows.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    // After the swap `all` holds the real index. Both ways out swap it back, so a calculation that
    // throws cannot leave filtered rows on show.
    std::swap(d->visible, all);
    const State saved = d->state;
    if (d->editing())
        d->state = State::Browse;   // stored values, not the buffer
    try {
        for (int row = 0; row < int(d->visible.size()); ++row)
            computeExtras(row);
    } catch (...) {
        std::swap(d->visible, all);
        d->state = saved;
        throw;
    }
    std::swap(d->visible, all);
    d->state = saved;
}

void DataSet::refreshLookups(DataSet *source)
{
    if (!isOpen() || d->rows.empty())
        return;
    source->fetchAll();
    QHash<int, QHash<QString, QVariant>> maps;   // column -> key text -> result
    for (int c = d->dataCount(); c < d->cols.size(); ++c) {
        const Column &col = d->cols[c];
        if (col.kind != ColumnKind::Lookup || col.source != source)
            continue;
        QHash<QString, QVariant> map;
        const int kc = source->fieldIndex(col.lookupKey), rc = source->fieldIndex(col.resultField);
        // The first source row with a given key wins, and NULL keys are skipped. If the source
        // lacks the key or result field, the map stays empty and the column turns NULL below.
        if (kc >= 0 && rc >= 0)
            for (const Row &r : source->d->rows)
                if (!isNull(r.value(kc)) && !map.contains(keyText(r.value(kc))))
                    map.insert(keyText(r.value(kc)), r.value(rc));
        maps.insert(c, map);
    }
    if (maps.isEmpty())
        return;
    for (auto it = maps.cbegin(); it != maps.cend(); ++it) {
        const int own = fieldIndex(d->cols[it.key()].keyField);
        if (own < 0)
            continue;
        for (Row &r : d->rows) {
            const QVariant k = r.value(own);
            r[it.key()] = isNull(k) ? QVariant() : it.value().value(keyText(k));
        }
    }
    if (!d->visible.empty())
        Q_EMIT dataChanged(index(0, d->dataCount()), index(int(d->visible.size()) - 1, int(d->cols.size()) - 1));
}

// ---------------------------------------------------------------- filter and sort

void DataSet::applyFilterAndSort()
{
    std::vector<int> all(d->rows.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    // The filter takes a shown row number, so every row is shown while it runs and that number
    // equals the storage index. Survivors gather in `kept`, since shrinking `visible` inside the
    // loop would shift the numbers.
    d->visible = all;
    if (d->filter) {
        std::vector<int> kept;
        for (int row = 0; row < int(all.size()); ++row)
            if (d->filter(*this, row))
                kept.push_back(all[row]);
        d->visible = std::move(kept);
    }
    const int col = d->sortField.isEmpty() ? -1 : fieldIndex(d->sortField);
    if (col >= 0) {
        const bool desc = d->sortOrder == Qt::DescendingOrder;
        const QCollator &collator = russianCollator();
        // Equal values keep storage order in both directions: 2, 1, 2 in rows 0, 1, 2 sorts
        // descending to rows 0, 2, 1.
        std::stable_sort(d->visible.begin(), d->visible.end(), [&](int a, int b) {
            const int c = compareValues(d->rows[a].value(col), d->rows[b].value(col), Qt::CaseSensitive, &collator);
            return desc ? c > 0 : c < 0;
        });
    }
}

void DataSet::rearrange(const std::function<void()> &change)
{
    // If the pending edit cannot be posted, the change is dropped and the old filter and sort
    // stay.
    if (!postPending())
        return;
    if (!isOpen()) {
        change();
        return;
    }
    fetchAll();   // a filter or sort works on every row
    // Positions shift, so the current row is remembered by storage index. With `visible` {4, 7, 9}
    // and position 1, `keep` is 7: if the filter drops 4, the row is found again at position 0; if
    // it drops 7, the first shown row becomes current.
    const int keep = d->current >= 0 ? d->visible[d->current] : -1;
    const int oldRow = d->current;
    beginResetModel();
    try {
        change();
        applyFilterAndSort();
    } catch (...) {
        // When the filter throws, no row is shown or current, but the reset is still ended, as
        // attached views wait for that.
        d->visible.clear();
        d->current = -1;
        endReset();
        notifyScroll();
        throw;
    }
    int row = keep >= 0 ? d->visibleIndexOf(keep) : -1;
    if (row < 0 && !d->visible.empty())
        row = 0;
    d->current = row;
    endReset();
    // Comparing positions is not enough: when the first row is filtered out, position 0 may stay
    // current but hold another record.
    if (row != oldRow || (row >= 0 ? d->visible[row] : -1) != keep)
        notifyScroll();
}

void DataSet::setFilter(RowFilter filter)
{
    rearrange([&] { d->filter = std::move(filter); });
}

void DataSet::sortBy(const QString &field, Qt::SortOrder order)
{
    // Checked before rearrange(), so an unknown name throws before a pending edit is posted. A
    // closed dataset takes the name unchecked.
    if (!field.isEmpty() && isOpen())
        columnOrThrow(field);
    rearrange([&] {
        d->sortField = field;
        d->sortOrder = order;
    });
}

} // namespace db
