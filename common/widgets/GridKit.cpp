#include "common/widgets/GridKit.h"

#include "common/TypedDate.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/FieldLimit.h"
#include "common/widgets/Messages.h"
#include "common/widgets/WholeDates.h"
#include "db/DataSet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTimer>

namespace gridkit {

namespace {

// Two keys of a look-up or choice are the same key when both are NULL or both read as the
// same text (an integer column may come back as another integer type than the list holds).
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

QAbstractItemView *viewOf(const QWidget *editor)
{
    for (QWidget *w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *v = qobject_cast<QAbstractItemView *>(w))
            return v;
    return nullptr;
}

// The kit's own helper objects carry no meta-object of their own, so findChild<T>() would take
// any child for one of them: they are found by their C++ type instead.
template<typename T, typename Pred>
T *directChild(QObject *parent, Pred matches)
{
    for (QObject *o : parent->children())
        if (auto *t = dynamic_cast<T *>(o); t && matches(t))
            return t;
    return nullptr;
}

// ------------------------------------------------------------------ typed dates that do not read

// Why a typed text is no date, naming the column it was typed in.
QString inColumn(const QString &reason, const QString &title)
{
    QString r = reason;
    if (r.endsWith(QLatin1Char('.')))
        r.chop(1);
    return r + QStringLiteral(" в поле \"") + title + QStringLiteral("\".");
}

// The cells of a dataset's row in edit whose typed text did not read as a date, by column.
// While there is one the row refuses to be posted; it goes with the edit (post, cancel, close).
class TypedFaults : public QObject
{
public:
    struct Fault
    {
        QString text;    // what was typed
        QString title;   // the column's title
        QString reason;  // why it is no date
        bool shown = false;
    };

    static TypedFaults *of(db::DataSet *ds, bool create)
    {
        auto *f = directChild<TypedFaults>(ds, [](const TypedFaults *) { return true; });
        if (!f && create)
            f = new TypedFaults(ds);
        return f;
    }

    bool has(int row, int column) const { return row == m_ds->currentRow() && m_cells.contains(column); }
    const Fault *at(int row, int column) const
    {
        return has(row, column) ? &m_cells.find(column).value() : nullptr;
    }
    bool isEmpty() const { return m_cells.isEmpty(); }

    void set(int column, const QString &text, const QString &title, const QString &reason, QAbstractItemView *view)
    {
        m_cells.insert(column, Fault{text, title, reason, false});
        if (view)
            m_view = view;
    }
    void clear(int column) { m_cells.remove(column); }

    // Names the first fault (once for each time it was typed) and sends the operator back to it.
    void complain()
    {
        if (m_cells.isEmpty())
            return;
        const int column = m_cells.firstKey();
        Fault &f = m_cells.first();
        if (!f.shown) {
            f.shown = true;
            core::showError(inColumn(f.reason, f.title), m_view ? m_view->window() : nullptr);
        }
        QTimer::singleShot(0, this, [this, column] { returnTo(column); });
    }

private:
    explicit TypedFaults(db::DataSet *ds)
        : QObject(ds)
        , m_ds(ds)
    {
        connect(ds, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
            if (s != db::DataSet::State::Edit && s != db::DataSet::State::Insert)
                m_cells.clear();
        });
        connect(ds, &QAbstractItemModel::modelReset, this, [this] { m_cells.clear(); });
        // A save asked for while a typed date is still wrong always names it, whether or not
        // the editor that was sent back to it has opened yet.
        ds->addPostCheck([this](db::DataSet &) {
            if (m_cells.isEmpty())
                return true;
            m_cells.first().shown = false;
            complain();
            return false;
        });
    }

    // The faulty cell becomes current again with its editor open on what was typed.
    void returnTo(int column)
    {
        if (!m_view || !m_cells.contains(column) || m_ds->currentRow() < 0)
            return;
        const QModelIndex idx = m_ds->index(m_ds->currentRow(), column);
        if (m_view->indexWidget(idx))
            return;   // already open there
        m_view->setCurrentIndex(idx);
        m_view->setFocus(Qt::OtherFocusReason);
        m_view->edit(idx);
    }

    db::DataSet *m_ds;
    QMap<int, Fault> m_cells;
    QPointer<QAbstractItemView> m_view;
};

const TypedFaults::Fault *faultAt(const QModelIndex &index)
{
    auto *ds = qobject_cast<db::DataSet *>(const_cast<QAbstractItemModel *>(index.model()));
    TypedFaults *f = ds ? TypedFaults::of(ds, false) : nullptr;
    return f ? f->at(index.row(), index.column()) : nullptr;
}

} // namespace

// ------------------------------------------------------------------ text

TextDelegate::TextDelegate(int maxLength, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_maxLength(maxLength)
{
}

QWidget *TextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(m_maxLength);
    common::sayLengthLimit(e);
    return e;
}

void TextDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void TextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = static_cast<QLineEdit *>(editor)->text();
    const QVariant old = index.data(Qt::EditRole);
    if (text == old.toString() && (!text.isEmpty() || old.isNull()))
        return;
    // Empty texts are stored as NULL.
    model->setData(index, text.isEmpty() ? QVariant() : QVariant(text), Qt::EditRole);
}

// ------------------------------------------------------------------ date

DateDelegate::DateDelegate(Format format, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_format(format)
{
}

QString DateDelegate::formatText(Format format)
{
    switch (format) {
    case Format::Date: return QStringLiteral("dd.MM.yyyy");
    case Format::DateTime: return QStringLiteral("dd.MM.yyyy hh:mm");
    case Format::ShortDateTime: return QStringLiteral("dd.MM.yy hh:mm");
    }
    return {};
}

QString DateDelegate::inputMask(Format format)
{
    switch (format) {
    // Digits allowed, not required: a date left in part still reaches the reader, which says
    // why it is no date, where a mask of required digits would hold Tab and Enter without a word.
    case Format::Date: return QStringLiteral("00.00.0000;_");
    case Format::DateTime: return QStringLiteral("00.00.0000 00:00;_");
    case Format::ShortDateTime: return QStringLiteral("00.00.00 00:00;_");
    }
    return {};
}

QString DateDelegate::text(const QVariant &value) const
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const QDateTime dt = value.typeId() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
    return dt.isValid() ? dt.toString(formatText(m_format)) : QString();
}

QString DateDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return text(value);
}

void DateDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The dataset's own display drops a midnight time; the cell shows the value as formatted.
    if (const TypedFaults::Fault *f = faultAt(index)) {
        option->text = f->text;
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, Qt::red);
        return;
    }
    option->text = text(index.data(Qt::EditRole));
}

bool DateDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        QAbstractItemDelegate::EndEditHint hint = QAbstractItemDelegate::NoHint;
        bool leaves = true;
        switch (ke->key()) {
        case Qt::Key_Tab:
            hint = (ke->modifiers() & Qt::ShiftModifier) ? QAbstractItemDelegate::EditPreviousItem
                                                           : QAbstractItemDelegate::EditNextItem;
            break;
        case Qt::Key_Backtab: hint = QAbstractItemDelegate::EditPreviousItem; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: hint = QAbstractItemDelegate::SubmitModelCache; break;
        default: leaves = false; break;
        }
        if (leaves && (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
            // The mask of an empty or part-typed date is never "acceptable", and the view's own
            // handling would keep these keys in the cell.
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, hint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

QWidget *DateDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (m_readOnly)
        return nullptr;
    auto *e = new QLineEdit(parent);
    e->setInputMask(inputMask(m_format));
    common::typeWholeDates(e);
    // An action of the window takes the date typed into the cell first, or says why not.
    common::settledByActions(e, [self = QPointer<const DateDelegate>(this), e, idx = QPersistentModelIndex(index)] {
        return self && idx.isValid() ? self->notTaken(e, idx) : QString();
    });
    return e;
}

bool DateDelegate::mayBeEmpty(const QModelIndex &index)
{
    const auto *ds = qobject_cast<const db::DataSet *>(index.model());
    return ds && ds->mayBeEmpty(ds->fieldNames().value(index.column()));
}

common::TypedDate DateDelegate::read(const QWidget *editor, const QModelIndex &index) const
{
    // Blanks and all: a part left blank is no date (the plain text would close them up).
    const QString typed = static_cast<const QLineEdit *>(editor)->displayText();
    common::TypedDate r =
        m_format == Format::Date ? common::readTypedDate(typed) : common::readTypedDateTime(typed);
    // A date the cell held is emptied only where its column may be empty (an open end): there
    // an editor emptied (its whole text or every part deleted; Backspace never empties it) stores
    // NULL. Elsewhere it is refused.
    if (r.isEmpty() && !index.data(Qt::EditRole).isNull() && !mayBeEmpty(index))
        r = {common::TypedStatus::Invalid, {}, common::emptiedDateFault()};
    return r;
}

QString DateDelegate::notTaken(const QWidget *editor, const QModelIndex &index) const
{
    const common::TypedDate r = read(editor, index);
    if (r.status != common::TypedStatus::Invalid)
        return {};
    return inColumn(r.fault, index.model()->headerData(index.column(), Qt::Horizontal).toString().simplified());
}

void DateDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *e = static_cast<QLineEdit *>(editor);
    if (const TypedFaults::Fault *f = faultAt(index)) {
        common::setMaskedText(e, f->text);
        return;
    }
    e->setText(text(index.data(Qt::EditRole)));
}

void DateDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString typed = static_cast<QLineEdit *>(editor)->displayText();
    const common::TypedDate r = read(editor, index);
    auto *ds = qobject_cast<db::DataSet *>(model);
    TypedFaults *faults = ds ? TypedFaults::of(ds, r.status == common::TypedStatus::Invalid) : nullptr;

    if (r.status == common::TypedStatus::Invalid) {
        QAbstractItemView *view = viewOf(editor);
        const QString title = model->headerData(index.column(), Qt::Horizontal).toString().simplified();
        if (!ds) {
            // Nothing keeps the row: say so and leave the value as it was.
            QTimer::singleShot(0, view ? static_cast<QObject *>(view) : qApp,
                               [title, reason = r.fault] { core::showError(inColumn(reason, title)); });
            return;
        }
        // The row stays in edit with what was typed: the dataset refuses to post it until the
        // cell is corrected, and the operator is told at once (after the editor has gone, so
        // the message does not fight the grid for the focus).
        try {
            if (ds->state() == db::DataSet::State::Browse) {
                if (index.row() != ds->currentRow())
                    ds->setCurrentRow(index.row());
                ds->edit();
            }
        } catch (const std::exception &e) {
            core::reportException(e);
            return;
        }
        if (index.row() != ds->currentRow())
            return;
        faults->set(index.column(), typed, title, r.fault, view);
        QTimer::singleShot(0, faults, [faults] { faults->complain(); });
        return;
    }

    if (faults)
        faults->clear(index.column());
    const QDateTime old = index.data(Qt::EditRole).toDateTime();
    if (r.status == common::TypedStatus::Empty) {
        if (!index.data(Qt::EditRole).isNull())
            model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    // Only what the cell shows is compared: an untouched cell keeps its seconds.
    if (old.isValid() && old.toString(formatText(m_format)) == r.value.toString(formatText(m_format)))
        return;
    model->setData(index, r.value, Qt::EditRole);
}

// ------------------------------------------------------------------ look-up

LookupDelegate::LookupDelegate(Items items, QObject *parent, int visibleRows)
    : QStyledItemDelegate(parent)
    , m_items(std::move(items))
    , m_rows(visibleRows)
{
}

LookupDelegate::LookupDelegate(db::DataSet *source, const QString &keyField, const QString &listField,
                               QObject *parent, int visibleRows)
    : QStyledItemDelegate(parent)
    , m_source(source)
    , m_key(keyField)
    , m_list(listField)
    , m_rows(visibleRows)
{
}

LookupDelegate::Items LookupDelegate::items() const
{
    if (!m_source)
        return m_items;
    Items out;
    if (!m_source->isOpen())
        return out;
    for (int r = 0; r < m_source->recordCount(); ++r)
        out.append({m_source->fieldAt(r, m_key), m_source->fieldAt(r, m_list).toString()});
    return out;
}

QStringList LookupDelegate::texts() const
{
    QStringList out;
    for (const auto &item : items())
        out.append(item.second);
    return out;
}

QString LookupDelegate::displayText(const QVariant &value, const QLocale &) const
{
    if (value.isNull())
        return {};
    for (const auto &[key, text] : items())
        if (sameKey(key, value))
            return text;
    return {};
}

QWidget *LookupDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *c = new QComboBox(parent);
    c->setMaxVisibleItems(m_rows);
    if (m_allowEmpty)
        c->addItem(QString(), QVariant());
    for (const auto &[key, text] : items())
        c->addItem(text, key);
    return c;
}

void LookupDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    const QVariant v = index.data(Qt::EditRole);
    int found = -1;
    for (int i = 0; i < c->count(); ++i)
        if (sameKey(c->itemData(i), v))
            found = i;
    c->setCurrentIndex(found);
}

void LookupDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    if (c->currentIndex() < 0)
        return;
    const QVariant v = c->currentData();
    if (sameKey(v, index.data(Qt::EditRole)))
        return;
    model->setData(index, v, Qt::EditRole);
}

// ------------------------------------------------------------------ check box

CheckDelegate::CheckDelegate(QObject *parent, QVariant on, QVariant off)
    : QStyledItemDelegate(parent)
    , m_on(std::move(on))
    , m_off(std::move(off))
{
}

bool CheckDelegate::isChecked(const QVariant &value) const
{
    return sameKey(value, m_on);
}

void CheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // The box in the middle of the cell.
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (isChecked(index.data(Qt::EditRole)) ? QStyle::State_On : QStyle::State_Off);
    const QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, opt.widget);
    box.rect = QRect(option.rect.center() - QPoint(r.width() / 2, r.height() / 2), r.size());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
}

QWidget *CheckDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;   // toggled in place
}

bool CheckDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const bool editable = (index.flags() & Qt::ItemIsEditable)
                          && (!view || view->editTriggers() != QAbstractItemView::NoEditTriggers);
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        return editable;   // no editor to open
    case QEvent::MouseButtonRelease: {
        const auto *me = static_cast<QMouseEvent *>(event);
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        break;
    }
    if (!toggle || !editable)
        return false;
    return model->setData(index, isChecked(index.data(Qt::EditRole)) ? m_off : m_on, Qt::EditRole);
}

QWidget *ShownOnlyDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}

// ------------------------------------------------------------------ number

NumberDelegate::NumberDelegate(int min, int max, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_min(min)
    , m_max(max)
{
}

QWidget *NumberDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *s = new QSpinBox(parent);
    s->setRange(m_min, m_max);
    // A number typed (the lowest included) or stepped to is the operator's.
    auto touched = [s] { s->setProperty("untouched", false); };
    QObject::connect(s, &QSpinBox::valueChanged, s, touched);
    if (auto *line = s->findChild<QLineEdit *>())
        QObject::connect(line, &QLineEdit::textEdited, s, touched);
    return s;
}

void NumberDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *s = static_cast<QSpinBox *>(editor);
    const QVariant v = index.data(Qt::EditRole);
    {
        const QSignalBlocker block(s);
        s->setValue(v.isNull() ? m_min : v.toInt());
    }
    // An empty cell shows the lowest number but keeps empty until one is typed or chosen.
    s->setProperty("untouched", v.isNull());
}

void NumberDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *s = static_cast<QSpinBox *>(editor);
    s->interpretText();
    if (s->property("untouched").toBool())
        return;
    const QVariant old = index.data(Qt::EditRole);
    if (!old.isNull() && old.toInt() == s->value())
        return;
    model->setData(index, s->value(), Qt::EditRole);
}

// ------------------------------------------------------------------ shown columns

namespace {

// What a grid shows of its dataset, applied again whenever the dataset comes with another set
// of columns.
class ColumnKeeper : public QObject
{
public:
    static ColumnKeeper *of(QTableView *grid, db::DataSet *ds)
    {
        if (auto *k = directChild<ColumnKeeper>(grid, [ds](const ColumnKeeper *c) { return c->m_ds == ds; }))
            return k;
        return new ColumnKeeper(grid, ds);
    }

    void setFields(const QStringList &fields) { m_fields = fields; }
    void setDelegate(const QString &field, QAbstractItemDelegate *delegate)
    {
        delegate->setParent(m_grid);
        for (auto &d : m_delegates)
            if (d.first.compare(field, Qt::CaseInsensitive) == 0) {
                d.second = delegate;
                return;
            }
        m_delegates.append({field, delegate});
    }
    void setWidth(const QString &field, int width)
    {
        for (auto &w : m_widths)
            if (w.first.compare(field, Qt::CaseInsensitive) == 0) {
                w.second = width;
                return;
            }
        m_widths.append({field, width});
    }

    // force: apply now even though the columns are those applied last.
    void apply(bool force)
    {
        const QStringList names = m_ds->fieldNames();
        if (!force && names == m_applied)
            return;
        m_applied = names;
        QHeaderView *h = m_grid->horizontalHeader();
        if (!m_fields.isEmpty()) {
            for (int c = 0; c < names.size(); ++c)
                m_grid->setColumnHidden(c, !m_fields.contains(names.at(c), Qt::CaseInsensitive));
            // Shown in the order of the fields, the others after them.
            for (int c = 0; c < names.size(); ++c)
                h->moveSection(h->visualIndex(c), c);
            int visual = 0;
            for (const QString &f : std::as_const(m_fields)) {
                const int c = m_ds->fieldIndex(f);
                if (c >= 0)
                    h->moveSection(h->visualIndex(c), visual++);
            }
        }
        for (int c = 0; c < names.size(); ++c)
            for (const auto &d : std::as_const(m_delegates))
                if (m_grid->itemDelegateForColumn(c) == d.second)
                    m_grid->setItemDelegateForColumn(c, nullptr);
        for (const auto &d : std::as_const(m_delegates)) {
            const int c = m_ds->fieldIndex(d.first);
            if (c >= 0 && d.second)
                m_grid->setItemDelegateForColumn(c, d.second);
        }
        for (const auto &w : std::as_const(m_widths)) {
            const int c = m_ds->fieldIndex(w.first);
            if (c >= 0 && w.second > 0)
                m_grid->setColumnWidth(c, w.second);
        }
    }

private:
    ColumnKeeper(QTableView *grid, db::DataSet *ds)
        : QObject(grid)
        , m_grid(grid)
        , m_ds(ds)
    {
        connect(ds, &QAbstractItemModel::modelReset, this, [this] { apply(false); });
        connect(ds, &QAbstractItemModel::columnsInserted, this, [this] { apply(false); });
        connect(ds, &QAbstractItemModel::columnsRemoved, this, [this] { apply(false); });
        // The current cell never rests on a hidden column, where typing would edit a key.
        if (grid->selectionModel())
            connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this](const QModelIndex &current) {
                        if (!current.isValid() || !m_grid->isColumnHidden(current.column()))
                            return;
                        for (int v = 0; v < m_grid->horizontalHeader()->count(); ++v) {
                            const int c = m_grid->horizontalHeader()->logicalIndex(v);
                            if (!m_grid->isColumnHidden(c)) {
                                m_grid->setCurrentIndex(m_ds->index(current.row(), c));
                                return;
                            }
                        }
                    });
    }

    QTableView *m_grid;
    db::DataSet *m_ds;
    QStringList m_fields;
    QList<QPair<QString, QPointer<QAbstractItemDelegate>>> m_delegates;
    QList<QPair<QString, int>> m_widths;
    QStringList m_applied;
};

} // namespace

void showFields(QTableView *grid, db::DataSet *ds, const QStringList &fields,
                const QList<QPair<QString, QAbstractItemDelegate *>> &delegates, const QList<QPair<QString, int>> &widths)
{
    ColumnKeeper *k = ColumnKeeper::of(grid, ds);
    k->setFields(fields);
    for (const auto &d : delegates)
        k->setDelegate(d.first, d.second);
    for (const auto &w : widths)
        k->setWidth(w.first, w.second);
    // Long titles wrap onto a second and third line instead of being cut.
    grid->horizontalHeader()->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    grid->horizontalHeader()->setMinimumHeight(3 * grid->fontMetrics().height() + 6);
    k->apply(true);
}

void setFieldDelegate(QTableView *grid, db::DataSet *ds, const QString &field, QAbstractItemDelegate *delegate)
{
    ColumnKeeper *k = ColumnKeeper::of(grid, ds);
    k->setDelegate(field, delegate);
    k->apply(true);
}

void setFieldWidth(QTableView *grid, db::DataSet *ds, const QString &field, int width)
{
    ColumnKeeper *k = ColumnKeeper::of(grid, ds);
    k->setWidth(field, width);
    k->apply(true);
}

// ------------------------------------------------------------------ grids

namespace {

class EnterPosts : public QObject
{
public:
    EnterPosts(QTableView *grid, db::DataSet *ds, bool swallowAll)
        : QObject(grid)
        , m_ds(ds)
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
        try {
            m_ds->post();
        } catch (const std::exception &ex) {
            core::reportException(ex);
        }
        return true;
    }

private:
    db::DataSet *m_ds;
    bool m_swallowAll;
};

} // namespace

void postOnEnter(QTableView *grid, db::DataSet *ds, bool swallowAll)
{
    grid->installEventFilter(new EnterPosts(grid, ds, swallowAll));
}


namespace {

class KeyHook : public QObject
{
public:
    KeyHook(QAbstractItemView *grid, QList<int> keys, std::function<bool(int)> action)
        : QObject(grid)
        , m_grid(grid)
        , m_keys(std::move(keys))
        , m_action(std::move(action))
    {
        // The application sees the key before the cell's editor, its delegate and the grid do.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (!m_keys.contains(key))
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !(w == m_grid || m_grid->isAncestorOf(w)) || w != QApplication::focusWidget())
            return false;
        return m_action(key);
    }

private:
    QAbstractItemView *m_grid;
    QList<int> m_keys;
    std::function<bool(int)> m_action;
};

} // namespace

void onKeys(QTableView *grid, const QList<int> &keys, std::function<bool(int key)> action)
{
    new KeyHook(grid, keys, std::move(action));
}

namespace {

// The editor of a cell without a delegate of its own. A cell left as it was changes nothing (an
// untouched new row stays untouched and is not saved empty); an emptied text stores NULL.
class PlainDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QVariant old = index.data(Qt::EditRole);
        if (auto *e = qobject_cast<QLineEdit *>(editor)) {
            const QString text = e->text();
            if (text.isEmpty() ? old.isNull() || old.toString().isEmpty() : text == old.toString())
                return;
            model->setData(index, text.isEmpty() ? QVariant() : QVariant(text), Qt::EditRole);
            return;
        }
        const QMetaProperty p = editor->metaObject()->userProperty();
        if (p.isValid() && !old.isNull() && p.read(editor).toString() == old.toString())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// The view scrolls to the cell a mouse button went down on (at once, and once more a moment
// later): while the press is handled (whatever runs in it, a list read that lets events in
// among them), it does not.
class ClickKeepsColumns : public QObject
{
public:
    explicit ClickKeepsColumns(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(name());
        view->viewport()->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("ClickKeepsColumns"); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (m_handling || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
            || !m_view->hasAutoScroll())
            return false;
        // The press goes on to the view from here, and the scroll is back for drags and the
        // keyboard as soon as the view has handled it.
        const QPointer<QAbstractItemView> view(m_view);
        m_handling = true;
        view->setAutoScroll(false);
        QCoreApplication::sendEvent(watched, e);
        if (view) {
            view->setAutoScroll(true);
            m_handling = false;
        }
        return true;
    }

private:
    QAbstractItemView *m_view;
    bool m_handling = false;
};

} // namespace

void keepColumnsOnClick(QAbstractItemView *view)
{
    if (!view->findChild<QObject *>(ClickKeepsColumns::name(), Qt::FindDirectChildrenOnly))
        new ClickKeepsColumns(view);
}

void opensRow(QAbstractItemView *view, std::function<void()> open)
{
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [open](const QModelIndex &i) {
        if (i.isValid())
            open();
    });
    new KeyHook(view, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}, [view, open](int) {
        if (!view->currentIndex().isValid())
            return false;
        open();
        return true;
    });
}

QTableView *makeGrid(QWidget *parent, db::DataSet *ds, const QStringList &fields, bool readOnly)
{
    auto *grid = new QTableView(parent);
    keepColumnsOnClick(grid);
    grid->setObjectName(QStringLiteral("DBGrid"));
    grid->setModel(ds);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (readOnly) {
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
    } else {
        grid->setItemDelegate(new PlainDelegate(grid));
        postOnEnter(grid, ds);
    }
    ColumnKeeper *k = ColumnKeeper::of(grid, ds);
    k->setFields(fields);
    k->apply(true);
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
            int wanted = qMax(h->sectionSizeHint(c), qMin(view->sizeHintForColumn(c), limit));
            // A column chosen from a list shows each of its texts whole, whichever rows are read.
            if (auto *lookup = dynamic_cast<LookupDelegate *>(grid->itemDelegateForColumn(c))) {
                const int margin = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 12;
                for (const QString &t : lookup->texts())
                    wanted = qMax(wanted, qMin(grid->fontMetrics().horizontalAdvance(t) + margin, limit));
            }
            if (h->sectionSize(c) < wanted)
                h->resizeSection(c, wanted);
        }
    };
    QObject::connect(ds, &QAbstractItemModel::modelReset, grid, [grid, fit] { QTimer::singleShot(0, grid, fit); });
    QTimer::singleShot(0, grid, fit);
    return grid;
}

namespace {

// The column a table shows first (its leftmost one not hidden); 0 for other views.
int firstShownColumn(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view)) {
        const QHeaderView *h = table->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            if (!h->isSectionHidden(c))
                return c;
        }
    }
    return 0;
}

// Scrolls the view vertically to its current row; the columns in sight stay as they are.
void showCurrentRow(QAbstractItemView *view)
{
    if (!view->selectionModel())
        return;
    const QModelIndex cur = view->selectionModel()->currentIndex();
    if (!cur.isValid())
        return;
    const QModelIndex topLeft = view->indexAt(QPoint(1, 1));
    view->scrollTo(cur.siblingAtColumn(topLeft.isValid() ? topLeft.column() : firstShownColumn(view)));
}

} // namespace

void bindCurrentRow(QAbstractItemView *view, db::DataSet *ds)
{
    auto follow = [view, ds](int row) {
        if (!view->selectionModel() || row < 0)
            return;
        const QModelIndex cur = view->selectionModel()->currentIndex();
        if (!cur.isValid() || cur.row() != row) {
            // A new current row starts in the first column shown, never in one far to the right.
            const int col = cur.isValid() ? cur.column() : firstShownColumn(view);
            view->selectionModel()->setCurrentIndex(ds->index(row, col),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // The current row is always in sight. Rows that a search has just fetched are laid out by
        // the view only later, so it is scrolled to once more when they are.
        showCurrentRow(view);
        QTimer::singleShot(0, view, [view] { showCurrentRow(view); });
    };
    QObject::connect(ds, &db::DataSet::currentRowChanged, view, follow);
    QObject::connect(ds, &QAbstractItemModel::modelReset, view, [follow, ds] { follow(ds->currentRow()); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [ds, view, follow](const QModelIndex &cur) {
                         if (!cur.isValid() || cur.row() == ds->currentRow())
                             return;
                         try {
                             ds->setCurrentRow(cur.row());
                         } catch (const std::exception &e) {
                             core::reportException(e);
                         }
                         // A pending row that could not be posted keeps the dataset where it was.
                         if (ds->currentRow() != cur.row())
                             QTimer::singleShot(0, view, [follow, ds] { follow(ds->currentRow()); });
                     });
    follow(ds->currentRow());
}

bool editFirstCell(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    const QModelIndex cur = view->currentIndex();
    auto *ds = qobject_cast<db::DataSet *>(model);
    const int row = ds ? ds->currentRow() : cur.row();
    if (!model || row < 0 || view->editTriggers() == QAbstractItemView::NoEditTriggers)
        return false;
    auto *table = qobject_cast<QTableView *>(view);
    const int columns = model->columnCount();
    view->setFocus(Qt::OtherFocusReason);
    for (int v = 0; v < columns; ++v) {
        const int c = table ? table->horizontalHeader()->logicalIndex(v) : v;
        if (table && table->isColumnHidden(c))
            continue;
        const QModelIndex idx = model->index(row, c);
        if (!(idx.flags() & Qt::ItemIsEditable))
            continue;
        view->setCurrentIndex(idx);
        view->edit(idx);
        if (view->indexWidget(idx))
            return true;
    }
    return false;
}

void takeOpenEditor(QAbstractItemView *view)
{
    const QModelIndex idx = view->currentIndex();
    QWidget *editor = idx.isValid() ? view->indexWidget(idx) : nullptr;
    QAbstractItemDelegate *delegate = editor ? view->itemDelegateForIndex(idx) : nullptr;
    if (!delegate)
        return;
    // What the view does when the editor loses the focus, whether or not the window has it.
    Q_EMIT delegate->commitData(editor);
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void requireFields(db::DataSet *ds, const QStringList &fields, QWidget *messageParent)
{
    QPointer<QWidget> parent(messageParent);
    ds->addPostCheck([fields, parent](db::DataSet &d) {
        for (const QString &f : fields) {
            if (!d.field(f).isNull() && !d.field(f).toString().trimmed().isEmpty())
                continue;
            const QString title = d.headerData(d.fieldIndex(f), Qt::Horizontal).toString().simplified();
            core::showInformation(QStringLiteral("Не заполнено поле \"") + title + QStringLiteral("\"."), parent);
            return false;
        }
        return true;
    });
}

namespace {
const char *const kClosesWindow = "gridkitClosesWindow";
}

void closesWindow(QWidget *button)
{
    button->setProperty(kClosesWindow, true);
    common::leavesWindow(button);
}

void postWhenFocusLeaves(QWidget *panel, db::DataSet *ds)
{
    auto inside = [panel](const QWidget *w) { return w && (w == panel || panel->isAncestorOf(w)); };
    QObject::connect(qApp, &QApplication::focusChanged, panel, [panel, ds, inside](QWidget *old, QWidget *now) {
        if (!inside(old) || !now || inside(now) || now->window() != panel->window()
            || now->property(kClosesWindow).toBool())
            return;
        const auto state = ds->state();
        if (state != db::DataSet::State::Edit && state != db::DataSet::State::Insert)
            return;
        for (QAbstractItemView *view : panel->findChildren<QAbstractItemView *>())
            takeOpenEditor(view);
        if (auto *view = qobject_cast<QAbstractItemView *>(panel))
            takeOpenEditor(view);
        settleRow(ds);
    });
}

namespace {

class TabLeaves : public QObject
{
public:
    TabLeaves(QTableView *grid, db::DataSet *ds, QString field, QWidget *next)
        : QObject(grid)
        , m_grid(grid)
        , m_ds(ds)
        , m_field(std::move(field))
        , m_next(next)
    {
        // The application sees the key before the cell's editor and its delegate do.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_Tab)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !(w == m_grid || m_grid->isAncestorOf(w)) || !m_next)
            return false;
        const QModelIndex cur = m_grid->currentIndex();
        if (!cur.isValid() || cur.column() != m_ds->fieldIndex(m_field))
            return false;
        takeOpenEditor(m_grid);
        m_next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QTableView *m_grid;
    db::DataSet *m_ds;
    QString m_field;
    QPointer<QWidget> m_next;
};

} // namespace

void tabLeavesAt(QTableView *grid, db::DataSet *ds, const QString &field, QWidget *next)
{
    new TabLeaves(grid, ds, field, next);
}

bool settleRow(db::DataSet *ds)
{
    const auto state = ds->state();
    if (state != db::DataSet::State::Edit && state != db::DataSet::State::Insert)
        return true;
    const TypedFaults *faults = TypedFaults::of(ds, false);
    if (!ds->isModified() && (!faults || faults->isEmpty())) {
        ds->cancel();   // nothing typed: nothing to keep
        return true;
    }
    try {
        return ds->post();
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }
}

namespace {

bool isPending(const db::DataSet *ds)
{
    return ds->state() == db::DataSet::State::Edit || ds->state() == db::DataSet::State::Insert;
}

} // namespace

bool isTypedInto(db::DataSet *ds)
{
    const TypedFaults *faults = TypedFaults::of(ds, false);
    return ds->isModified() || (faults && !faults->isEmpty());
}

bool settlePendingRows(QWidget *window)
{
    QList<db::DataSet *> datasets;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        auto *ds = qobject_cast<db::DataSet *>(view->model());
        if (!ds)
            continue;
        takeOpenEditor(view);
        if (!datasets.contains(ds))
            datasets.append(ds);
    }
    QList<db::DataSet *> typed;
    for (db::DataSet *ds : std::as_const(datasets)) {
        if (!isPending(ds))
            continue;
        if (isTypedInto(ds))
            typed.append(ds);
        else
            ds->cancel();   // nothing typed: nothing to keep or to ask about
    }
    if (typed.isEmpty())
        return true;
    switch (core::askYesNoCancel(QStringLiteral("Сохранить изменения?"), window)) {
    case core::Answer::Cancel:
        return false;   // back to the window, every row as it was typed
    case core::Answer::No:
        for (db::DataSet *ds : std::as_const(typed))
            if (isPending(ds))
                ds->cancel();
        return true;
    case core::Answer::Yes:
        break;
    }
    for (db::DataSet *ds : std::as_const(typed))
        if (!settleRow(ds))
            return false;
    return true;
}

void settleDetailBeforeMasterMoves(db::DataSet *master, db::DataSet *detail, QAbstractItemView *detailGrid)
{
    QPointer<QAbstractItemView> grid(detailGrid);
    master->beforeScroll = [detail, grid](db::DataSet &) {
        if (grid)
            takeOpenEditor(grid);
        return settleRow(detail);
    };
}

} // namespace gridkit
