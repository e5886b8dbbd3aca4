/*
 * Builds the settings dialog and moves its values between the widgets and two stores: the INI file
 * behind GIniFile and the camera columns of the terminal's database row. The constructor creates
 * the widgets and then fills them. readCamera loads the row once into cam, which is handed to the
 * stop-frame setup dialogs and written back whole. bbSaveClick writes the database first and the
 * file second, and closes the dialog only when both went through. GCamKind, GSoundOn and
 * GFirstEntryIn hold the same choices for the running program and are updated along the way.
 */
#include "terminal/TFParam.h"

#include "common/widgets/QuietEnd.h"
#include "common/CardCode.h"
#include "common/ReaderSettings.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "terminal/OnScreenKeyboard.h"
#include "terminal/ServerWaitNote.h"
#include "terminal/TFEditDShow.h"
#include "terminal/TFImgCrop.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace term {

using namespace common::ReaderKeys;

TFParam::TFParam(TMainDM &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FParam"));
    setWindowTitle(QStringLiteral("Настройки"));
    core::setHelpContext(this, 105);
    common::IniFile &ini = *GIniFile;

    auto *gReader = new QGroupBox(QStringLiteral("Настройки считывателя"), this);
    ComboPort = new QComboBox(gReader);
    ComboPort->setObjectName(QStringLiteral("ComboPort"));
    // Serial ports of this computer; a pseudo-terminal or another device can be typed.
    ComboPort->setEditable(true);
    // The item text is the full device path, such as /dev/ttyUSB0, not the short port name. The
    // stored port is compared with this text and saved in the same form.
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        ComboPort->addItem(p.systemLocation());
    CETime = new QSpinBox(gReader);
    CETime->setObjectName(QStringLiteral("CETime"));
    // The box also limits values set from code, so a stored number outside the range is shown at
    // the nearest end and written back that way on save.
    CETime->setRange(common::MinReaderTimeOutMs, common::MaxReaderTimeOutMs);
    CEHold = new QSpinBox(gReader);
    CEHold->setObjectName(QStringLiteral("CEHold"));
    CEHold->setRange(common::MinReaderHoldMs, common::MaxReaderHoldMs);
    ComboTip = new QComboBox(gReader);
    ComboTip->setObjectName(QStringLiteral("ComboTip"));
    ComboTip->addItems({common::ReaderTypeNetronix, common::ReaderTypeTolm, common::ReaderTypeUProx});
    ComboMode = new QComboBox(gReader);
    ComboMode->setObjectName(QStringLiteral("ComboMode"));
    ComboMode->addItems(common::readerModeNames());
    ComboMode->setEnabled(false);
    ChHID = new QCheckBox(QStringLiteral("Считыватель HID"), gReader);
    ChHID->setObjectName(QStringLiteral("ChHID"));
    auto *fr = new QFormLayout(gReader);
    fr->addRow(QStringLiteral("Использовать порт:"), ComboPort);
    fr->addRow(QStringLiteral("Тайм аут (мс):"), CETime);
    fr->addRow(QStringLiteral("Интервал задержки (мс):"), CEHold);
    fr->addRow(QStringLiteral("Тип считывателя:"), ComboTip);
    fr->addRow(QStringLiteral("Тип карты (только U-Prox):"), ComboMode);
    fr->addRow(ChHID);

    GrBoxT = new QGroupBox(QStringLiteral("Настройки регистрации"), this);
    GrBoxT->setObjectName(QStringLiteral("GrBoxT"));
    ChAuto = new QCheckBox(QStringLiteral("Автоматическое сохранение через"), GrBoxT);
    ChAuto->setObjectName(QStringLiteral("ChAuto"));
    CEAuto = new QSpinBox(GrBoxT);
    CEAuto->setObjectName(QStringLiteral("CEAuto"));
    CEAuto->setRange(0, 300);
    ChFirstIn = new QCheckBox(QStringLiteral("1-е событие за сутки всегда считать входом"), GrBoxT);
    ChFirstIn->setObjectName(QStringLiteral("ChFirstIn"));
    ChNoSound = new QCheckBox(QStringLiteral("Отключить звук"), GrBoxT);
    ChNoSound->setObjectName(QStringLiteral("ChNoSound"));
    auto *autoRow = new QHBoxLayout;
    autoRow->addWidget(ChAuto);
    autoRow->addWidget(CEAuto);
    autoRow->addWidget(new QLabel(QStringLiteral("сек."), GrBoxT));
    autoRow->addStretch();
    auto *gr = new QVBoxLayout(GrBoxT);
    gr->addLayout(autoRow);
    gr->addWidget(ChFirstIn);
    gr->addWidget(ChNoSound);

    auto *gVideo = new QGroupBox(QStringLiteral("Настройки видео-подтверждения"), this);
    RGVideo = new QButtonGroup(this);
    auto *gv = new QVBoxLayout(gVideo);
    const QStringList kinds{QStringLiteral("Нет видео-подтверждения"), QStringLiteral("Получать стоп-кадр от web-камеры"),
                            QStringLiteral("Получать стоп-кадр от IP-камеры")};
    for (int i = 0; i < kinds.size(); ++i) {
        auto *rb = new QRadioButton(kinds[i], gVideo);
        // The button id is the camera kind itself: 0 none, 1 web camera, 2 IP camera. checkedId()
        // goes straight into cam.kind, so the order of the texts above must not change.
        RGVideo->addButton(rb, i);
        gv->addWidget(rb);
    }
    bbVideo = new QPushButton(QStringLiteral("Настроить стоп-кадр"), gVideo);
    bbVideo->setObjectName(QStringLiteral("bbVideo"));
    gv->addWidget(bbVideo);

    SBKeyB = new QToolButton(this);
    SBKeyB->setText(QStringLiteral("⌨"));
    SBKeyB->setToolTip(QStringLiteral("Вызвать экранную клавиатуру"));
    bbClose = new QPushButton(QStringLiteral("Отмена"), this);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    bbSave = new QPushButton(QStringLiteral("Сохранить"), this);
    bbSave->setObjectName(QStringLiteral("bbSave"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SBKeyB);
    buttons->addStretch();
    buttons->addWidget(bbSave);
    buttons->addWidget(bbClose);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gReader);
    lay->addWidget(GrBoxT);
    lay->addWidget(gVideo);
    lay->addLayout(buttons);

    // clicked and editingFinished come from the user's actions, not from setChecked or setValue,
    // so loading the stored values below does not run CEAutoExit.
    connect(bbSave, &QPushButton::clicked, this, &TFParam::bbSaveClick);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbVideo, &QPushButton::clicked, this, &TFParam::bbVideoClick);
    connect(ChAuto, &QCheckBox::clicked, this, &TFParam::CEAutoExit);
    connect(CEAuto, &QSpinBox::editingFinished, this, &TFParam::CEAutoExit);
    connect(SBKeyB, &QToolButton::clicked, this, [this] { startOnScreenKeyboard(this); });

    // The values as stored.
    const QString port = ini.readString(Section, Port);
    int portIdx = -1;
    for (int i = 0; i < ComboPort->count(); ++i) {
        if (ComboPort->itemText(i) == port)
            portIdx = i;
    }
    // With no match the index becomes -1, which drops the first port that the box selected by
    // itself; the stored text is then put into the edit field, so an unplugged device keeps its
    // setting.
    ComboPort->setCurrentIndex(portIdx);
    if (portIdx < 0)
        ComboPort->setEditText(port);
    const QString type = ini.readString(Section, Type);
    // An empty setting means the Tolm type. An unknown name gives -1 from findText, which becomes
    // 0, the first item.
    ComboTip->setCurrentIndex(std::max(0, ComboTip->findText(type.isEmpty() ? common::ReaderTypeTolm : type)));
    // The file counts modes from 1, the box from 0: a stored 3 selects index 2, a stored 9 is held
    // to 7 and selects index 6. bbSaveClick adds the 1 back.
    ComboMode->setCurrentIndex(std::clamp(ini.readInteger(Section, Mode, common::DefaultReaderMode), 1, 7) - 1);
    if (GConfirmMode)
        GrBoxT->hide();
    CETime->setValue(ini.readInteger(Section, TimeOut, 1000));
    CEHold->setValue(ini.readInteger(Section, Hold, common::DefaultReaderHoldMs));
    if (ComboTip->currentText() == common::ReaderTypeUProx)
        ComboMode->setEnabled(true);
    ChHID->setChecked(ini.readBool(Section, Hid, false));
    ChAuto->setChecked(ini.readBool(ini::Reg, ini::RegAuto, false));
    ChFirstIn->setChecked(ini.readBool(ini::Reg, ini::RegFirstIn, false));
    // Taken from the running flag, not from the file, and inverted: the box says "off" while the
    // flag says "on".
    ChNoSound->setChecked(!GSoundOn);
    // While automatic saving is off the file holds 0 for the delay, so the box is left at its
    // initial 0.
    if (ChAuto->isChecked())
        CEAuto->setValue(ini.readInteger(ini::Reg, ini::RegTimeOut, 10));
    // A failure here does not stop the dialog from opening: the selected button depends on
    // GCamKind alone, and the row is asked for again when it is needed.
    readCamera();
    if (QAbstractButton *b = RGVideo->button(std::clamp(GCamKind, 0, 2)))
        b->setChecked(true);
    bbClose->setFocus();
}

bool TFParam::readCamera()
{
    if (m_camRead)
        return true;
    try {
        // This outermost Patience makes askStopIn(this) the one to decide about giving up; the
        // Patience inside cameraSettings only joins it. It is gone before the catch block shows
        // its message.
        const TMainDM::Patience patience(m_dm, askStopIn(this));
        cam = m_dm.cameraSettings(GTermID);
    } catch (const db::Error &e) {
        core::showError(settingsFailureText(QStringLiteral("Не удалось прочитать настройки терминала!"), e), this);
        return false;
    }
    // The kind in use by the program wins over the TPCAM value just read.
    cam.kind = GCamKind;
    m_camRead = true;
    return true;
}

// Keeps the delay at 2 seconds or more while automatic saving is on: 0 and 1 become 2, 300 stays.
// With the box unchecked the value is left alone, as 0 is then allowed.
void TFParam::CEAutoExit()
{
    if (ChAuto->isChecked() && CEAuto->value() < 2)
        CEAuto->setValue(2);
}

// Opens the setup for the kind selected now, saved or not. What it stores goes to the database at
// once, so cancelling the settings dialog later does not take it back. Kind 0 does nothing.
void TFParam::bbVideoClick()
{
    const int kind = RGVideo->checkedId();
    if (kind > 0 && !readCamera())
        return;
    if (kind == 1) {
        TFEditDShow dlg(m_dm, GTermID, cam, this);
        dlg.exec();
        // The web camera is recorded whatever the setup's end.
        GCamKind = cam.kind = 1;
        try {
            const TMainDM::Patience patience(m_dm, askStopIn(this));
            m_dm.saveCameraSettings(GTermID, cam);
        } catch (const db::Error &e) {
            core::showError(settingsFailureText(QStringLiteral("Не удалось сохранить настройки стоп-кадра!"), e), this);
        }
    } else if (kind == 2) {
        TFImgCrop dlg(m_dm, GTermID, cam, this);
        // Unlike the web camera, the IP camera becomes the terminal's kind only when its setup is
        // accepted; otherwise GCamKind and the row stay as they were.
        if (dlg.exec() == QDialog::Accepted) {
            GCamKind = cam.kind = 2;
            try {
                const TMainDM::Patience patience(m_dm, askStopIn(this));
                m_dm.saveCameraSettings(GTermID, cam);
            } catch (const db::Error &e) {
                core::showError(settingsFailureText(QStringLiteral("Не удалось сохранить настройки стоп-кадра!"), e), this);
            }
        }
    }
}

void TFParam::bbSaveClick()
{
    // Repeated here so that the delay written below obeys the minimum, whichever way the dialog
    // was left.
    CEAutoExit();
    common::IniFile &ini = *GIniFile;
    // checkedId() is -1 when no button is selected; that counts as kind 0.
    const int kind = std::max(0, RGVideo->checkedId());
    // The update writes all camera columns. With cam never loaded it would replace the stored
    // address and crop by defaults, so nothing is saved at all.
    if (!readCamera())
        return;
    cam.kind = kind;
    try {
        const TMainDM::Patience patience(m_dm, askStopIn(this));
        m_dm.saveCameraSettings(GTermID, cam);
    } catch (const db::Error &e) {
        core::showError(settingsFailureText(QStringLiteral("Не удалось сохранить настройки терминала!"), e), this);
        return;
    }
    // Changed only after the database took the kind, so a failed save leaves the program on the
    // old one.
    GCamKind = kind;
    // Each write stands to the left of && so that it runs even after an earlier one failed; "ok &&
    // write" would skip the rest.
    bool ok = true;
    // An empty field is not written: the port stored before stays in the file.
    if (!ComboPort->currentText().trimmed().isEmpty())
        ok = ini.writeString(Section, Port, ComboPort->currentText().trimmed()) && ok;
    ok = ini.writeInteger(Section, TimeOut, CETime->value()) && ok;
    ok = ini.writeInteger(Section, Hold, CEHold->value()) && ok;
    ok = ini.writeBool(Section, Hid, ChHID->isChecked()) && ok;
    if (!ComboTip->currentText().isEmpty())
        ok = ini.writeString(Section, Type, ComboTip->currentText()) && ok;
    ok = ini.writeInteger(Section, Mode, ComboMode->currentIndex() + 1) && ok;
    ok = ini.writeBool(ini::Reg, ini::RegAuto, ChAuto->isChecked()) && ok;
    // A delay of 0 stands for "off"; with the box checked the value is at least 2.
    ok = ini.writeInteger(ini::Reg, ini::RegTimeOut, ChAuto->isChecked() ? CEAuto->value() : 0) && ok;
    GFirstEntryIn = ChFirstIn->isChecked();
    ok = ini.writeBool(ini::Reg, ini::RegFirstIn, GFirstEntryIn) && ok;
    GSoundOn = !ChNoSound->isChecked();
    ok = ini.writeBool(ini::Reg, ini::RegSound, GSoundOn) && ok;
    // The dialog stays open for another try. The camera kind and the flags above are already in
    // force by now.
    if (!ok) {
        core::showError(QStringLiteral("Не удалось записать файл настроек ") + ini.path(), this);
        return;
    }
    accept();
}

TFParam::~TFParam()
{
    common::quietEnd(this);
}

} // namespace term
