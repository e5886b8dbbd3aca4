/*
 * Declares the operator list window; its slots work on the data set held by MainDM, not on one of
 * its own.
 */
#pragma once

#include <QDialog>

class QPushButton;
class QTableView;

namespace core {
class DbNavigator;
}

// "Операторы": the list of operators with add, edit and delete.
class TFOper : public QDialog
{
    Q_OBJECT

public:
    explicit TFOper(QWidget *parent = nullptr);
    ~TFOper() override;

    QTableView *DBGrid = nullptr;
    core::DbNavigator *DBNavigator = nullptr;
    QPushButton *BBAdd = nullptr;
    QPushButton *BBDel = nullptr;
    QPushButton *BBEdit = nullptr;
    QPushButton *BBExit = nullptr;

    void BBAddClick();
    void BBEditClick();
    void BBDelClick();

private:
    // Reloads the list, then returns to the operator with this code if it is above 0.
    void reread(int code);
};
