/*
 * Shows and edits grid cells as texts, dates, rows of another dataset or fixed choices. For an
 * edit the view calls createEditor(), setEditorData() to fill the editor from the EditRole value,
 * and setModelData() to write back; the casts there rely on the widget type that the same class
 * creates. Each setModelData() returns without writing when the value is unchanged, so opening and
 * leaving a cell does not by itself modify the record. Typed dates go through the two parse
 * functions, and keepShownColumns() handles the grid's columns apart from the delegates.
 */
#include "personnel/GridDelegates.h"

#include "core/Messages.h"
#include "db/DataSet.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QRegularExpression>

namespace personnel {

// Dot, slash and hyphen all separate, so "5/3/24" gives 5 March 2024. A text of the right form but
// with an impossible day, such as 31.02.2024, also comes back invalid, as QDate checks the
// calendar.
QDate parseTypedDate(const QString &text, bool *empty)
{
    // An untouched input mask leaves only its dots and perhaps blanks: ".." and "__.__.____" both
    // count as empty, not as a wrong date.
    if (empty) {
        QString t = text;
        t.remove(QLatin1Char('.')).remove(QLatin1Char('_'));
        *empty = t.trimmed().isEmpty();
    }
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})[./-](\\d{1,2})[./-](\\d{2}|\\d{4})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    int y = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        y += 2000;
    return QDate(y, m.captured(2).toInt(), m.captured(1).toInt());
}

// The text is split at the first blank into date and time. With the time untouched, the mask gives
// "05.03.2024 :"; the colon is cut, no blank is left after trimming, and the result is midnight of
// that day. A time begun but not finished, such as "7:", makes the whole value invalid.
QDateTime parseTypedDateTime(const QString &text, bool *empty)
{
    // What an input mask leaves of an untouched time is no time at all.
    QString t = text.simplified();
    t.remove(QLatin1Char('_'));
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    t = t.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    const QDate d = parseTypedDate(blank < 0 ? t : t.left(blank), empty);
    if (!d.isValid())
        return {};
    if (blank < 0)
        return QDateTime(d, QTime(0, 0));
    // The pattern checks the digits only; the range is left to QTime, so "24:00" matches but is
    // refused as invalid.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const auto m = re.match(t.mid(blank + 1).trimmed());
    const QTime time = m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt()) : QTime();
    if (!time.isValid())
        return {};
    return QDateTime(d, time);
}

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
    return e;
}

void TextDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void TextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = static_cast<QLineEdit *>(editor)->text();
    // A NULL cell reads as an empty text, so leaving it empty writes nothing.
    if (text == index.data(Qt::EditRole).toString())
        return;
    // Empty texts are stored as NULL.
    model->setData(index, text.isEmpty() ? QVariant() : QVariant(text), Qt::EditRole);
}

// ------------------------------------------------------------------ date

DateDelegate::DateDelegate(QObject *parent, bool withTime)
    : QStyledItemDelegate(parent)
    , m_time(withTime)
{
}

namespace {
QString shownDate(const QDateTime &dt, bool withTime)
{
    return dt.toString(withTime ? QStringLiteral("dd.MM.yyyy hh:mm") : QStringLiteral("dd.MM.yyyy"));
}
} // namespace

// A value that does not convert to a date is shown unchanged if it is a string, and as an empty
// cell otherwise.
QString DateDelegate::displayText(const QVariant &value, const QLocale &) const
{
    const QDateTime dt = value.toDateTime();
    if (value.isNull() || !dt.isValid())
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    return shownDate(dt, m_time);
}

void DateDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_time)
        return;
    // The text the base class has put in is replaced by one made from the EditRole value, since
    // the display text need not carry the time.
    const QDateTime dt = index.data(Qt::EditRole).toDateTime();
    option->text = dt.isValid() ? shownDate(dt, true) : QString();
}

QWidget *DateDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setInputMask(m_time ? QStringLiteral("99.99.9999 99:99;_") : QStringLiteral("99.99.9999;_"));
    return e;
}

void DateDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QDateTime dt = index.data(Qt::EditRole).toDateTime();
    static_cast<QLineEdit *>(editor)->setText(dt.isValid() ? shownDate(dt, m_time) : QString());
}

void DateDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = static_cast<QLineEdit *>(editor)->text();
    bool empty = false;
    QDateTime typed;
    if (m_time) {
        typed = parseTypedDateTime(text, &empty);
    } else {
        // The mask's blanks are removed before parsing, so a day typed with one digit still reads.
        const QDate d = parseTypedDate(text.simplified().remove(QLatin1Char('_')), &empty);
        if (d.isValid())
            typed = QDateTime(d, QTime(0, 0));
    }
    const QDateTime old = index.data(Qt::EditRole).toDateTime();
    // Emptiness is tested before validity, because an empty field also gives an invalid date and
    // would otherwise raise the error message. A cell that is already NULL is not written again.
    if (empty) {
        if (old.isValid())
            model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    if (!typed.isValid()) {
        core::showError(QStringLiteral("Некорректная дата \"") + text + QLatin1Char('"'), editor->window());
        return;
    }
    // Only what the cell shows is compared: an untouched cell keeps its seconds.
    if (old.isValid() && (m_time ? old.date() == typed.date() && old.time().hour() == typed.time().hour()
                                       && old.time().minute() == typed.time().minute()
                                 : old.date() == typed.date()))
        return;
    // Without a time part a changed date is stored at 00:00, while an unchanged one has returned
    // above and keeps its stored time of day.
    model->setData(index, typed, Qt::EditRole);
}

// ------------------------------------------------------------------ lookup

LookupDelegate::LookupDelegate(db::DataSet *source, const QString &keyField, const QString &listField,
                               QObject *parent, int visibleRows)
    : QStyledItemDelegate(parent)
    , m_source(source)
    , m_key(keyField)
    , m_list(listField)
    , m_rows(visibleRows)
{
}

// Searches the source row by row for each cell shown and takes the first match. Comparing as
// integers too lets the key be found when the two columns hold different number types. A NULL
// value, a closed source or an unknown key shows nothing.
QString LookupDelegate::displayText(const QVariant &value, const QLocale &) const
{
    if (value.isNull() || !m_source->isOpen())
        return {};
    for (int r = 0; r < m_source->recordCount(); ++r)
        if (m_source->fieldAt(r, m_key) == value || m_source->fieldAt(r, m_key).toInt() == value.toInt())
            return m_source->fieldAt(r, m_list).toString();
    return {};
}

QWidget *LookupDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *c = new QComboBox(parent);
    c->setMaxVisibleItems(m_rows);
    // The items are a copy of the source rows at this moment, with the key as item data;
    // setModelData() stores that key, not the name.
    for (int r = 0; r < m_source->recordCount(); ++r)
        c->addItem(m_source->fieldAt(r, m_list).toString(), m_source->fieldAt(r, m_key));
    return c;
}

void LookupDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    const QVariant v = index.data(Qt::EditRole);
    // A NULL or unknown key leaves -1, no choice, which setModelData() takes as nothing to write;
    // so a key missing from the source survives an edit that chooses nothing.
    int found = -1;
    for (int i = 0; i < c->count() && !v.isNull(); ++i)
        if (c->itemData(i).toInt() == v.toInt())
            found = i;
    c->setCurrentIndex(found);
}

void LookupDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    if (c->currentIndex() < 0)
        return;
    const QVariant v = c->currentData();
    const QVariant old = index.data(Qt::EditRole);
    // NULL is tested apart because it converts to 0: without that, choosing a row with key 0 in a
    // NULL cell would look unchanged and be lost.
    if (!old.isNull() && old.toInt() == v.toInt())
        return;
    model->setData(index, v, Qt::EditRole);
}

// ------------------------------------------------------------------ choice

ChoiceDelegate::ChoiceDelegate(QList<QPair<QString, QVariant>> items, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_items(std::move(items))
{
}

// Values are compared as strings, so a number 1 from the database matches an item given as "1". A
// value without an item is shown as it is.
QString ChoiceDelegate::displayText(const QVariant &value, const QLocale &) const
{
    if (value.isNull())
        return {};
    for (const auto &[text, v] : m_items)
        if (v.toString() == value.toString())
            return text;
    return value.toString();
}

QWidget *ChoiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *c = new QComboBox(parent);
    // The blank first item carries NULL. setEditorData() counts on it being at index 0: it
    // preselects it and searches from 1.
    c->addItem(QString(), QVariant());
    for (const auto &[text, v] : m_items)
        c->addItem(text, v);
    return c;
}

void ChoiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    const QVariant v = index.data(Qt::EditRole);
    c->setCurrentIndex(0);
    for (int i = 1; i < c->count(); ++i)
        if (!v.isNull() && c->itemData(i).toString() == v.toString())
            c->setCurrentIndex(i);
}

void ChoiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    const QVariant v = c->currentData();
    const QVariant old = index.data(Qt::EditRole);
    // Both null state and text are compared, since NULL and an empty string have the same text.
    if (v.isNull() == old.isNull() && v.toString() == old.toString())
        return;
    model->setData(index, v, Qt::EditRole);
}

} // namespace personnel

#include <QTableView>

namespace personnel {

void keepShownColumns(QTableView *grid, db::DataSet *ds, const QStringList &fields, const QList<int> &widths)
{
    // The lambda runs again long after this call has returned, so it holds copies of the lists and
    // pointers, not references.
    auto apply = [grid, ds, fields, widths] {
        const QStringList names = ds->fieldNames();
        for (int c = 0; c < names.size(); ++c)
            grid->setColumnHidden(c, !fields.contains(names.at(c), Qt::CaseInsensitive));
        // Widths belong to `fields` by position, not to the dataset's columns: with fields A, B
        // and widths 80, 0, A gets 80 and B keeps its width. A shorter list leaves the remaining
        // fields alone, and a field the dataset lacks is skipped.
        for (int i = 0; i < widths.size() && i < fields.size(); ++i) {
            const int c = ds->fieldIndex(fields.at(i));
            if (c >= 0 && widths.at(i) > 0)
                grid->setColumnWidth(c, widths.at(i));
        }
    };
    // The grid is the context object, so both connections end when it is destroyed and the lambda
    // cannot reach a deleted grid.
    QObject::connect(ds, &QAbstractItemModel::modelReset, grid, apply);
    QObject::connect(ds, &QAbstractItemModel::columnsInserted, grid, apply);
    // Covers a dataset whose columns are already there, for which no signal need follow.
    apply();
}

} // namespace personnel
