#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// "Сдвиг графика": by how many days and in which direction to move the whole schedule.
class TFSdvig : public QDialog
{
    Q_OBJECT

public:
    explicit TFSdvig(QWidget *parent = nullptr);
    QSpinBox *CESdv = nullptr;     // 0..30
    QComboBox *CBNapr = nullptr;   // "вперёд" (0) or "назад" (1)
    QPushButton *BBOk = nullptr;
    QPushButton *BBCancel = nullptr;
};
