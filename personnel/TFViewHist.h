#pragma once

#include <QDialog>

class QTableView;
namespace db {
class DataSet;
}

// "История карт сотрудника": the employee's HIST_PCARD rows with the codes of the cards.
class TFViewHist : public QDialog
{
    Q_OBJECT

public:
    explicit TFViewHist(QWidget *parent = nullptr);
    void openFor(int userId);

    int UID = 0;
    db::DataSet *QViewHist = nullptr;
    QTableView *DBGrid1 = nullptr;
};
