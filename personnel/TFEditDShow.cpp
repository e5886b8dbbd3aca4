/*
 * Shows live video from a capture device and turns a still frame into the window's picture.
 * Choosing a device fills the format list, choosing a format starts the source, and both choices
 * are kept in the ini file for the next opening. The start and stop handlers keep the buttons and
 * the format list in step with the source. A captured frame goes through JPEG and, for some sizes,
 * line doubling before it reaches setPicture(); from there it can also be saved as a bitmap.
 */
#include "personnel/TFEditDShow.h"

#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "common/widgets/Messages.h"
#include "core/WindowParts.h"
#include "personnel/PhotoEdit.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

using namespace personnel;

// Builds the controls without starting any device. The remembered device index is only read here
// and used at the first show.
TFEditDShow::TFEditDShow(QWidget *parent, std::unique_ptr<FrameSource> source)
    : CameraEditor(Kind{QStringLiteral("FEditDShow"), QStringLiteral("Видео-захват"), 114, QString(), QString(), false,
                        false, QStringLiteral("Слишком большой размер фотографии! Уменьшите разрешение или вырежьте требуемую часть изображения.")},
                   std::move(source), parent)
{
    Item = GIniFile ? GIniFile->readInteger(core::ini::DSPackItem.section(), core::ini::DSPackItem.key(), 0) : 0;
    toolBar()->addSeparator();
    NDevices = new QMenu(QStringLiteral(" Устройства "), this);
    NDevices->setObjectName(QStringLiteral("NDevices"));
    const QStringList names = m_source->devices();
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = NDevices->addAction(names[i]);
        // The index is captured by value, so each menu entry keeps its own position in the
        // source's device list.
        connect(a, &QAction::triggered, this, [this, i] { OnSelectDevice(i); });
    }
    auto *devButton = new QToolButton(this);
    devButton->setText(NDevices->title());
    devButton->setMenu(NDevices);
    devButton->setPopupMode(QToolButton::InstantPopup);
    toolBar()->addWidget(devButton);
    cbxFormats = new QComboBox(this);
    cbxFormats->setObjectName(QStringLiteral("cbxFormats"));
    cbxFormats->setMinimumContentsLength(20);
    toolBar()->addWidget(cbxFormats);
    BtnStart = core::makeButton(this, QStringLiteral("BtnStart"), QStringLiteral("Старт"));
    BtnStop = core::makeButton(this, QStringLiteral("BtnStop"), QStringLiteral("Пауза"));
    BtnFile = core::makeButton(this, QStringLiteral("BtnFile"), QStringLiteral("Стоп-кадр"));
    QPushButton *save = core::makeButton(this, QStringLiteral("SBSaveBmp"), QStringLiteral("Сохранить снимок в файл"));
    for (QPushButton *b : {BtnStart, BtnStop, BtnFile, save})
        toolBar()->addWidget(b);
    // Nothing can be started, stopped or captured until a device has been selected.
    BtnStart->setEnabled(false);
    BtnStop->setEnabled(false);
    BtnFile->setEnabled(false);
    // `activated` fires only on the user's choice, not when code changes the index. Filling or
    // resetting the list therefore starts nothing, and OnSelectDevice() has to call cbxOnSelect()
    // itself.
    connect(cbxFormats, &QComboBox::activated, this, &TFEditDShow::cbxOnSelect);
    connect(BtnStart, &QPushButton::clicked, this, &TFEditDShow::BtnStartClick);
    connect(BtnStop, &QPushButton::clicked, this, &TFEditDShow::BtnStopClick);
    connect(BtnFile, &QPushButton::clicked, this, &TFEditDShow::BtnFileClick);
    connect(save, &QPushButton::clicked, this, &TFEditDShow::SBSaveBmpClick);
}

// A window can be shown more than once; the flag lets only the first show open the remembered
// device, so a later one does not restart the source.
void TFEditDShow::showEvent(QShowEvent *e)
{
    CameraEditor::showEvent(e);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // the remembered device, when it is still there
    if (Item >= 0 && Item < m_source->devices().size())
        OnSelectDevice(Item);
}

// Switches to another device: the running one is stopped, the index remembered and the formats
// replaced. The source starts from here only if a format can be settled without asking.
void TFEditDShow::OnSelectDevice(int index)
{
    if (index < 0)
        return;
    m_source->stop();
    SelectedDevice = index;
    if (GIniFile)
        GIniFile->writeInteger(core::ini::DSPackItem.section(), core::ini::DSPackItem.key(), index);
    cbxFormats->clear();
    cbxFormats->addItems(m_source->formats(index));
    cbxFormats->setEnabled(true);
    // One format index is stored for all devices, so it may not fit this one. With 5 stored and
    // three formats offered, the selection becomes -1 and the window waits for a choice; with 1
    // stored, the second format starts at once.
    const int filter = GIniFile ? GIniFile->readInteger(core::ini::DSPackFilter.section(), core::ini::DSPackFilter.key(), -1) : -1;
    cbxFormats->setCurrentIndex(filter < cbxFormats->count() ? filter : -1);
    // a device without formats of its own starts in its default one
    if (cbxFormats->currentIndex() >= 0 || cbxFormats->count() == 0)
        cbxOnSelect(cbxFormats->currentIndex());
}

// `index` is -1 for a device that lists no formats. The source is stopped first, since a new
// format means a new start.
void TFEditDShow::cbxOnSelect(int index)
{
    if (SelectedDevice < 0)
        return;
    m_source->stop();
    if (GIniFile)
        GIniFile->writeInteger(core::ini::DSPackFilter.section(), core::ini::DSPackFilter.key(), index);
    QString why;
    if (!m_source->start(SelectedDevice, index, &why)) {
        // Clearing the selection does not call this method again. The start button is enabled so
        // that the user can retry, which then goes without a chosen format.
        cbxFormats->setCurrentIndex(-1);
        core::showError(QStringLiteral("Не удалось запустить видеоустройство:\n") + why, this);
        BtnStart->setEnabled(true);
        return;
    }
    // The source is already running, so this call only lifts the pause and sets the buttons.
    BtnStartClick();
}

void TFEditDShow::BtnStartClick()
{
    if (SelectedDevice < 0)
        return;
    // After a stop the source has to be started again with the format still selected in the list.
    // Coming from cbxOnSelect() it is active, and this step is skipped.
    if (!m_source->isActive()) {
        QString why;
        if (!m_source->start(SelectedDevice, cbxFormats->currentIndex(), &why)) {
            core::showError(QStringLiteral("Не удалось запустить видеоустройство:\n") + why, this);
            return;
        }
    }
    m_source->setPaused(false);
    // The format list stays locked while video runs; BtnStopClick() opens it again.
    cbxFormats->setEnabled(false);
    BtnStop->setEnabled(true);
    BtnFile->setEnabled(true);
    BtnStart->setEnabled(false);
}

// The source is stopped outright, not merely paused, which is why the format may be changed
// afterwards and why BtnStartClick() may need a fresh start.
void TFEditDShow::BtnStopClick()
{
    m_source->stop();
    cbxFormats->setEnabled(true);
    BtnStart->setEnabled(true);
    BtnStop->setEnabled(false);
    BtnFile->setEnabled(false);
}

void TFEditDShow::sourceFailed(const QString &reason)
{
    // The controls go back to the stopped state before the message, so they already match the
    // source while it is shown.
    BtnStopClick();
    core::showError(QStringLiteral("Ошибка при загрузке стоп-кадра:\n") + reason, this);
}

void TFEditDShow::BtnFileClick()
{
    const QImage frame = m_source->currentFrame();
    // A null frame means the device has not delivered an image yet. The current picture is left as
    // it was.
    if (frame.isNull()) {
        core::showError(QStringLiteral("Ошибка при загрузке стоп-кадра:\nвидеоустройство ещё не передало изображение"), this);
        return;
    }
    QImage snap = photo::throughJpeg(frame, 75);
    // The test uses the size after the JPEG pass, and doubling comes last, so the doubled lines
    // are not compressed again.
    if (photo::needsLineDoubling(snap.size()))
        snap = photo::lineDoubled(snap);
    setPicture(snap);
}

bool TFEditDShow::saveBitmap(const QString &path)
{
    // The data is encoded as a bitmap whatever extension `path` has.
    return writePictureFile(path, photo::imageBytes(m_picture, "bmp"));
}

void TFEditDShow::SBSaveBmpClick()
{
    if (photo::isEmpty(m_picture))
        return;
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить снимок"),
                                                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                QStringLiteral("*.bmp (*.bmp)"));
    if (name.isEmpty())
        return;
    // The check ignores case: "a.BMP" stays as it is, while "a.jpg" becomes "a.jpg.bmp", in
    // keeping with the format written.
    if (!name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        name += QStringLiteral(".bmp");
    saveBitmap(name);
}
