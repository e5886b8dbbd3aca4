#pragma once

// The grid kit: what every editable grid over a dataset uses. Cell editors (texts, typed
// dates, look-ups, check boxes, numbers), the columns a grid shows and keeps showing when its
// dataset is opened again, Enter in a grid, the focus after an insert and the rows still
// pending when a window closes.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>

class QAbstractItemView;
class QTableView;
class QWidget;

namespace common {
struct TypedDate;
}
namespace db {
class DataSet;
}

namespace gridkit {

// ------------------------------------------------------------------ editors

// A text of at most `maxLength` characters; an emptied cell stores NULL.
class TextDelegate : public QStyledItemDelegate
{
public:
    explicit TextDelegate(int maxLength, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    int m_maxLength;
};

// A date or date-time typed through an input mask ("__.__.____", "__.__.____ __:__") and shown
// in the same form, the time also at midnight. A cell left empty stays NULL. A date the cell
// held is emptied (its text deleted, Backspace never empties it) only where the dataset's field
// may be empty (db::DataSet::setMayBeEmpty), storing NULL; elsewhere emptying it is refused
// ("Введите дату."). A date-time typed without its time is taken at 00:00. A text that is no
// date (31.02.2026) changes nothing: it is named in a message with the column's title, the cell
// shows it and reopens with it, and the row stays in edit, refusing to be saved, until it is
// corrected, emptied or the edit cancelled.
class DateDelegate : public QStyledItemDelegate
{
public:
    enum class Format {
        Date,            // dd.MM.yyyy
        DateTime,        // dd.MM.yyyy hh:mm
        ShortDateTime,   // dd.MM.yy hh:mm
    };
    explicit DateDelegate(Format format = Format::Date, QObject *parent = nullptr);
    // Shown only: the cell opens no editor.
    void setReadOnly(bool on) { m_readOnly = on; }

    static QString formatText(Format format);   // "dd.MM.yyyy" ...
    static QString inputMask(Format format);    // "00.00.0000;_" ...
    QString text(const QVariant &value) const;  // the value as the cell shows it

    // Tab, Backtab and Enter in the editor leave the cell whatever it holds: an empty or
    // part-typed date is given to the row as any other (emptied, or named as a fault), where
    // the mask alone would keep the keys in the cell.
    bool eventFilter(QObject *editor, QEvent *event) override;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Why what the cell's open editor shows would not be taken, naming the column; empty when
    // it would (a date, or a cell left empty that held none or that may be empty).
    QString notTaken(const QWidget *editor, const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    common::TypedDate read(const QWidget *editor, const QModelIndex &index) const;
    static bool mayBeEmpty(const QModelIndex &index);

    Format m_format;
    bool m_readOnly = false;
};

// A key cell shown by the text of its key and chosen from a drop-down list: either fixed
// (key, text) pairs or the rows of another dataset (its key field and shown field). With
// setAllowEmpty the list begins with an empty entry, which stores NULL.
class LookupDelegate : public QStyledItemDelegate
{
public:
    using Items = QList<QPair<QVariant, QString>>;
    explicit LookupDelegate(Items items, QObject *parent = nullptr, int visibleRows = 14);
    LookupDelegate(db::DataSet *source, const QString &keyField, const QString &listField, QObject *parent = nullptr,
                   int visibleRows = 14);
    void setItems(Items items) { m_items = std::move(items); }
    void setAllowEmpty(bool on) { m_allowEmpty = on; }
    // The texts of the list: a column of this delegate is made wide enough for the longest.
    QStringList texts() const;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Items items() const;

    Items m_items;
    db::DataSet *m_source = nullptr;
    QString m_key, m_list;
    int m_rows;
    bool m_allowEmpty = false;
};

// A check box over two values (1 checked, 0 clear unless told otherwise). A click on the box
// or the space bar on the cell toggles it where the cell is editable.
class CheckDelegate : public QStyledItemDelegate
{
public:
    explicit CheckDelegate(QObject *parent = nullptr, QVariant on = 1, QVariant off = 0);
    bool isChecked(const QVariant &value) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QVariant m_on, m_off;
};

// A cell shown as it comes and never typed into (a column read from elsewhere).
class ShownOnlyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A whole number (minutes, days) edited with a spin box over min..max. An empty cell left
// without a number typed or chosen stays empty.
class NumberDelegate : public QStyledItemDelegate
{
public:
    NumberDelegate(int min, int max, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    int m_min;
    int m_max;
};

// ------------------------------------------------------------------ grids and columns

// A grid over a dataset showing only `fields`, in that order, whole rows selected, its current
// row kept with the dataset's (bindCurrentRow). A click in it moves no column sideways
// (keepColumnsOnClick). Read-only grids refuse editing in place; in editable grids Enter saves
// the row being edited and never reaches the window then (postOnEnter).
QTableView *makeGrid(QWidget *parent, db::DataSet *ds, const QStringList &fields, bool readOnly);

// A click (or a double click) in the view picks its row or cell and moves no column: the view's
// own scroll to the clicked cell, which comes a moment after the click, would push the first
// columns (a code or a personnel number beside a name) out of sight when the cell clicked is
// wider than what is left of the view. The keyboard still brings the current cell into view.
// Every grid and tree of the programs does this.
void keepColumnsOnClick(QAbstractItemView *view);

// A double click on a row of `view`, or Enter, Return or F2 in it, runs `open` (the card, the
// record or the choice that the row stands for); the key goes no further.
void opensRow(QAbstractItemView *view, std::function<void()> open);

// The columns a grid shows: only `fields`, in that order, each field's delegate (the grid takes
// it) and width. A dataset knows its columns only once it has been read, so this is applied
// again whenever the dataset comes with another set of columns (opened after the grid was
// made, reopened with another select); a reopen with the same columns keeps what the operator
// or the window changed since (widths, a column hidden by the window). The current cell never
// rests on a hidden column, where typing would edit a key.
void showFields(QTableView *grid, db::DataSet *ds, const QStringList &fields,
                const QList<QPair<QString, QAbstractItemDelegate *>> &delegates = {},
                const QList<QPair<QString, int>> &widths = {});
// One field's delegate (the grid takes it) or width, kept the same way.
void setFieldDelegate(QTableView *grid, db::DataSet *ds, const QString &field, QAbstractItemDelegate *delegate);
void setFieldWidth(QTableView *grid, db::DataSet *ds, const QString &field, int width);

// Keeps a view's current row and a dataset's current row the same, both ways. The view's
// model must be set first.
void bindCurrentRow(QAbstractItemView *view, db::DataSet *ds);

// Enter in the grid saves the row being edited and goes no further. With swallowAll, Enter
// never reaches the window; otherwise Enter on a saved row still presses the default button.
// Every editable grid that makeGrid makes does this.
void postOnEnter(QTableView *grid, db::DataSet *ds, bool swallowAll = false);

// One of `keys` pressed in the grid or in a cell's open editor runs `action` first; the key
// goes no further when the action returns true.
void onKeys(QTableView *grid, const QList<int> &keys, std::function<bool(int key)> action);

// Puts the focus on the first editable cell of the view's current row, in the order the
// columns are shown, and opens its editor: where the keys typed after an insert belong.
// False when no cell of the row can be edited.
bool editFirstCell(QAbstractItemView *view);

// A cell of the view that is still being edited gives its text to the row, as leaving the cell
// would (a typed date that does not read stays a fault of the row).
void takeOpenEditor(QAbstractItemView *view);

// A row of `ds` whose `fields` are not all filled is not saved: the first empty one is named by
// its column's title ("Не заполнено поле ...") and the row stays in edit.
void requireFields(db::DataSet *ds, const QStringList &fields, QWidget *messageParent = nullptr);

// When the keyboard focus leaves `panel` (a grid, or a widget holding a grid and its
// navigator) for another widget of its window (its exit button among them), a row of `ds`
// being edited or inserted is settled by settleRow's rule.
// Message boxes and drop-down lists, which are windows of their own, do not count as leaving.
void postWhenFocusLeaves(QWidget *panel, db::DataSet *ds);
// The window's button that closes it: the focus going there leaves a pending row as it is, for
// the closing to ask about (settlePendingRows).
void closesWindow(QWidget *button);

// Tab in the grid's column of `field` (also from its open editor) moves the focus to `next`
// instead of to the following cell.
void tabLeavesAt(QTableView *grid, db::DataSet *ds, const QString &field, QWidget *next);

// The one rule for a pending row of `ds` that is being left, whichever way: the window closes,
// the focus leaves its panel, its master row moves. A new row left as it came (nothing typed
// into it) is dropped, an edit that changed nothing is ended, any other pending row is saved.
// False when the row cannot be saved: the row's check or the database said why and the row
// stays in edit.
bool settleRow(db::DataSet *ds);

// Something was typed into the pending row of `ds` (a value changed, or a date that does not read).
bool isTypedInto(db::DataSet *ds);

// The rows still pending in the editable grids of a window that is closing (by its exit button,
// its menu, Esc or its frame), after each grid's open editor gave in its text. A row left as it
// came is dropped without a word. For the others the operator is asked "Сохранить изменения?":
// "Да" saves them with their checks, "Нет" takes them back, "Отмена" (or Esc) keeps them as
// typed. False when the window should stay open: the operator went back to it, or a row that
// cannot be saved has said why and stays in edit.
bool settlePendingRows(QWidget *window);

// Before `master`'s current row moves (or a new master row is started), the pending row of
// `detail` (shown in `detailGrid`) is settled by the rule above; when it cannot be saved the
// master stays where it is, so the detail rows are never closed over an unsaved edit.
void settleDetailBeforeMasterMoves(db::DataSet *master, db::DataSet *detail, QAbstractItemView *detailGrid);

} // namespace gridkit
