#pragma once

#include <QFlags>
#include <QHash>
#include <QWidget>

class QAbstractItemView;
class QToolButton;

namespace db {
class DataSet;
}

namespace core {

// A row of buttons that moves through a dataset and edits it: first, previous, next, last,
// insert, delete, edit, post, cancel (those asked for). Buttons follow the dataset's state;
// the editing ones are unavailable while the dataset is read-only or the navigator is.
// A database error of a post or delete is shown as the program's exception hook shows it and
// the row stays as it was. The buttons never take the keyboard focus: after an insert it goes
// to the new row's first editable cell in the grid over the dataset, where the typed keys belong.
// The Insert key in a grid over the dataset (or in a cell's editor there) does what the insert
// button does, when the navigator has one and it is available.
class DbNavigator : public QWidget
{
    Q_OBJECT

public:
    enum Button {
        First = 0x1, Prior = 0x2, Next = 0x4, Last = 0x8,
        Insert = 0x10, Delete = 0x20, Edit = 0x40, Post = 0x80, Cancel = 0x100,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr Buttons Moves = Buttons(First | Prior | Next | Last);
    static constexpr Buttons All = Buttons(First | Prior | Next | Last | Insert | Delete | Edit | Post | Cancel);

    DbNavigator(db::DataSet *ds, Buttons buttons, QWidget *parent = nullptr);

    QToolButton *button(Button b) const { return m_buttons.value(b); }
    // Read-only: the editing buttons stay disabled whatever the dataset allows.
    void setReadOnly(bool on);
    void updateState();

    // A cell of a view over the dataset that is still being edited gives its text to the row,
    // as leaving the cell would; every action below does this first.
    void takeOpenEditor();
    // The grids of the navigator's window that show its dataset.
    QList<QAbstractItemView *> views() const;

    // The same actions the buttons run; each reports a database error and returns false then.
    bool doPost();
    bool doDelete();
    void doInsert();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    db::DataSet *m_ds;
    QHash<int, QToolButton *> m_buttons;
    bool m_readOnly = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DbNavigator::Buttons)

} // namespace core
