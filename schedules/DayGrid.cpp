/*
 * Turns the values of a day grid's cells into text and colours, and edited times back into stored
 * values. Painting goes through initStyleOption, which takes the text from cellText and the
 * colours from the row callback; editing a time cell runs createEditor, setEditorData and then
 * setModelData. Times cross this code as minutes of the day, by minuteOfDay on the way in and
 * atMinute on the way out. The delegate stores no row data: both callbacks are asked again by row
 * number when needed.
 */
#include "schedules/DayGrid.h"

#include "common/widgets/WholeDates.h"
#include "common/widgets/Messages.h"
#include "core/Globals.h"
#include "core/MonthNames.h"
#include "db/DataSet.h"
#include "schedules/DayRow.h"

#include <QApplication>
#include <QPalette>
#include <QTimeEdit>
#include <QTimer>

namespace schedules {

namespace {
const QColor kMaroon(0x80, 0, 0);
}

DayTimes dayTimesAt(const db::DataSet &ds, int row)
{
    // The order must follow the members of DayTimes; the second value is a length, not an end
    // time. NULL columns read as 0, so a row with four NULLs counts as a day off.
    return {minuteOfDay(ds.fieldAt(row, QStringLiteral("TIME_I"))), minuteOfDay(ds.fieldAt(row, QStringLiteral("TIME_ALL"))),
            minuteOfDay(ds.fieldAt(row, QStringLiteral("TIME_DIN1"))),
            minuteOfDay(ds.fieldAt(row, QStringLiteral("TIME_DIN2")))};
}

DayDelegate::DayDelegate(Kind kind, std::function<RowLook(int)> look, QObject *parent, std::function<QDate(int)> dateOf)
    : QStyledItemDelegate(parent)
    , m_kind(kind)
    , m_look(std::move(look))
    , m_dateOf(std::move(dateOf))
{
}

QString DayDelegate::cellText(const QModelIndex &index) const
{
    const RowLook look = m_look ? m_look(index.row()) : RowLook{};
    const QVariant v = index.data(Qt::EditRole);
    switch (m_kind) {
    case Kind::Time:
    case Kind::Duration:
        if (look.zero)
            return {};
        if (v.typeId() == QMetaType::QString)
            return v.toString();   // a calculated "hh:mm"
        // The null test comes first because minuteOfDay turns NULL into 0, which would show as
        // 00:00.
        return v.isNull() ? QString() : hhmm(minuteOfDay(v));
    case Kind::Shift:
        if (look.zero)
            return GNmWEnd;
        return v.toString();
    case Kind::Text:
        break;
    }
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

void DayDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Must follow the base call, which fills in its own text from the model.
    option->text = cellText(index);
    const RowLook look = m_look ? m_look(index.row()) : RowLook{};
    if (look.weekend)
        option->backgroundBrush = QApplication::palette().color(QPalette::ToolTipBase);
    QColor text;
    // Blue wins over maroon, so a duration on a weekend is blue on the tinted background.
    if (m_kind == Kind::Duration)
        text = Qt::blue;
    else if (look.weekend || look.holiday)
        text = kMaroon;
    if (text.isValid()) {
        option->palette.setColor(QPalette::Text, text);
        option->palette.setColor(QPalette::HighlightedText, text);
    }
}

QWidget *DayDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The two data methods below recognise a time cell by this editor's class, not by m_kind.
    if (m_kind != Kind::Time)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *e = new QTimeEdit(parent);
    e->setDisplayFormat(QStringLiteral("HH:mm"));
    common::typeWholeTimes(e);
    return e;
}

void DayDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *e = qobject_cast<QTimeEdit *>(editor)) {
        const int m = minuteOfDay(index.data(Qt::EditRole));
        // 510 opens as 08:30; a NULL value opens as 00:00.
        e->setTime(QTime(m / 60, m % 60));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DayDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *e = qobject_cast<QTimeEdit *>(editor)) {
        QDate d = m_dateOf ? m_dateOf(index.row()) : QDate();
        if (!d.isValid())
            d = zeroDate();
        // A time typed in part is not stored: the cell keeps its time and the operator is told.
        if (const QString fault = common::notTaken(e); !fault.isEmpty()) {
            // Queued to the event loop, so the message opens after this call has returned and not
            // while the view is still committing the editor.
            QTimer::singleShot(0, qApp, [fault] { core::showError(fault); });
            return;
        }
        const QTime t = e->time();
        model->setData(index, atMinute(d, t.hour() * 60 + t.minute()), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QList<QPair<QVariant, QString>> monthChoices()
{
    QList<QPair<QVariant, QString>> out;
    for (int m = 1; m <= 12; ++m)
        out.append({m, core::RusMonth(m).toLower()});
    return out;
}

QStringList monthNames()
{
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        out << core::RusMonth(m);
    return out;
}

QStringList monthNamesGenitive()
{
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        out << core::monthGenitive(m);
    return out;
}

} // namespace schedules
