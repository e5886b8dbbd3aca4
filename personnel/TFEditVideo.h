#pragma once

#include "personnel/CameraEditor.h"

class QAction;
class QComboBox;

// The video camera window of the "WIA" service ("Photo" = 3): a live picture, a still frame.
class TFEditVideo : public personnel::CameraEditor
{
    Q_OBJECT
public:
    explicit TFEditVideo(QWidget *parent = nullptr, std::unique_ptr<personnel::FrameSource> source = {});

    void ConnectToCamera();
    void DisconnectFromCamera();
    void SBFotoClick();
    void SBPauseClick();

    QComboBox *CBDevice = nullptr;
    QAction *SBFoto = nullptr;
    QAction *SBPause = nullptr;

protected:
    void SBSaveClick() override;
    void sourceFailed(const QString &reason) override;
};
