/*
 * Puts a live picture label at the front of the photo editor's body layout and lets the frame
 * source's signals drive it: each frame is scaled into the label, while a failure stops the source
 * and then shows the reason.
 */
#include "personnel/CameraEditor.h"

#include "common/widgets/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace personnel {

namespace {

// Changes its own copy, so the caller's kind keeps its windowArea.
PhotoEditor::Kind besideVideo(PhotoEditor::Kind kind)
{
    kind.windowArea = false;
    return kind;
}

} // namespace

CameraEditor::CameraEditor(const Kind &kind, std::unique_ptr<FrameSource> source, QWidget *parent)
    : PhotoEditor(besideVideo(kind), parent), m_source(source ? std::move(source) : makeCameraSource())
{
    PanelV = new QLabel(this);
    PanelV->setObjectName(QStringLiteral("PanelV"));
    PanelV->setMinimumSize(320, 240);
    PanelV->setAlignment(Qt::AlignCenter);
    PanelV->setFrameShape(QFrame::Box);
    body()->insertWidget(0, PanelV);
    connect(m_source.get(), &FrameSource::frameArrived, this, &CameraEditor::showFrame);
    connect(m_source.get(), &FrameSource::failed, this, &CameraEditor::sourceFailed);
}

CameraEditor::~CameraEditor()
{
    // Runs while m_source and the label still exist.
    m_source->stop();
}

void CameraEditor::showFrame(const QImage &frame)
{
    if (!PanelV->isVisible())
        return;
    // The proportions are kept: a 640x480 frame in a 400x240 label becomes 320x240.
    PanelV->setPixmap(QPixmap::fromImage(frame.scaled(PanelV->size(), Qt::KeepAspectRatio)));
}

void CameraEditor::sourceFailed(const QString &reason)
{
    m_source->stop();
    core::showError(QStringLiteral("Камера перестала передавать изображение:\n") + reason, this);
}

} // namespace personnel
