/*
 * A dialog for drawing the crop mask on a still and setting the JPEG quality. Two masks are kept:
 * t is the one being edited, m the one to fall back on. Setting or removing the mask changes only
 * t and the picture; undo copies m to t, and saving copies t to m, puts it into the camera
 * settings and writes those to the database. Both masks are in frame pixels, so the display scale
 * does not alter what is saved.
 */
#include "terminal/StopFrameSetup.h"

#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "terminal/MaskPicture.h"
#include "terminal/ServerWaitNote.h"
#include "terminal/TMainDM.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace term {

StopFrameSetup::StopFrameSetup(TMainDM &dm, int termCode, CameraSettings &cam, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_termCode(termCode)
    , m_cam(cam)
{
    core::setHelpContext(this, 110);
    m = t = cam.crop;
    Image = new MaskPicture(this);
    Image->setObjectName(QStringLiteral("Image"));
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(Image);
    scroll->setMinimumSize(640, 400);

    PanelC = new QWidget(this);
    PanelC->setObjectName(QStringLiteral("PanelC"));
    LScale = new QLabel(PanelC);
    LScale->setObjectName(QStringLiteral("LScale"));
    bbStop = new QPushButton(QStringLiteral("Получить стоп-кадр"), this);
    bbStop->setObjectName(QStringLiteral("bbStop"));
    bbSetMask = new QPushButton(QStringLiteral("Установить маску"), PanelC);
    bbSetMask->setObjectName(QStringLiteral("bbSetMask"));
    bbBackImg = new QPushButton(QStringLiteral("Снять маску"), PanelC);
    bbBackImg->setObjectName(QStringLiteral("bbBackImg"));
    bbBackImg->setToolTip(QStringLiteral("Снять маску"));
    bbBack = new QPushButton(QStringLiteral("Отменить изменения маски"), PanelC);
    bbBack->setObjectName(QStringLiteral("bbBack"));
    bbBack->setToolTip(QStringLiteral("Отменить изменения маски"));
    auto *maskRow = new QHBoxLayout(PanelC);
    maskRow->setContentsMargins(0, 0, 0, 0);
    maskRow->addWidget(LScale);
    maskRow->addStretch();
    maskRow->addWidget(bbSetMask);
    maskRow->addWidget(bbBackImg);
    maskRow->addWidget(bbBack);

    EPress = new QSpinBox(this);
    EPress->setObjectName(QStringLiteral("EPress"));
    EPress->setRange(1, 100);   // anything else is refused by the field
    EPress->setValue(std::clamp(cam.quality, 1, 100));
    bbSave = new QPushButton(QStringLiteral("Сохранить"), this);
    bbSave->setObjectName(QStringLiteral("bbSave"));
    BBExit = new QPushButton(QStringLiteral("Выход"), this);
    BBExit->setObjectName(QStringLiteral("BBExit"));

    m_source = new QWidget(this);
    auto *bottom = new QHBoxLayout;
    auto *press = new QFormLayout;
    press->addRow(QStringLiteral("Качество при сохранении в архив, %:"), EPress);
    bottom->addLayout(press);
    bottom->addStretch();
    bottom->addWidget(bbStop);
    bottom->addWidget(bbSave);
    bottom->addWidget(BBExit);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(scroll, 1);
    lay->addWidget(PanelC);
    lay->addWidget(m_source);
    lay->addLayout(bottom);

    connect(bbSetMask, &QPushButton::clicked, this, &StopFrameSetup::bbSetMaskClick);
    connect(bbBack, &QPushButton::clicked, this, &StopFrameSetup::SBBackClick);
    connect(bbBackImg, &QPushButton::clicked, this, &StopFrameSetup::bbBackImgClick);
    connect(bbSave, &QPushButton::clicked, this, &StopFrameSetup::bbSaveClick);
    connect(BBExit, &QPushButton::clicked, this, &StopFrameSetup::bCloseClick);
    PanelC->hide();
    resize(900, 700);
}

QSize StopFrameSetup::pictureSpace() const
{
    // At the opening size of 900x700 this is 860x480, where a 1920x1080 still is shown at 1:3. The
    // lower limits keep a small window from giving a tiny or negative space.
    return QSize(std::max(width() - 40, 320), std::max(height() - 220, 240));
}

void StopFrameSetup::setStill(const QImage &still)
{
    JP = still;
    if (JP.isNull()) {
        PanelC->hide();
        return;
    }
    // The growth is not asked for: a still less than 100 pixels too large may keep its scale, and
    // the scroll area reaches the rest.
    const int s = displayScale(JP.size(), pictureSpace());
    Image->setStill(JP, s);
    LScale->setText(QStringLiteral("Масштаб 1:%1").arg(s));
    PanelC->show();
    // MaskPicture::setStill shows the picture bare, so the mask has to go on after it.
    if (!m.isEmpty())
        Image->showMask(m);
}

void StopFrameSetup::bbSetMaskClick()
{
    // Without a rectangle drawnInFrame would give an empty crop, which means no mask at all.
    if (!Image->hasDrawn())
        return;
    t = Image->drawnInFrame();
    Image->showMask(t);
}

void StopFrameSetup::SBBackClick()
{
    t = m;
    Image->showMask(m.x1 > 0 || m.y1 > 0 || m.x2 > 0 || m.y2 > 0 ? m : CropRect{});
}

void StopFrameSetup::bbBackImgClick()
{
    t = {};
    Image->showMask({});
}

void StopFrameSetup::collect()
{
    m_cam.quality = EPress->value();
}

void StopFrameSetup::bbSaveClick()
{
    collect();
    m = t;
    m_cam.crop = m;
    try {
        // Named so that it lives through the save; an unnamed temporary would be destroyed before
        // the next line ran.
        const TMainDM::Patience patience(m_dm, askStopIn(this));
        m_dm.saveCameraSettings(m_termCode, m_cam);
    } catch (const db::Error &e) {
        // The dialog is not accepted here: it stays open with its entries, and saving can be tried
        // again.
        core::showError(settingsFailureText(QStringLiteral("Не удалось сохранить настройки стоп-кадра!"), e), this);
        return;
    }
    accept();
}

void StopFrameSetup::bCloseClick()
{
    // The quality goes into m_cam here too, but the mask in t does not, and nothing is written to
    // the database.
    collect();
    reject();
}

} // namespace term
