#pragma once

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>
#include <QVariant>

// Cells of the deviation grids.

// A date or date-time cell shown and typed in one format ("dd.MM.yyyy", "dd.MM.yy hh:mm").
// An emptied cell stores NULL; a text that does not read as a date leaves the value as it was.
class DateTimeDelegate : public QStyledItemDelegate
{
public:
    DateTimeDelegate(const QString &format, QObject *parent);
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // The text read in the delegate's format (two-digit years in 2000..2099); invalid when it
    // does not read.
    static QDateTime parse(const QString &text, const QString &format);
    // Shown only: the cell takes no typing.
    void setReadOnly(bool on) { m_readOnly = on; }

private:
    QString m_format;
    bool m_readOnly = false;
};

// A key cell shown by its text and chosen from a drop-down list of (key, text) pairs.
class LookupDelegate : public QStyledItemDelegate
{
public:
    using Items = QList<QPair<QVariant, QString>>;
    LookupDelegate(Items items, QObject *parent, int visibleRows = 14);
    void setItems(Items items) { m_items = std::move(items); }
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Items m_items;
    int m_rows;
};

// Texts of at most `maxLength` characters.
class TextDelegate : public QStyledItemDelegate
{
public:
    TextDelegate(int maxLength, QObject *parent);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_max;
};
