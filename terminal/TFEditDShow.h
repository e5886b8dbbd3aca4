#pragma once

#include "terminal/StopFrameSetup.h"

#include <memory>

class QCamera;
class QComboBox;
class QMediaCaptureSession;
class QVideoWidget;

namespace term {

// Stop-frame setup of a web camera ("Настройки видео-захвата"): device and format, the live
// picture, one still to draw the crop mask on. The device and format chosen are kept in the
// settings file ([DSPack] "Item", "Filter") at once.
class TFEditDShow : public StopFrameSetup
{
    Q_OBJECT

public:
    TFEditDShow(TMainDM &dm, int termCode, CameraSettings &cam, QWidget *parent = nullptr);
    ~TFEditDShow() override;

    QComboBox *cbxDevices = nullptr;
    QComboBox *cbxFormats = nullptr;
    QPushButton *BtnStart = nullptr;
    QPushButton *BtnStop = nullptr;
    QVideoWidget *VideoWindow1 = nullptr;
    bool HaveStop = false;

    void OnSelectDevice(int index);
    void cbxOnSelect(int index);
    void BtnStartClick();
    void BtnStopClick();
    void BtnFileClick();

private:
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
};

} // namespace term
