/*
 * Runs a live web-camera preview and turns its current frame into the still on which the base
 * dialog draws the mask. Choosing a device fills the format list; choosing a format builds the
 * camera and its capture session and starts them. The constructor replays both choices from the
 * settings file, so a remembered camera starts as soon as the dialog is built. GIniFile must be
 * open before that, as it is used without a test.
 */
#include "terminal/TFEditDShow.h"

#include "common/widgets/Messages.h"
#include "terminal/TermGlobals.h"

#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QSpinBox>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace term {

TFEditDShow::TFEditDShow(TMainDM &dm, int termCode, CameraSettings &cam, QWidget *parent)
    : StopFrameSetup(dm, termCode, cam, parent)
{
    setObjectName(QStringLiteral("FEditDShow"));
    setWindowTitle(QStringLiteral("Настройки видео-захвата"));
    cbxDevices = new QComboBox(sourcePanel());
    cbxDevices->setObjectName(QStringLiteral("cbxDevices"));
    cbxDevices->addItems(WebCameraSource::deviceNames());
    cbxFormats = new QComboBox(sourcePanel());
    cbxFormats->setObjectName(QStringLiteral("cbxFormats"));
    BtnStart = new QPushButton(QStringLiteral("Старт"), sourcePanel());
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    BtnStop = new QPushButton(QStringLiteral("Пауза"), sourcePanel());
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    BtnStart->setEnabled(false);
    BtnStop->setEnabled(false);
    bbStop->setEnabled(false);
    VideoWindow1 = new QVideoWidget(sourcePanel());
    VideoWindow1->setMinimumSize(320, 240);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Устройство:"), cbxDevices);
    form->addRow(QStringLiteral("Фильтр:"), cbxFormats);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnStart);
    buttons->addWidget(BtnStop);
    form->addRow(buttons);
    auto *lay = new QHBoxLayout(sourcePanel());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(form, 1);
    lay->addWidget(VideoWindow1, 1);

    // The activated signal comes from a choice made by the user and not from setCurrentIndex,
    // which is why the code below calls OnSelectDevice itself after setting the index.
    connect(cbxDevices, &QComboBox::activated, this, &TFEditDShow::OnSelectDevice);
    connect(cbxFormats, &QComboBox::activated, this, &TFEditDShow::cbxOnSelect);
    connect(BtnStart, &QPushButton::clicked, this, &TFEditDShow::BtnStartClick);
    connect(BtnStop, &QPushButton::clicked, this, &TFEditDShow::BtnStopClick);
    connect(bbStop, &QPushButton::clicked, this, &TFEditDShow::BtnFileClick);

    // With nothing stored the first device is taken. A stored index outside the list, such as 2
    // when two devices are found, starts no camera.
    const int item = GIniFile->readInteger(ini::DSPack, ini::DSItem, 0);
    if (cbxDevices->count() == 0) {
        cbxDevices->setPlaceholderText(QStringLiteral("web-камеры не найдены"));
    } else if (item >= 0 && item < cbxDevices->count()) {
        cbxDevices->setCurrentIndex(item);
        OnSelectDevice(item);
    }
}

TFEditDShow::~TFEditDShow()
{
    if (m_camera)
        m_camera->stop();
}

void TFEditDShow::OnSelectDevice(int index)
{
    GIniFile->writeInteger(ini::DSPack, ini::DSItem, index);
    if (m_camera)
        m_camera->stop();
    cbxFormats->clear();
    cbxFormats->addItems(WebCameraSource::formatNames(index));
    // One format index is stored, not one per device: a stored 3 is applied to whichever device is
    // chosen if it offers at least four formats. The default -1 means that none is remembered.
    const int filter = GIniFile->readInteger(ini::DSPack, ini::DSFilter, -1);
    if (filter >= 0 && filter < cbxFormats->count()) {
        cbxFormats->setCurrentIndex(filter);
        cbxOnSelect(filter);
    } else {
        // Filling an empty combo box selects its first entry by itself; -1 undoes that, so the
        // format is visibly still to be chosen.
        cbxFormats->setCurrentIndex(-1);
        cbxFormats->setEnabled(true);
    }
}

void TFEditDShow::cbxOnSelect(int index)
{
    GIniFile->writeInteger(ini::DSPack, ini::DSFilter, index);
    // The index in the combo box is used as a position in this freshly read device list, so both
    // must keep the same order. The range test covers a device unplugged since the names were
    // listed.
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    const int dev = cbxDevices->currentIndex();
    if (dev < 0 || dev >= devices.size())
        return;
    m_camera = std::make_unique<QCamera>(devices[dev]);
    const QList<QCameraFormat> formats = devices[dev].videoFormats();
    // An index outside the formats leaves the camera with its default format.
    if (index >= 0 && index < formats.size())
        m_camera->setCameraFormat(formats[index]);
    // The session does not own the camera; both belong to this dialog. The header declares
    // m_session after m_camera, so on destruction the session goes first.
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoOutput(VideoWindow1);
    BtnStart->setEnabled(true);
    cbxFormats->setEnabled(false);
    BtnStartClick();
}

void TFEditDShow::BtnStartClick()
{
    if (!m_camera)
        return;
    m_camera->start();
    cbxFormats->setEnabled(false);
    BtnStart->setEnabled(false);
    BtnStop->setEnabled(true);
    bbStop->setEnabled(true);
}

void TFEditDShow::BtnStopClick()
{
    if (m_camera)
        m_camera->stop();
    // The format can be changed only while the camera is paused; starting locks the list again.
    cbxFormats->setEnabled(true);
    BtnStart->setEnabled(true);
    BtnStop->setEnabled(false);
    bbStop->setEnabled(false);
}

void TFEditDShow::BtnFileClick()
{
    const QImage frame = VideoWindow1->videoSink() ? VideoWindow1->videoSink()->videoFrame().toImage() : QImage();
    QImage shown;
    const QByteArray jpeg = stopFrameJpeg(frame, {}, EPress->value(), &shown);
    if (jpeg.isEmpty()) {
        // Only the flag is reset on failure: a still taken earlier stays on the screen.
        HaveStop = false;
        core::showError(QStringLiteral("Ошибка при загрузке стоп-кадра:\rкамера не дала кадра"), this);
        return;
    }
    // The still shows the compression at the chosen quality.
    QImage still;
    still.loadFromData(jpeg, "JPEG");
    HaveStop = true;
    setStill(still);
}

} // namespace term
