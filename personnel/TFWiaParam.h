#pragma once

#include "personnel/SaneScanner.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QSpinBox;

// Scanner settings of the "WIA" service: kind of picture, resolution, size of the scanned
// area, kept in the settings file ("Params").
class TFWiaParam : public QDialog
{
    Q_OBJECT
public:
    explicit TFWiaParam(QWidget *parent = nullptr);

    // The scanner's own values, put back by "Вернуть настройки по умолчанию".
    personnel::sane::OwnValues own;

    QGroupBox *GBColor, *GBRes, *GBExt;
    QComboBox *ComboColor;
    QSpinBox *SEResX, *SEResY, *SEExtX, *SEExtY;

    void BBSaveClick();
    void Button1Click();
};
