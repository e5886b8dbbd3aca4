/*
 * Shows and edits table cells as formatted date-times, as texts looked up by key, or as text of
 * limited length. The view drives each delegate in the usual order: create the editor, fill it
 * from the model, write it back. Input that cannot be turned into a value is not written, so the
 * cell keeps what it had.
 */
#include "schedules/GridDelegates.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>

DateTimeDelegate::DateTimeDelegate(const QString &format, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_format(format)
{
}

QString DateTimeDelegate::displayText(const QVariant &value, const QLocale &) const
{
    if (value.isNull())
        return {};
    const QDateTime dt = value.toDateTime();
    // A value that is not a date-time is shown as its plain text and not as an empty cell.
    return dt.isValid() ? dt.toString(m_format) : value.toString();
}

QWidget *DateTimeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Without an editor the view does not start editing, which makes the column read-only.
    if (m_readOnly)
        return nullptr;
    auto *e = new QLineEdit(parent);
    e->setPlaceholderText(m_format);
    return e;
}

void DateTimeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The editor starts with the displayed text, so an unchanged date-time is already in the
    // format that `parse` expects.
    static_cast<QLineEdit *>(editor)->setText(displayText(index.data(Qt::EditRole), {}));
}

QDateTime DateTimeDelegate::parse(const QString &text, const QString &format)
{
    QDateTime dt = QDateTime::fromString(text.trimmed(), format);
    // The second test is needed because "yyyy" also contains "yy"; without it four-digit years
    // would move by a century.
    if (dt.isValid() && format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy")))
        dt = dt.addYears(100);   // two-digit years read as 1900..1999
    if (!dt.isValid()) {
        // A date alone is taken at 00:00.
        const QString dateFormat = format.section(QLatin1Char(' '), 0, 0);
        QDate d = QDate::fromString(text.trimmed(), dateFormat);
        if (d.isValid() && dateFormat.contains(QLatin1String("yy")) && !dateFormat.contains(QLatin1String("yyyy")))
            d = d.addYears(100);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

void DateTimeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
    if (text.isEmpty()) {
        // Clearing the text stores a null value, unlike unreadable text, which leaves the cell
        // alone.
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    const QDateTime dt = parse(text, m_format);
    if (dt.isValid())
        model->setData(index, dt, Qt::EditRole);
}

LookupDelegate::LookupDelegate(Items items, QObject *parent, int visibleRows)
    : QStyledItemDelegate(parent)
    , m_items(std::move(items))
    , m_rows(visibleRows)
{
}

QString LookupDelegate::displayText(const QVariant &value, const QLocale &) const
{
    if (value.isNull())
        return {};
    // Keys are compared as strings, so a number 1 from the model matches a key held as "1". A key
    // not in the list shows as empty.
    for (const auto &[key, text] : m_items)
        if (key.toString() == value.toString())
            return text;
    return {};
}

QWidget *LookupDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *c = new QComboBox(parent);
    c->setMaxVisibleItems(m_rows);
    // The key travels as the item's data, so the model gets the key back and not the text shown.
    for (const auto &[key, text] : m_items)
        c->addItem(text, key);
    return c;
}

void LookupDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    const QVariant v = index.data(Qt::EditRole);
    int found = -1;
    for (int i = 0; i < c->count(); ++i)
        if (!v.isNull() && c->itemData(i).toString() == v.toString())
            found = i;
    // A null or unknown key selects nothing, and `setModelData` then writes nothing, so opening
    // and closing the editor does not alter such a cell.
    c->setCurrentIndex(found);
}

void LookupDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    if (c->currentIndex() >= 0)
        model->setData(index, c->currentData(), Qt::EditRole);
}

TextDelegate::TextDelegate(int maxLength, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_max(maxLength)
{
}

QWidget *TextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
    // The base class picks the editor by the type of the value; the limit applies when that is a
    // line edit, and other editors are returned as they are.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setMaxLength(m_max);
    return w;
}
