#pragma once

#include <QDialog>
#include <memory>

class QPushButton;
class QTableView;

namespace db {
class DataSet;
}
namespace core {
class DbNavigator;
}

// "Список корвантисов терминала регистрации": the persons whose card confirms registrations
// at terminals that ask for it (PERSONNEL.TOPER = 1).
class TFMobTOper : public QDialog
{
    Q_OBJECT

public:
    explicit TFMobTOper(QWidget *parent = nullptr);
    ~TFMobTOper() override;

    db::DataSet *QTOper = nullptr;
    QTableView *DBGrid = nullptr;
    core::DbNavigator *DBNavigator = nullptr;
    QPushButton *BBAdd = nullptr;
    QPushButton *BBDel = nullptr;
    QPushButton *BBExit = nullptr;

    void BBAddClick();
    void BBDelClick();
    // Sets or clears one person's mark (commits) and re-reads the list, keeping him current
    // when he is still in it.
    void setConfirming(int userId, bool on);
};
