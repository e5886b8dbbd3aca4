#pragma once

#include "terminal/CameraSources.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace term {

class TMainDM;

// The terminal's settings ("Настройки"): reader, registration and stop-frame source. Save
// writes "Vantrodel.INI" and the camera kind of the terminal row.
class TFParam : public QDialog
{
    Q_OBJECT

public:
    TFParam(TMainDM &dm, QWidget *parent = nullptr);
    ~TFParam() override;

    QComboBox *ComboPort = nullptr;
    QSpinBox *CETime = nullptr;
    QSpinBox *CEHold = nullptr;
    QComboBox *ComboTip = nullptr;
    QComboBox *ComboMode = nullptr;
    QCheckBox *ChHID = nullptr;
    QGroupBox *GrBoxT = nullptr;
    QCheckBox *ChAuto = nullptr;
    QSpinBox *CEAuto = nullptr;
    QCheckBox *ChFirstIn = nullptr;
    QCheckBox *ChNoSound = nullptr;
    QButtonGroup *RGVideo = nullptr;
    QPushButton *bbVideo = nullptr;
    QToolButton *SBKeyB = nullptr;
    QPushButton *bbClose = nullptr;
    QPushButton *bbSave = nullptr;

    // The terminal row's camera columns as edited here (and in the setup dialogs).
    CameraSettings cam;

    void bbSaveClick();
    void bbVideoClick();
    void CEAutoExit();

private:
    // Reads the camera columns into `cam` unless that has been done; false (with the reason
    // shown) when they cannot be read: they are then not written either.
    bool readCamera();

    TMainDM &m_dm;
    bool m_camRead = false;
};

} // namespace term
