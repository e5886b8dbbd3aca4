#pragma once

#include <QDialog>
#include <memory>

class QPushButton;
class QTableView;

namespace db {
class DataSet;
class Transaction;
}

// "Дублирование": the employees who share one personnel number, whose numbers can be changed
// here. Open it with openFor(); show it only when count() is above 1.
class TFDoubl : public QDialog
{
    Q_OBJECT

public:
    explicit TFDoubl(QWidget *parent = nullptr);
    ~TFDoubl() override;

    db::DataSet *QDoubl = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *BBSave = nullptr;
    QPushButton *BBExit = nullptr;

    void openFor(const QString &tabn);
    int count() const;
    // Stores the edited row ("Сохранить"); a row is stored as soon as it is posted, by this
    // button or by moving to another row.
    bool BBSaveClick();
    void done(int r) override;

private:
    // A posted number goes on the card of an employee who holds one.
    void numberOnCard();
    std::unique_ptr<db::Transaction> m_tr;   // each post's own, committed with it
};
