#pragma once

#include "terminal/StopFrameSetup.h"

class QLineEdit;

namespace term {

// Stop-frame setup of an IP camera ("Настройка стоп-кадра от IP-камеры"): address, snapshot
// path and credentials, one snapshot to draw the crop mask on.
class TFImgCrop : public StopFrameSetup
{
    Q_OBJECT

public:
    TFImgCrop(TMainDM &dm, int termCode, CameraSettings &cam, QWidget *parent = nullptr);

    QLineEdit *EIp = nullptr;
    QLineEdit *ESnap = nullptr;
    QLineEdit *EUser = nullptr;
    QLineEdit *EPsw = nullptr;
    bool FlActive = false;

    void GetFrame();
    void bbStopClick();

protected:
    void showEvent(QShowEvent *e) override;
    void collect() override;

private:
    bool m_shown = false;
};

} // namespace term
