#pragma once

#include <QDialog>

// Wait window ("ЖДИТЕ !", a picture, no close button): shown without blocking around a
// long job and freed by its caller.
class TFWait : public QDialog
{
    Q_OBJECT

public:
    explicit TFWait(QWidget *parent = nullptr);
};
