/*
 * Adds an IP camera's address, snapshot path and login to the stop-frame dialog and fetches one
 * picture for the mask. The edits are filled from the settings copy and go back to it through
 * collect(), while GetFrame reads the edits themselves, so new values can be tried before they are
 * saved. Both the first showing and the button lead to GetFrame.
 */
#include "terminal/TFImgCrop.h"

#include "common/widgets/Messages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace term {

TFImgCrop::TFImgCrop(TMainDM &dm, int termCode, CameraSettings &cam, QWidget *parent)
    : StopFrameSetup(dm, termCode, cam, parent)
{
    setObjectName(QStringLiteral("FImgCrop"));
    setWindowTitle(QStringLiteral("Настройка стоп-кадра от IP-камеры"));
    auto edit = [this](const char *name, int len, const QString &value) {
        auto *e = new QLineEdit(value, sourcePanel());
        e->setObjectName(QString::fromLatin1(name));
        // The limit is set after the text, so a longer stored value is cut as well: an address of
        // 30 characters appears as its first 25.
        e->setMaxLength(len);
        return e;
    };
    EIp = edit("IP_ADDR_CAM", 25, cam.address);
    ESnap = edit("SNAPSHOTFILE", 100, cam.snapshotPath);
    EUser = edit("C_USER", 50, cam.user);
    EPsw = edit("C_PSW", 50, cam.password);
    EPsw->setEchoMode(QLineEdit::Password);
    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("IP адрес камеры:"), EIp);
    left->addRow(QStringLiteral("Путь к стоп-кадру:"), ESnap);
    auto *group = new QGroupBox(QStringLiteral("Параметры подключения"), sourcePanel());
    auto *right = new QFormLayout(group);
    right->addRow(QStringLiteral("Имя пользователя:"), EUser);
    right->addRow(QStringLiteral("Пароль:"), EPsw);
    auto *lay = new QHBoxLayout(sourcePanel());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(left, 1);
    lay->addWidget(group, 1);
    connect(bbStop, &QPushButton::clicked, this, &TFImgCrop::bbStopClick);
}

void TFImgCrop::showEvent(QShowEvent *e)
{
    StopFrameSetup::showEvent(e);
    if (m_shown)
        return;
    // Set before the fetch, which can open a message box and run the event loop; later show events
    // then leave the picture alone.
    m_shown = true;
    // The same test as in bbStopClick but without the warning, so a camera not yet described opens
    // quietly.
    if (!EIp->text().trimmed().isEmpty() && !ESnap->text().trimmed().isEmpty())
        GetFrame();
}

void TFImgCrop::collect()
{
    StopFrameSetup::collect();
    m_cam.address = EIp->text().trimmed();
    m_cam.snapshotPath = ESnap->text().trimmed();
    // The login is taken as typed, because spaces may belong to a password.
    m_cam.user = EUser->text();
    m_cam.password = EPsw->text();
}

void TFImgCrop::bbStopClick()
{
    if (EIp->text().trimmed().isEmpty() || ESnap->text().trimmed().isEmpty()) {
        core::showWarning(QStringLiteral("Не все параметры для камеры заданы!"), this);
        return;
    }
    GetFrame();
}

void TFImgCrop::GetFrame()
{
    // Stays false unless the fetch succeeds, so it tells whether the last attempt gave a picture.
    FlActive = false;
    setCursor(Qt::WaitCursor);
    const Snapshot s = fetchSnapshot(snapshotUrl(EIp->text(), ESnap->text()), EUser->text(), EPsw->text());
    unsetCursor();
    if (s.error.isEmpty()) {
        FlActive = true;
        setStill(s.image);
        return;
    }
    PanelC->hide();
    // A status such as 401 means that the camera answered and refused. Status 0, or a 200 whose
    // content still led to an error, takes the other wording.
    if (s.httpStatus > 0 && s.httpStatus != 200)
        core::showError(QStringLiteral("Подключение не выполнено!\r") + s.error, this);
    else
        core::showError(QStringLiteral("Подключение не выполнено! Ошибка: \r") + s.error, this);
}

} // namespace term
