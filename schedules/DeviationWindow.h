#pragma once

#include "schedules/Deviations.h"

#include <QDialog>

class DeviationBrowser;
class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableView;

namespace db {
class DataSet;
}

// The frame that the absence, leave-pass and overtime windows share: the department-and-employee
// browser with the window's records of the current employee beside it, the menus "Действия "
// (its add and delete items available with the window's right), the browser's "Вид " and
// "Поиск ", and "Выход "; opened maximised.
class DeviationWindow : public QDialog
{
    Q_OBJECT

public:
    ~DeviationWindow() override;
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;

    DeviationBrowser *Browser = nullptr;
    QAction *NAdd = nullptr;
    QAction *NDel = nullptr;

protected:
    struct Frame
    {
        schedules::deviations::BrowserKind kind;
        QString objectName;
        QString caption;
        int helpTopic = 0;
        char16_t right = 0;   // the operator's right that allows editing
    };
    DeviationWindow(const Frame &frame, QWidget *parent);

    // The menu bar with "Действия " and its add and delete items.
    QMenuBar *startMenu(const QString &addItem, const QString &deleteItem);
    // Puts `records` beside the employees: the current employee's rows of `ds` are read into it,
    // and a search hands `grid` the focus. Ends `menu` with the browser's menus and "Выход ",
    // lays the window out and wires `exitButton` and "Выход " to close it. Returns the search
    // menu for the window's own items.
    QMenu *finishFrame(QMenuBar *menu, QWidget *records, QPushButton *exitButton, db::DataSet *ds, QTableView *grid);

    bool m_canEdit = false;
};
