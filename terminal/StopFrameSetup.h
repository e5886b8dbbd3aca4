#pragma once

#include "terminal/CameraSources.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace term {

class MaskPicture;
class TMainDM;

// What the two stop-frame setup dialogs share: the still picture with the crop mask drawn on
// it, the mask buttons, the archive quality and Save, which writes the terminal row at once.
// The dialog edits `cam`, the settings dialog's copy of the row: values typed before "Выход"
// stay there and are written by the settings dialog's own Save.
class StopFrameSetup : public QDialog
{
    Q_OBJECT

public:
    StopFrameSetup(TMainDM &dm, int termCode, CameraSettings &cam, QWidget *parent = nullptr);

    CropRect m;   // the mask as loaded (mX1 .. mY2)
    CropRect t;   // the mask as set now (tX1 .. tY2)
    QImage JP;    // the still

    MaskPicture *Image = nullptr;
    QLabel *LScale = nullptr;
    QWidget *PanelC = nullptr;
    QPushButton *bbStop = nullptr;
    QPushButton *bbSetMask = nullptr;
    QPushButton *bbBackImg = nullptr;
    QPushButton *bbBack = nullptr;
    QPushButton *bbSave = nullptr;
    QPushButton *BBExit = nullptr;
    QSpinBox *EPress = nullptr;

    // Shows a new still at the scale that fits the space left for it, with the loaded mask.
    void setStill(const QImage &still);
    void bbSetMaskClick();
    void SBBackClick();
    void bbBackImgClick();
    void bbSaveClick();
    void bCloseClick();

protected:
    // The fields of the dialog into `cam` (the crop is not among them).
    virtual void collect();
    QWidget *sourcePanel() const { return m_source; }
    QSize pictureSpace() const;

    TMainDM &m_dm;
    int m_termCode;
    CameraSettings &m_cam;

private:
    QWidget *m_source = nullptr;
};

} // namespace term
