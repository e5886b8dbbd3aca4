#pragma once

#include "personnel/FrameSource.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class QTreeView;

// The photo chooser that the employee card opens: a picture file, a scanner or camera through
// the capture windows, or the image editor. After it closes with OK, Res tells the card what to
// do: 1 the new photo is photo(), 2 the photo is to be removed; 0 (and any other close) nothing.
class TFLPhoto : public QDialog
{
    Q_OBJECT
public:
    // The cameras that the capture windows open (by default the computer's; tests hand fakes).
    using CameraFactory = std::function<std::unique_ptr<personnel::FrameSource>()>;
    explicit TFLPhoto(QWidget *parent = nullptr, CameraFactory cameras = {});
    ~TFLPhoto() override;

    int Res = 0;
    QString Serv;   // acquisition service of the settings file: "TWAIN", "WIA", "DShow"
    QImage G;       // the preview's picture
    const QImage &photo() const { return G; }

    QTreeView *DirectoryListBox1 = nullptr;
    QListView *FileListBox1 = nullptr;
    QLabel *Image1 = nullptr;
    QToolButton *SBLeft = nullptr, *SB_180 = nullptr, *SBRight = nullptr, *SBClear = nullptr;
    QPushButton *BBOK = nullptr, *BBCancel = nullptr, *BBEditPict = nullptr;
    QPushButton *BBTwain = nullptr, *BBWia = nullptr, *BBds = nullptr;

    void setFolder(const QString &path);
    // A file chosen in the list (an empty name clears the preview).
    void FileListBox1Change(const QString &path);
    void rotateBy(int angle);
    void SBClearClick();
    void BBOKClick();
    void BBCancelClick();
    void BBTwainClick();
    void BBWiaClick();
    void BBdsClick();
    void BBEditPictClick();

protected:
    void reject() override;

private:
    void showPreview();
    // Runs the editor on the picture; true when it handed a picture back (then in G).
    bool runEditor(const QImage &picture);
    std::unique_ptr<personnel::FrameSource> camera() const;
    CameraFactory m_cameras;
    QFileSystemModel *m_dirs = nullptr, *m_files = nullptr;
};
