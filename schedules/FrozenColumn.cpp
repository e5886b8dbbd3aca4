/*
 * Keeps one column visible by laying a second table view over the grid's left edge, sharing the
 * grid's model and selection. Header, model, resize and show events of the grid all lead to one
 * layout routine that copies column, width and position again, while the vertical scroll bars
 * drive each other. The grid needs its model and selection model before freezing, since both are
 * taken once, at construction. The helper and the overlay are children of the grid and are
 * destroyed with it.
 */
#include "schedules/FrozenColumn.h"

#include "common/widgets/GridKit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace schedules {

namespace {

// Walks the columns in the order they appear on screen, so a column dragged to the front is the
// one found. Returns its logical index, or -1 when every column is hidden.
int firstShownColumn(const QTableView *grid)
{
    const QHeaderView *h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c))
            return c;
    }
    return -1;
}

// Has no signals or slots of its own; it lives as a child of the grid to hold the connections and
// the event filter.
class FrozenColumn : public QObject
{
public:
    FrozenColumn(QTableView *grid)
        : QObject(grid)
        , m_grid(grid)
    {
        m_view = new QTableView(grid);
        m_view->setObjectName(grid->objectName() + QStringLiteral("Frozen"));
        gridkit::keepColumnsOnClick(m_view);
        m_view->setModel(grid->model());
        // Must follow `setModel`, which gives the view a fresh selection model and would undo the
        // sharing.
        m_view->setSelectionModel(grid->selectionModel());
        m_view->setSelectionBehavior(grid->selectionBehavior());
        m_view->setSelectionMode(grid->selectionMode());
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Keyboard focus stays with the grid, and editing happens there too.
        m_view->setFocusPolicy(Qt::NoFocus);
        m_view->verticalHeader()->hide();
        // The user cannot drag the overlay's column edge; its width comes only from the grid
        // through `layOut`.
        m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_view->horizontalHeader()->setDefaultAlignment(grid->horizontalHeader()->defaultAlignment());
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both views need the same scroll mode, because the scroll values exchanged below count
        // rows in one mode and pixels in the other.
        m_view->setVerticalScrollMode(grid->verticalScrollMode());
        m_view->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
        m_view->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        // The overlay and the viewport are siblings inside the grid, so the viewport has to be
        // placed beneath or it would cover the column.
        grid->viewport()->stackUnder(m_view);
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { layOut(); });
        connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { layOut(); });
        connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { layOut(); });
        connect(grid->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { layOut(); });
        connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { layOut(); });
        connect(grid->model(), &QAbstractItemModel::columnsInserted, this, [this] { layOut(); });
        // The two connections do not loop endlessly: a scroll bar emits `valueChanged` only when
        // its value really changes.
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(), &QScrollBar::setValue);
        // The index belongs to the shared model, so handlers attached to the grid's double click
        // work for the frozen column as well.
        connect(m_view, &QAbstractItemView::doubleClicked, grid, &QAbstractItemView::doubleClicked);
        grid->installEventFilter(this);
        layOut();
        m_view->show();
    }

    QTableView *view() const { return m_view; }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            layOut();
        // The event is only observed; the grid still has to process it.
        return false;
    }

private:
    void layOut()
    {
        const int col = firstShownColumn(m_grid);
        m_view->setVisible(col >= 0);
        if (col < 0)
            return;
        // Repeated over all columns each time, because columns inserted later start out visible in
        // the overlay.
        for (int c = 0; c < m_grid->model()->columnCount(); ++c)
            m_view->setColumnHidden(c, c != col);
        m_view->setItemDelegateForColumn(col, m_grid->itemDelegateForColumn(col));
        m_view->setColumnWidth(col, m_grid->columnWidth(col));
        // Equal header heights make the rows of both views start at the same level.
        m_view->horizontalHeader()->setFixedHeight(m_grid->horizontalHeader()->height());
        const int frame = m_grid->frameWidth();
        // Coordinates are relative to the grid: a row header 30 pixels wide and a frame of 1 put
        // the overlay at x = 31.
        m_view->setGeometry(m_grid->verticalHeader()->width() + frame, frame, m_grid->columnWidth(col),
                            m_grid->viewport()->height() + m_grid->horizontalHeader()->height());
        m_view->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
    }

    QTableView *m_grid;
    QTableView *m_view = nullptr;
};

} // namespace

QTableView *freezeFirstColumn(QTableView *grid)
{
    // The helper is owned by the grid through its parent, so the caller has nothing to delete.
    return (new FrozenColumn(grid))->view();
}

} // namespace schedules
