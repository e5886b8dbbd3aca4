#pragma once

#include <QDialog>

class QLineEdit;

// Find dialog ("Найти"). It searches nothing itself: exec() gives mrYes (QDialog result 6:
// search from the beginning), Accepted (search on from the current position) or Rejected.
class TFFind : public QDialog
{
    Q_OBJECT

public:
    explicit TFFind(QWidget *parent = nullptr);

    static constexpr int mrYes = 6;
    QLineEdit *Edit1 = nullptr;
};
