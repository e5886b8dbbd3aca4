#pragma once

#include "personnel/FrameSource.h"
#include "personnel/TFEditTwain.h"

#include <memory>

// The window of the "WIA" service for a still camera ("Photo" = 1, one frame of a camera of
// the computer) or a scanner ("Photo" = 2, SANE, with its settings).
class TFEditPict : public TFEditTwain
{
    Q_OBJECT
public:
    // `camera` stands in for the cameras of the computer (tests hand a fake in).
    explicit TFEditPict(QWidget *parent = nullptr, std::unique_ptr<personnel::FrameSource> camera = {});
    ~TFEditPict() override;

    int PhotoMode = 0;
    void ConnectToCamera();
    void DisconnectFromCamera();
    void SBFotoClick();
    void NNastrClick();

    QAction *NNastr = nullptr;

protected:
    personnel::sane::ScanSettings scanSettings() const override;

private:
    std::unique_ptr<personnel::FrameSource> m_camera;
    personnel::sane::OwnValues m_own;
};
