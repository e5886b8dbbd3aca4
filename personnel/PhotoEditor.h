#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>

class QAction;
class QLabel;
class QToolBar;
class QVBoxLayout;
class QHBoxLayout;

namespace personnel {

class PhotoCanvas;

// The small image editor that the stand-alone editor and every capture window are: the
// picture fitted into the window, a selection frame (optionally forced to 3:4), crop, turns,
// one level of undo, open and save of picture files, and "Применить", which hands the picture
// over to the opener (picture(), Res = 1). Each window gives its differences in a Kind.
class PhotoEditor : public QDialog
{
    Q_OBJECT
public:
    struct Kind
    {
        QString objectName;
        QString caption;
        int helpContext = 0;
        QString frameSection;   // settings section of "AutoFrame"; empty: always on, no switch
        QString frameCaption;
        bool allRotations = true;
        bool openFile = true;
        QString tooLarge;       // message of "Применить" for a picture over the hand-over limit
        // The picture is fitted into the window less its tools (width − 10 by height − 170);
        // otherwise into the picture area beside a video panel.
        bool windowArea = true;
    };
    PhotoEditor(const Kind &kind, QWidget *parent);
    ~PhotoEditor() override;

    int Res = 0;
    double KPress = 1;
    double KPOld = 1;
    QPoint StartPlace, EndPlace;
    bool Capturing = false;
    bool Captured = false;

    // The picture being edited (a null picture when there is none) and the one handed over.
    const QImage &picture() const { return m_picture; }
    // Puts a picture in (as a 24-bit bitmap when it is not a 32-bit one) and fits it.
    void setPicture(const QImage &picture);
    // The area the picture is fitted into; by default the window's (Kind::windowArea), taken
    // again each time the window shows.
    void setAvailableArea(QSize area);
    QSize availableArea() const;
    bool autoFrame() const { return m_autoFrame; }

    // What the commands do once a file name is chosen (the dialogs only ask for the name).
    void openFile(const QString &path);
    bool saveFile(const QString &path);
    // Writes an encoded picture as the whole file, or shows why it could not.
    bool writePictureFile(const QString &path, const QByteArray &encoded);

    // A frame drawn from one point of the shown picture to another, as the mouse draws it.
    void drawFrame(QPoint from, QPoint to);
    void PressImage();
    void SBCaptSaveClick();   // crop to the frame
    void rotateBy(int angle);
    void SBLeftClick() { rotateBy(90); }
    void SB180Click() { rotateBy(180); }
    void SBRightClick() { rotateBy(-90); }
    void SBBackClick();
    void SBOKClick();
    void NFrameClick();

    QPoint pictureOrigin() const { return QPoint(0, 0); }

protected:
    // Capture windows put their device controls here: a row of its own under the editing tools.
    QToolBar *toolBar() const { return m_deviceBar; }
    QHBoxLayout *body() const { return m_body; }
    void SavePrev();
    virtual void SBOpenClick();
    virtual void SBSaveClick();
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    QImage m_picture;

private:
    friend class PhotoCanvas;
    void mouseDown(QPoint p);
    void mouseMove(QPoint p);
    void mouseUp();
    void showScale();

    Kind m_kind;
    QImage m_undo;
    bool m_autoFrame = false;
    QSize m_area;
    PhotoCanvas *IFoto = nullptr;
    QWidget *m_pictureArea = nullptr;
    QToolBar *m_toolBar = nullptr;
    QToolBar *m_deviceBar = nullptr;
    QHBoxLayout *m_body = nullptr;
    QLabel *Label1 = nullptr;
    QAction *SBBack = nullptr;
    QAction *NFrame = nullptr;
};

} // namespace personnel
