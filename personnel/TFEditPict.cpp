/*
 * Fetches an employee's picture from a still camera or a scanner, as PhotoMode from the settings
 * decides: 1 is the camera, 2 the scanner. The window reuses the scanner controls of its base
 * class but points their actions at its own handlers, which branch on the mode. Connecting fills
 * the device list and enables SBScan, and that enabled state then serves as the sign of a
 * connection for the other methods. A camera shot waits in a local event loop for one frame, while
 * a scan is handed to the base class.
 */
#include "personnel/TFEditPict.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "common/widgets/Messages.h"
#include "personnel/PhotoEdit.h"
#include "personnel/RunAside.h"
#include "personnel/TFWiaParam.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>

using namespace personnel;

namespace {
// Without an ini file each setting takes its default, so callers need no check of their own.
int readInt(const core::ini::Key &k, int def)
{
    return GIniFile ? GIniFile->readInteger(k.section(), k.key(), def) : def;
}
} // namespace

TFEditPict::TFEditPict(QWidget *parent, std::unique_ptr<FrameSource> camera)
    : TFEditTwain(Kind{QStringLiteral("FEditPict"), QStringLiteral(" Мини-редактор изображений"), 81,
                       QStringLiteral("TFEditPict"), QStringLiteral("Выравнивать рамку автоматически"), true, true,
                       QStringLiteral("Слишком большой размер фотографии! Уменьшите разрешение или вырежьте требуемую часть изображения.")},
                  parent),
      m_camera(std::move(camera))
{
    PhotoMode = readInt(core::ini::ParamsPhoto, 0);
    addScannerControls();
    SBScan->setObjectName(QStringLiteral("SBFoto"));
    // The inherited connections to this window are removed first. Otherwise one click would run
    // both the base handler and the new one.
    disconnect(SBScan, nullptr, this, nullptr);
    connect(SBScan, &QAction::triggered, this, &TFEditPict::SBFotoClick);
    // Connecting again lists this window's devices: the cameras, or the scanners in scanner mode.
    disconnect(NConnect, nullptr, this, nullptr);
    connect(NConnect, &QAction::triggered, this, &TFEditPict::ConnectToCamera);
    NNastr = toolBar()->addAction(QStringLiteral("Настройки"));
    NNastr->setObjectName(QStringLiteral("NNastr"));
    NNastr->setVisible(PhotoMode == 2);
    connect(NNastr, &QAction::triggered, this, &TFEditPict::NNastrClick);
    QAction *off = toolBar()->addAction(QStringLiteral("Отключиться от устройства"));
    connect(off, &QAction::triggered, this, &TFEditPict::DisconnectFromCamera);
    // A camera passed in by the caller is kept in any mode; one is created only when none was
    // given and the mode calls for it.
    if (!m_camera && PhotoMode == 1)
        m_camera = makeCameraSource();
}

TFEditPict::~TFEditPict()
{
    if (m_camera)
        m_camera->stop();
}

void TFEditPict::ConnectToCamera()
{
    // Already connected: the list and the selected device stay untouched until
    // DisconnectFromCamera() clears the state.
    if (SBScan->isEnabled())
        return;
    if (PhotoMode == 2) {
        ConnectToScaner();
        // ConnectToScaner() reports through SBScan: only if it is enabled afterwards is there a
        // device to configure and to ask for its values.
        NNastr->setVisible(SBScan->isEnabled());
        if (SBScan->isEnabled()) {
            try {
                const QString device = m_devices[CBDevice->currentIndex()].name;
                // The query blocks, so it runs aside with its own copy of the device name.
                m_own = runAside([device] { return sane::ownValues(device); });
            } catch (const std::exception &) {
                // This failure does not undo the connection; zeros then stand in for the defaults
                // in the settings dialog.
                m_own = {};   // the scanner keeps its own values unknown
            }
        }
        return;
    }
    if (PhotoMode != 1 || !m_camera) {
        core::showWarning(QStringLiteral("WIA-устройство не подключено!"), this);
        return;
    }
    CBDevice->clear();
    const QStringList names = m_camera->devices();
    if (names.isEmpty()) {
        core::showWarning(QStringLiteral("WIA-устройство не подключено!"), this);
        return;
    }
    CBDevice->addItems(names);
    SBScan->setEnabled(true);
}

void TFEditPict::DisconnectFromCamera()
{
    SBScan->setEnabled(false);
    if (m_camera)
        m_camera->stop();
}

// Takes one picture. In camera mode the method returns only after a frame, a failure or the time
// limit, and the current picture is replaced only on success.
void TFEditPict::SBFotoClick()
{
    if (PhotoMode == 2) {
        SBScanClick();
        return;
    }
    if (PhotoMode != 1 || !m_camera || !SBScan->isEnabled())
        return;
    // a still camera gives one frame: started, the first frame taken, stopped
    QString why;
    if (!m_camera->start(CBDevice->currentIndex(), -1, &why)) {
        core::showError(QStringLiteral("Ошибка при загрузке файла фотографии:\n") + why, this);
        return;
    }
    QImage frame;
    QEventLoop loop;
    // Both handlers write to local variables of this method, so they must not outlive it; they are
    // disconnected below before the camera is stopped.
    auto got = connect(m_camera.get(), &FrameSource::frameArrived, &loop, [&](const QImage &f) {
        frame = f;
        loop.quit();
    });
    auto lost = connect(m_camera.get(), &FrameSource::failed, &loop, [&](const QString &reason) {
        why = reason;
        loop.quit();
    });
    // Ends the wait after ten seconds if neither signal comes. The timer is bound to the loop and
    // does nothing once that is gone.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // A frame that is already there is used directly. While waiting, user input is held back, so a
    // second click cannot start another shot inside this one.
    if (m_camera->currentFrame().isNull())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    else
        frame = m_camera->currentFrame();
    disconnect(got);
    disconnect(lost);
    m_camera->stop();
    if (frame.isNull()) {
        // An empty `why` here means that no failure was signalled before the wait ended, so a
        // general text is shown instead.
        core::showError(QStringLiteral("Ошибка при загрузке файла фотографии:\n")
                            + (why.isEmpty() ? QStringLiteral("камера не передала снимок") : why),
                        this);
        return;
    }
    setPicture(photo::throughJpeg(frame, 85));
}

sane::ScanSettings TFEditPict::scanSettings() const
{
    sane::ScanSettings s;
    s.intent = readInt(core::ini::ParamsIntent, 1);
    s.resolutionX = readInt(core::ini::ParamsResolutionX, 0);
    s.resolutionY = readInt(core::ini::ParamsResolutionY, 0);
    s.extX = readInt(core::ini::ParamsExtX, 0);
    s.extY = readInt(core::ini::ParamsExtY, 0);
    return s;
}

// Fills the dialog from the stored settings, falling back on the scanner's own values where a
// setting is 0. With a stored resolution of 0 and an own one of 300 it shows 300.
void TFEditPict::NNastrClick()
{
    if (PhotoMode != 2)
        return;
    TFWiaParam dlg(this);
    dlg.own = m_own;
    const sane::ScanSettings s = scanSettings();
    dlg.GBColor->show();
    dlg.GBRes->show();
    // Intents count from 1 and list entries from 0: 1 selects entry 0 and 2 selects entry 1.
    // Values outside are clamped, so 0 gives entry 0 and 5 gives entry 1.
    dlg.ComboColor->setCurrentIndex(qBound(0, s.intent - 1, 1));
    dlg.SEResX->setValue(s.resolutionX > 0 ? s.resolutionX : m_own.resolutionX);
    dlg.SEResY->setValue(s.resolutionY > 0 ? s.resolutionY : m_own.resolutionY);
    // The scan area is offered only while connected; without a connection the colour and
    // resolution settings can still be edited after the warning.
    if (SBScan->isEnabled()) {
        dlg.GBExt->show();
        dlg.SEExtX->setValue(s.extX > 0 ? s.extX : m_own.extX);
        dlg.SEExtY->setValue(s.extY > 0 ? s.extY : m_own.extY);
    } else {
        core::showWarning(QStringLiteral("Нет связи с устройством!"), this);
    }
    dlg.exec();
}
