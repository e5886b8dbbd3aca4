#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>

namespace db {
class DataSet;
}

namespace schedules {

struct DayTimes;
// The four times (TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2) of a dataset row, in minutes.
DayTimes dayTimesAt(const db::DataSet &ds, int row);

// How a day grid draws one row: Saturday and Sunday tinted, holidays in maroon, and the
// time cells of a day off left empty.
struct RowLook
{
    bool weekend = false;
    bool holiday = false;
    bool zero = false;
};

// A cell of a day grid. Time cells show "hh:mm" and are edited with a time editor; the
// value written back carries the date that `dateOf` gives for the row (the zero date when
// none). Duration cells are blue. Every kind follows the row's look.
class DayDelegate : public QStyledItemDelegate
{
public:
    enum class Kind { Text, Time, Duration, Shift };
    DayDelegate(Kind kind, std::function<RowLook(int row)> look, QObject *parent,
                std::function<QDate(int row)> dateOf = {});

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The text a cell shows (what a timekeeper reads in the grid).
    QString cellText(const QModelIndex &index) const;

private:
    Kind m_kind;
    std::function<RowLook(int)> m_look;
    std::function<QDate(int)> m_dateOf;
};

// The month names "январь" .. "декабрь" as (1..12, name) pairs for a look-up cell.
QList<QPair<QVariant, QString>> monthChoices();
// "Январь" .. "Декабрь" and the genitive "января" .. "декабря" (index 0 = January).
QStringList monthNames();
QStringList monthNamesGenitive();

} // namespace schedules
