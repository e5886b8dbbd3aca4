#pragma once

#include "personnel/FrameSource.h"
#include "personnel/PhotoEditor.h"

#include <memory>

class QLabel;

namespace personnel {

// An editor with a live camera picture beside it (the video camera windows). The frames come
// from a FrameSource; the picture being edited is the last still frame taken.
class CameraEditor : public PhotoEditor
{
    Q_OBJECT
public:
    CameraEditor(const Kind &kind, std::unique_ptr<FrameSource> source, QWidget *parent);
    ~CameraEditor() override;

    FrameSource *source() const { return m_source.get(); }
    QLabel *PanelV = nullptr;   // the live picture

protected:
    // Called when the device stops on its own: the window shows why and goes unconnected.
    virtual void sourceFailed(const QString &reason);
    void showFrame(const QImage &frame);
    std::unique_ptr<FrameSource> m_source;
};

} // namespace personnel
