#pragma once

#include <QString>
#include <QStyledItemDelegate>

namespace db {
class DataSet;
}

namespace personnel {

// Editors of the list windows' grid cells.

// A text of at most `maxLength` characters: the edit takes no more than the column holds.
class TextDelegate : public QStyledItemDelegate
{
public:
    TextDelegate(int maxLength, QObject *parent);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    int m_maxLength;
};

// A date typed as dd.mm.yyyy (withTime: dd.mm.yyyy hh:mm, the time 00:00 when left empty); an
// emptied field stores NULL, a text that is no date keeps the cell as it was and says so.
class DateDelegate : public QStyledItemDelegate
{
public:
    explicit DateDelegate(QObject *parent = nullptr, bool withTime = false);
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    // withTime: the time is shown at midnight too (the list would show the date alone).
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool m_time;
};

// A key column edited by choosing a row of another dataset by its shown name; the cell shows
// the name of the row whose key it holds.
class LookupDelegate : public QStyledItemDelegate
{
public:
    LookupDelegate(db::DataSet *source, const QString &keyField, const QString &listField, QObject *parent,
                   int visibleRows = 14);
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    db::DataSet *m_source;
    QString m_key, m_list;
    int m_rows;
};

// A key column chosen from fixed items (text, value); an empty choice stores NULL.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    ChoiceDelegate(QList<QPair<QString, QVariant>> items, QObject *parent);
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QList<QPair<QString, QVariant>> m_items;
};

// Reads a typed date: dd.mm.yyyy (also d.m.yyyy and two-digit years as 20yy). Invalid when the
// text is not a date; `empty` tells an empty text apart.
QDate parseTypedDate(const QString &text, bool *empty = nullptr);
// The same with a time of day "hh:mm" after the date (00:00 when there is none); invalid when
// either part does not read.
QDateTime parseTypedDateTime(const QString &text, bool *empty = nullptr);

} // namespace personnel

class QTableView;

namespace personnel {

// Keeps only `fields` shown in the grid whenever the dataset's columns come anew (opening a
// dataset after the grid was made, reopening), with the given widths (0: as it comes).
void keepShownColumns(QTableView *grid, db::DataSet *ds, const QStringList &fields, const QList<int> &widths = {});

} // namespace personnel
