#pragma once

#include "personnel/CameraEditor.h"

class QAction;
class QComboBox;
class QMenu;
class QPushButton;

// The "DShow" service's capture window: devices, their formats, start, pause, still frame.
class TFEditDShow : public personnel::CameraEditor
{
    Q_OBJECT
public:
    explicit TFEditDShow(QWidget *parent = nullptr, std::unique_ptr<personnel::FrameSource> source = {});

    void OnSelectDevice(int index);
    void cbxOnSelect(int index);
    void BtnStartClick();
    void BtnStopClick();
    void BtnFileClick();
    void SBSaveBmpClick();
    // Writes the current picture as a bitmap file.
    bool saveBitmap(const QString &path);

    QMenu *NDevices = nullptr;
    QComboBox *cbxFormats = nullptr;
    QPushButton *BtnStart = nullptr, *BtnStop = nullptr, *BtnFile = nullptr;
    int Item = 0;
    int SelectedDevice = -1;

protected:
    void showEvent(QShowEvent *e) override;
    void sourceFailed(const QString &reason) override;

private:
    bool m_shownOnce = false;
};
