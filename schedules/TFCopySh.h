#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class QSpinBox;

// "Размножить строчку шаблона": how many following rows to overwrite with the current one.
class TFCopySh : public QDialog
{
    Q_OBJECT

public:
    explicit TFCopySh(QWidget *parent = nullptr);
    QSpinBox *CESdv = nullptr;   // 0..30, with its up-down arrows
    QPushButton *BBOk = nullptr;
    QPushButton *BBCancel = nullptr;
};
