/*
 * Shows a scanner window that lists the SANE devices in CBDevice and puts a scanned page into the
 * editor through setPicture. ConnectToScaner fills m_devices and the combo box together, row for
 * row, and SBScanClick uses the combo index to find the device name. SBScan is enabled only after
 * a list was obtained, so its state also tells whether there is something to scan from. The scan
 * settings come from the virtual scanSettings, which a derived window can override.
 */
#include "personnel/TFEditTwain.h"

#include "common/widgets/Messages.h"
#include "personnel/RunAside.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>

using namespace personnel;

TFEditTwain::TFEditTwain(QWidget *parent)
    : TFEditTwain(Kind{QStringLiteral("FEditTwain"), QStringLiteral("Мини-редактор изображений"), 30,
                       QStringLiteral("TFEditTwain"), QStringLiteral("Выравнивать рамку автоматически"), true, true,
                       QStringLiteral("Слишком большой размер фотографии! Уменьшите разрешение фотоаппарата или вырежьте требуемую часть изображения.")},
                  parent)
{
    addScannerControls();
    ConnectToScaner();
}

// Builds the editor alone. A derived window that wants the scanner has to call addScannerControls
// before ConnectToScaner or SBScanClick, because those use the control pointers without a null
// check.
TFEditTwain::TFEditTwain(const Kind &kind, QWidget *parent) : PhotoEditor(kind, parent) {}

void TFEditTwain::addScannerControls()
{
    toolBar()->addSeparator();
    NConnect = toolBar()->addAction(QStringLiteral("Подключиться к устройству"));
    NConnect->setObjectName(QStringLiteral("NConnect"));
    connect(NConnect, &QAction::triggered, this, &TFEditTwain::ConnectToScaner);
    CBDevice = new QComboBox(this);
    CBDevice->setObjectName(QStringLiteral("CBDevice"));
    CBDevice->setMinimumContentsLength(24);
    toolBar()->addWidget(CBDevice);
    SBScan = toolBar()->addAction(QStringLiteral("Получить изображение"));
    SBScan->setObjectName(QStringLiteral("SBScan"));
    SBScan->setEnabled(false);
    connect(SBScan, &QAction::triggered, this, &TFEditTwain::SBScanClick);
}

void TFEditTwain::ConnectToScaner()
{
    // Disabled first, so that both early returns below leave scanning off.
    SBScan->setEnabled(false);
    CBDevice->clear();
    try {
        m_devices = runAside([] { return sane::devices(); });
    } catch (const std::exception &e) {
        core::showWarning(QStringLiteral("Не удалось подключиться к устройству! Ошибка:\n") + QString::fromUtf8(e.what()), this);
        return;
    }
    if (m_devices.isEmpty()) {
        core::showWarning(QStringLiteral("Не удалось подключиться к устройству! Ошибка:\nсканер не найден"), this);
        return;
    }
    int last = 0;
    for (const sane::Device &d : m_devices) {
        if (d.name == lastScanner())
            last = CBDevice->count();
        CBDevice->addItem(d.description.isEmpty() ? d.name : d.description + QStringLiteral(" (") + d.name + u')');
    }
    // the scanner used last in this run of the program, while it is there
    CBDevice->setCurrentIndex(last);
    SBScan->setEnabled(true);
}

QString &TFEditTwain::lastScanner()
{
    static QString name;
    return name;
}

void TFEditTwain::SBScanClick()
{
    const int i = CBDevice->currentIndex();
    if (!SBScan->isEnabled() || i < 0 || i >= m_devices.size())
        return;
    const QString device = m_devices[i].name;
    // Remembered before the scan starts, so a scanner that fails is still offered first next time.
    lastScanner() = device;
    const sane::ScanSettings settings = scanSettings();
    QImage img;
    try {
        img = runAside([device, settings] { return sane::scan(device, settings); });
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Не удалось получить изображение со сканера!\n") + QString::fromUtf8(e.what()), this);
        return;
    }
    // Reached only on success; after a failed scan the picture already in the editor stays.
    setPicture(img);
}
