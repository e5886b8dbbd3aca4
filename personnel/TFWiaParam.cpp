/*
 * Edits the picture type, resolution and scan area of a scanner and stores them in the settings
 * file. The constructor only builds the fields, with all three groups hidden; the opener shows the
 * groups it wants and fills the fields and own through the public members. BBSaveClick() writes
 * the values and accepts, while Button1Click() merely copies the scanner's own values into the
 * fields.
 */
#include "personnel/TFWiaParam.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/WindowParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFWiaParam::TFWiaParam(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FWiaParam"));
    setWindowTitle(QStringLiteral("Настройки WIA - устройства"));
    // The boxes start as children of the dialog; adding them to a group's layout moves them into
    // that group, so they are hidden and shown with it.
    auto spin = [&](const QString &name, int lo, int hi) {
        auto *s = new QSpinBox(this);
        s->setObjectName(name);
        s->setRange(lo, hi);
        return s;
    };
    GBColor = new QGroupBox(QStringLiteral("Тип изображения"), this);
    ComboColor = new QComboBox(GBColor);
    ComboColor->setObjectName(QStringLiteral("ComboColor"));
    ComboColor->addItems({QStringLiteral("Цветное изображение"), QStringLiteral("Черно-белое (оттенки серого)")});
    (new QVBoxLayout(GBColor))->addWidget(ComboColor);
    GBRes = new QGroupBox(QStringLiteral("Разрешение (dpi)"), this);
    // A value below 150 is raised to it: setting 75 shows 150.
    SEResX = spin(QStringLiteral("SEResX"), 150, 20000);
    SEResY = spin(QStringLiteral("SEResY"), 150, 20000);
    auto *fr = new QFormLayout(GBRes);
    fr->addRow(QStringLiteral("по X:"), SEResX);
    fr->addRow(QStringLiteral("по Y:"), SEResY);
    GBExt = new QGroupBox(QStringLiteral("Размер сканируемого окна (пикселы)"), this);
    SEExtX = spin(QStringLiteral("SEExtX"), 10, 200000);
    SEExtY = spin(QStringLiteral("SEExtY"), 10, 200000);
    auto *fe = new QFormLayout(GBExt);
    fe->addRow(QStringLiteral("по X:"), SEExtX);
    fe->addRow(QStringLiteral("по Y:"), SEExtY);
    // Hidden until the opener shows them, so a group that does not apply takes no room in the
    // window.
    for (QGroupBox *g : {GBColor, GBRes, GBExt})
        g->hide();

    QPushButton *BBSave = core::makeButton(this, QStringLiteral("BBSave"), QStringLiteral("Сохранить"), true);
    QPushButton *BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отмена"));
    QPushButton *Button1 = core::makeButton(this, QStringLiteral("Button1"), QStringLiteral("Вернуть настройки по умолчанию"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(GBColor);
    lay->addWidget(GBRes);
    lay->addWidget(GBExt);
    lay->addLayout(core::buttonRow({Button1}, {BBSave, BBCancel}));
    connect(BBSave, &QPushButton::clicked, this, &TFWiaParam::BBSaveClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TFWiaParam::Button1Click);
}

// All five values are written, including those of groups left hidden, so the fields should hold
// meaningful values before the window is opened.
void TFWiaParam::BBSaveClick()
{
    if (GIniFile) {
        // Stored counting from 1 while the list counts from 0: colour is written as 1, shades of
        // grey as 2.
        GIniFile->writeInteger(core::ini::ParamsIntent.section(), core::ini::ParamsIntent.key(), ComboColor->currentIndex() + 1);
        GIniFile->writeInteger(core::ini::ParamsResolutionX.section(), core::ini::ParamsResolutionX.key(), SEResX->value());
        GIniFile->writeInteger(core::ini::ParamsResolutionY.section(), core::ini::ParamsResolutionY.key(), SEResY->value());
        GIniFile->writeInteger(core::ini::ParamsExtX.section(), core::ini::ParamsExtX.key(), SEExtX->value());
        GIniFile->writeInteger(core::ini::ParamsExtY.section(), core::ini::ParamsExtY.key(), SEExtY->value());
    }
    accept();
}

// Changes only what is shown; nothing is stored until BBSaveClick(). The picture type has no value
// of the scanner's own here and stays as chosen.
void TFWiaParam::Button1Click()
{
    // a value outside a field's range shows as the nearest limit (the spin box bounds it)
    SEResX->setValue(own.resolutionX);
    SEResY->setValue(own.resolutionY);
    SEExtX->setValue(own.extX);
    SEExtY->setValue(own.extY);
}
