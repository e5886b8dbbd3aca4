/*
 * Runs a camera window: m_source delivers the live frames, SBFotoClick turns the current one into
 * the editor's picture, and SBSaveClick writes that picture to a file. ConnectToCamera and
 * DisconnectFromCamera switch SBFoto and SBPause together, and the enabled state of SBFoto serves
 * as the sign of a running camera. A failure reported by the source takes the same way out as a
 * disconnect, so the operator can connect again.
 */
#include "personnel/TFEditVideo.h"

#include "common/widgets/Messages.h"
#include "personnel/PhotoEdit.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QStandardPaths>
#include <QToolBar>

using namespace personnel;

TFEditVideo::TFEditVideo(QWidget *parent, std::unique_ptr<FrameSource> source)
    : CameraEditor(Kind{QStringLiteral("FEditVideo"), QStringLiteral(" Мини-редактор изображений"), 81,
                        QStringLiteral("TFEditVideo"), QStringLiteral("Автоматически рисовать рамку 3x4"), true, true,
                        QStringLiteral("Слишком большой размер изображения! Уменьшите разрешение или вырежьте требуемую часть.")},
                   std::move(source), parent)
{
    toolBar()->addSeparator();
    QAction *c = toolBar()->addAction(QStringLiteral("Подключиться к устройству"));
    connect(c, &QAction::triggered, this, &TFEditVideo::ConnectToCamera);
    QAction *d = toolBar()->addAction(QStringLiteral("Отключиться от устройства"));
    connect(d, &QAction::triggered, this, &TFEditVideo::DisconnectFromCamera);
    CBDevice = new QComboBox(this);
    CBDevice->setObjectName(QStringLiteral("CBDevice"));
    toolBar()->addWidget(CBDevice);
    SBFoto = toolBar()->addAction(QStringLiteral(" Стоп-кадр"));
    SBFoto->setObjectName(QStringLiteral("SBFoto"));
    connect(SBFoto, &QAction::triggered, this, &TFEditVideo::SBFotoClick);
    SBPause = toolBar()->addAction(QStringLiteral("Пауза"));
    SBPause->setObjectName(QStringLiteral("SBPause"));
    SBPause->setCheckable(true);
    connect(SBPause, &QAction::triggered, this, &TFEditVideo::SBPauseClick);
    SBFoto->setEnabled(false);
    SBPause->setEnabled(false);
    // Comes last because it uses the combo box and both actions. If it fails, the window still
    // opens and the operator can retry from the toolbar.
    ConnectToCamera();
}

void TFEditVideo::ConnectToCamera()
{
    // Already connected: a second start of the source is avoided.
    if (SBFoto->isEnabled())
        return;
    const QStringList names = m_source->devices();
    // Refilling only on a different count keeps the operator's choice. With two cameras and the
    // second one chosen, a reconnect finds 2 == 2 and starts index 1 again.
    if (CBDevice->count() != names.size()) {
        CBDevice->clear();
        CBDevice->addItems(names);
    }
    if (names.isEmpty()) {
        core::showWarning(QStringLiteral("WIA-камера не подключена!"), this);
        return;
    }
    QString why;
    if (!m_source->start(qMax(0, CBDevice->currentIndex()), -1, &why)) {
        core::showWarning(QStringLiteral("WIA-камера не подключена!\n") + why, this);
        return;
    }
    // A pause may be left over from the previous connection. setChecked does not emit triggered,
    // so the source and the button are both reset here.
    m_source->setPaused(false);
    SBPause->setChecked(false);
    SBFoto->setEnabled(true);
    SBPause->setEnabled(true);
}

void TFEditVideo::DisconnectFromCamera()
{
    m_source->stop();
    SBFoto->setEnabled(false);
    SBPause->setEnabled(false);
}

void TFEditVideo::sourceFailed(const QString &reason)
{
    // Disconnects before the message, so the frame and pause commands are already off while it is
    // shown.
    DisconnectFromCamera();
    core::showError(QStringLiteral("Ошибка при загрузке файла фотографии:\n") + reason, this);
}

void TFEditVideo::SBFotoClick()
{
    if (!SBFoto->isEnabled())
        return;
    const QImage frame = m_source->currentFrame();
    // A started camera may not have delivered a frame yet; the picture in the editor is then kept.
    if (frame.isNull()) {
        core::showError(QStringLiteral("Ошибка при загрузке файла фотографии:\nкамера ещё не передала изображение"), this);
        return;
    }
    setPicture(photo::throughJpeg(frame, 85));
}

void TFEditVideo::SBPauseClick()
{
    if (!SBPause->isEnabled())
        return;
    // Qt toggles a checkable action before it emits triggered, so isChecked() is already the new
    // state.
    m_source->setPaused(SBPause->isChecked());
}

void TFEditVideo::SBSaveClick()
{
    if (photo::isEmpty(m_picture))
        return;
    // the picture as it will be stored: compressed, then shown as compressed
    QByteArray jpeg;
    // The bytes in jpeg are the ones written below, so the file matches what the window shows. The
    // window keeps the compressed picture even if the file dialog is cancelled.
    m_picture = photo::throughJpeg(m_picture, 85, &jpeg);
    PressImage();
    // Only advice: saving goes on whatever the size.
    if (jpeg.size() > photo::kVideoSaveWarning)
        core::showInformation(QStringLiteral("Слишком большой размер фотографии! Рекомендуется уменьшить разрешение фотоаппарата или вырезать требуемую часть изображения."), this);
    QString name = QFileDialog::getSaveFileName(this, QString(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                QStringLiteral("*.jpg (*.jpg)"));
    if (name.isEmpty())
        return;
    // "photo" becomes "photo.jpg", while "photo.JPG" is left as it is.
    if (!name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        name += QStringLiteral(".jpg");
    writePictureFile(name, jpeg);
}
