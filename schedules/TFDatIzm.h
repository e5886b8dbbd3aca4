#pragma once

#include <QDialog>

class QDateEdit;

// "Выбор даты": the date from which a brigade change counts.
class TFDatIzm : public QDialog
{
    Q_OBJECT

public:
    explicit TFDatIzm(QWidget *parent = nullptr);

    QDateEdit *DE1 = nullptr;
    void BitBtn1Click();
};
