#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Изменение состава бригады": the employees of a department and the memberships of one of
// its brigades. Every change keeps each employee in one brigade at most on any day.
class TFCliToBr : public QDialog
{
    Q_OBJECT

public:
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;
    explicit TFCliToBr(QWidget *parent = nullptr);
    ~TFCliToBr() override;

    db::DataSet *QDeps = nullptr;    // departments by name
    db::DataSet *QBrigs = nullptr;   // the department's brigades
    db::DataSet *QStDep = nullptr;   // the department's employees today
    db::DataSet *QBrig = nullptr;    // the brigade's memberships

    QComboBox *ComboDep = nullptr;
    QComboBox *ComboBrig = nullptr;
    QCheckBox *ChNow = nullptr;
    QLineEdit *ETab = nullptr;
    QLineEdit *ETabB = nullptr;
    QTableView *DBGridAll = nullptr;
    QTableView *DBGridBrig = nullptr;
    core::DbNavigator *NavBrig = nullptr;
    QPushButton *SBOne = nullptr;
    QPushButton *SBAll = nullptr;
    QPushButton *SBDel = nullptr;
    QPushButton *SBRefresh = nullptr;

    void setDepartment(int code);
    void setBrigade(int code);
    int brigade() const;   // 0 when none is chosen

    void ComboDepChange();
    void ComboBrigChange();
    void SBOneClick();
    void SBAllClick();
    void SBDelClick();
    void SBRefreshClick();
    // Adds one employee from day d; false (after saying why) when nothing was added.
    bool AddMan(int userId, const QDate &d);

private:
    bool QBrigBeforePost(db::DataSet &ds);
    // Asks for the date of the change; invalid when cancelled.
    QDate askDate();
    bool settleMembership();
};
