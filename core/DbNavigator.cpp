/*
 * Builds a row of buttons that move through, edit and save one data set, each enabled only while
 * its action applies. A click first settles the open cell editors of the window's views on that
 * data set, then acts on the data set, then refreshes the buttons; the data set's own signals
 * refresh them as well. The Insert key, caught by an application-wide filter, takes the same path
 * as the Insert button. Exceptions from the data set are reported here and go no further.
 */
#include "core/DbNavigator.h"

#include "common/widgets/ErrorReport.h"
#include "common/widgets/GridKit.h"
#include "db/DataSet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace core {

// The data set must not be null: the connections and the first updateState() use it at once.
DbNavigator::DbNavigator(db::DataSet *ds, Buttons buttons, QWidget *parent)
    : QWidget(parent)
    , m_ds(ds)
{
    setObjectName(QStringLiteral("DBNavigator"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    struct Def
    {
        Button b;
        const char16_t *name;
        const char16_t *hint;
        QStyle::StandardPixmap icon;
    };
    static const Def defs[] = {
        {First, u"First", u"Первая запись", QStyle::SP_MediaSkipBackward},
        {Prior, u"Prior", u"Предыдущая запись", QStyle::SP_MediaSeekBackward},
        {Next, u"Next", u"Следующая запись", QStyle::SP_MediaSeekForward},
        {Last, u"Last", u"Последняя запись", QStyle::SP_MediaSkipForward},
        {Insert, u"Insert", u"Добавить запись", QStyle::SP_FileDialogNewFolder},
        {Delete, u"Delete", u"Удалить запись", QStyle::SP_TrashIcon},
        {Edit, u"Edit", u"Изменить запись", QStyle::SP_FileDialogDetailedView},
        {Post, u"Post", u"Сохранить изменения", QStyle::SP_DialogApplyButton},
        {Cancel, u"Cancel", u"Отменить изменения", QStyle::SP_DialogCancelButton},
    };
    // A button not asked for is never created, so looking it up in m_buttons gives null.
    for (const Def &def : defs) {
        if (!buttons.testFlag(def.b))
            continue;
        auto *tb = new QToolButton(this);
        tb->setObjectName(QString::fromUtf16(def.name));
        tb->setToolTip(QString::fromUtf16(def.hint));
        tb->setIcon(style()->standardIcon(def.icon));
        tb->setAutoRaise(true);
        // A click leaves the keyboard focus where it was, in the grid or its open editor.
        tb->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(tb);
        m_buttons.insert(def.b, tb);
        connect(tb, &QToolButton::clicked, this, [this, b = def.b] {
            // Settled before the switch, while the row being edited is still the current one.
            takeOpenEditor();
            try {
                switch (b) {
                case First: m_ds->first(); break;
                case Prior: m_ds->prior(); break;
                case Next: m_ds->next(); break;
                case Last: m_ds->last(); break;
                case Insert: doInsert(); break;
                case Delete: doDelete(); break;
                case Edit: m_ds->edit(); break;
                case Post: doPost(); break;
                case Cancel: m_ds->cancel(); break;
                }
            } catch (const std::exception &e) {
                reportException(e);
            }
            // Reached after a reported exception too, so the buttons show the state the failure
            // left.
            updateState();
        });
    }
    lay->addStretch(1);
    connect(ds, &db::DataSet::stateChanged, this, &DbNavigator::updateState);
    connect(ds, &db::DataSet::currentRowChanged, this, &DbNavigator::updateState);
    connect(ds, &QAbstractItemModel::modelReset, this, &DbNavigator::updateState);
    connect(ds, &QAbstractItemModel::rowsInserted, this, &DbNavigator::updateState);
    connect(ds, &QAbstractItemModel::rowsRemoved, this, &DbNavigator::updateState);
    updateState();
    // The key goes to the focused grid or cell editor, not to this widget, so only a filter on the
    // application sees it here.
    if (m_buttons.contains(Insert))
        qApp->installEventFilter(this);
}

bool DbNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Insert
        || (static_cast<QKeyEvent *>(event)->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Qt offers an unhandled key press to the parent widgets in turn, and the filter sees each
    // delivery. Counting only the one to the focus widget makes one press insert once.
    if (!w || w != QApplication::focusWidget() || w->window() != window())
        return false;
    // Climbs from the focus widget, so a key pressed in a cell editor counts as pressed in its
    // grid.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(p);
        if (!view || view->model() != m_ds)
            continue;
        QToolButton *insert = m_buttons.value(Insert);
        if (insert->isEnabled() && insert->isVisible())
            doInsert();
        // The key is used up even when the button is disabled or hidden, so the view or editor
        // does not act on it.
        return true;
    }
    return false;
}

// Moving between rows stays possible; writing needs both this flag off and a data set that is not
// read-only itself.
void DbNavigator::setReadOnly(bool on)
{
    m_readOnly = on;
    updateState();
}

// With 50 rows fetched and more to come, count is 51, so Next and Last stay enabled on row 49, the
// last one fetched. A negative current row turns off all four moves.
void DbNavigator::updateState()
{
    const bool open = m_ds->isOpen();
    const auto state = m_ds->state();
    const bool editing = state == db::DataSet::State::Edit || state == db::DataSet::State::Insert;
    const bool writable = open && !m_readOnly && !m_ds->isReadOnly();
    const int row = m_ds->currentRow();
    // The rows fetched so far (a large table fetches as it scrolls; counting every row
    // would read it all), plus one while more can come.
    const int count = m_ds->rowCount() + (m_ds->canFetchMore() ? 1 : 0);
    auto set = [this](Button b, bool on) {
        if (QToolButton *tb = m_buttons.value(b))
            tb->setEnabled(on);
    };
    set(First, open && row > 0);
    set(Prior, open && row > 0);
    set(Next, open && row >= 0 && row + 1 < count);
    set(Last, open && row >= 0 && row + 1 < count);
    set(Insert, writable);
    set(Delete, writable && count > 0);
    set(Edit, writable && !editing && count > 0);
    set(Post, writable && editing);
    set(Cancel, writable && editing);
}

void DbNavigator::takeOpenEditor()
{
    for (QAbstractItemView *view : views())
        gridkit::takeOpenEditor(view);
}

// Searched anew on each call, so views added to the window later are found. A view showing the
// data set through a proxy model does not match.
QList<QAbstractItemView *> DbNavigator::views() const
{
    QList<QAbstractItemView *> out;
    for (QAbstractItemView *view : window()->findChildren<QAbstractItemView *>())
        if (view->model() == m_ds)
            out.append(view);
    return out;
}

// Gives false both when the data set's post() does and when it throws; the exception has been
// reported by then.
bool DbNavigator::doPost()
{
    takeOpenEditor();
    try {
        return m_ds->post();
    } catch (const std::exception &e) {
        reportException(e);
        return false;
    }
}

bool DbNavigator::doDelete()
{
    takeOpenEditor();
    if (m_ds->isEmpty())
        return false;
    try {
        return m_ds->remove();
    } catch (const std::exception &e) {
        reportException(e);
        return false;
    }
}

void DbNavigator::doInsert()
{
    // Text still in an editor belongs to the pending row, so it is handed over before settleRow()
    // judges that row.
    takeOpenEditor();
    try {
        // The pending row is settled first: one still as it came is not saved empty to make
        // room for the next one.
        if (!gridkit::settleRow(m_ds))
            return;
        m_ds->append();
    } catch (const std::exception &e) {
        reportException(e);
        return;
    }
    if (m_ds->state() != db::DataSet::State::Insert)
        return;   // the pending row could not be saved first
    // The keys typed next belong to the new row, not to the button just clicked.
    for (QAbstractItemView *view : views())
        if (view->isVisible() && gridkit::editFirstCell(view))
            return;
}

} // namespace core
