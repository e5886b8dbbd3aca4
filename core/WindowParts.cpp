#include "core/WindowParts.h"

#include <QHBoxLayout>

#include "core/DbNavigator.h"
#include "core/ErrorReport.h"
#include "db/DataSet.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace core {

namespace {

class EnterPosts : public QObject
{
public:
    EnterPosts(QTableView *grid, db::DataSet *ds, bool post, bool swallowAll)
        : QObject(grid)
        , m_ds(ds)
        , m_post(post)
        , m_swallowAll(swallowAll)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (m_ds->state() != db::DataSet::State::Edit && m_ds->state() != db::DataSet::State::Insert)
            return m_swallowAll;
        // Enter typed in a cell's editor comes on to the grid before the grid has taken the
        // cell's text (it does so once the key is handled): that Enter takes the cell only, and
        // the row is posted by the next one, with what was typed.
        auto *grid = static_cast<QWidget *>(parent());
        QWidget *focused = QApplication::focusWidget();
        if (focused && focused != grid && grid->isAncestorOf(focused))
            return true;
        if (m_post) {
            try {
                m_ds->post();
            } catch (const std::exception &ex) {
                reportException(ex);
            }
        }
        return true;
    }

private:
    db::DataSet *m_ds;
    bool m_post;
    bool m_swallowAll;
};

} // namespace

void postOnEnter(QTableView *grid, db::DataSet *ds, bool swallowAll)
{
    grid->installEventFilter(new EnterPosts(grid, ds, true, swallowAll));
}

void keepEnterFromUnsavedRow(QTableView *grid, db::DataSet *ds)
{
    grid->installEventFilter(new EnterPosts(grid, ds, false, false));
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, bool isDefault)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setDefault(isDefault);
    return b;
}

void limitDropDown(QComboBox *combo, int rows)
{
    combo->setMaxVisibleItems(rows);
    // Some styles show a non-editable list as a menu over the whole screen and ignore the
    // number of rows; the plain list view keeps to it.
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

QTableView *makeGrid(QWidget *parent, db::DataSet *ds, const QStringList &fields, bool readOnly)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("DBGrid"));
    grid->setModel(ds);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (readOnly) {
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
    } else {
        keepEnterFromUnsavedRow(grid, ds);
    }
    // The dataset knows its columns once it has been opened: a grid made before that hides the
    // others when they appear (and again whenever the set of columns changes, not on every reopen,
    // so a window may still show or hide a column of its own).
    auto showOnly = [grid, ds, fields, known = -1]() mutable {
        const QStringList names = ds->fieldNames();
        if (names.size() == known)
            return;
        known = int(names.size());
        for (int c = 0; c < names.size(); ++c)
            grid->setColumnHidden(c, !fields.contains(names.at(c), Qt::CaseInsensitive));
    };
    showOnly();
    QObject::connect(ds, &QAbstractItemModel::modelReset, grid, showOnly);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    bindCurrentRow(grid, ds);
    // Every column shows its whole title and, up to a limit, its values (a date with its time).
    // After each reading of the rows, once the window has set its own widths, a column narrower
    // than that is widened; none is narrowed.
    auto fit = [grid] {
        QHeaderView *h = grid->horizontalHeader();
        QAbstractItemView *view = grid;   // the content hint is public on the base class
        const int limit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const int wanted = qMax(h->sectionSizeHint(c), qMin(view->sizeHintForColumn(c), limit));
            if (h->sectionSize(c) < wanted)
                h->resizeSection(c, wanted);
        }
    };
    QObject::connect(ds, &QAbstractItemModel::modelReset, grid, [grid, fit] { QTimer::singleShot(0, grid, fit); });
    QTimer::singleShot(0, grid, fit);
    return grid;
}

QHBoxLayout *buttonRow(const QList<QWidget *> &left, const QList<QWidget *> &right)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : left)
        row->addWidget(w);
    row->addStretch(1);
    for (QWidget *w : right)
        row->addWidget(w);
    return row;
}

} // namespace core
