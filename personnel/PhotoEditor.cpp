/*
 * Runs the photo editing dialog: it shows one picture scaled to the window, lets the user drag a
 * selection frame, and crops, turns, saves or accepts the picture. The canvas only paints and
 * passes mouse events on; picture, frame corners and scale live in the editor, with the corners in
 * canvas coordinates. Crops and turns follow one order: SavePrev keeps the old state, the picture
 * is replaced, and PressImage fits it anew. The Kind given to the constructor decides which
 * commands appear and how the available area is measured.
 */
#include "personnel/PhotoEditor.h"

#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "common/IniFile.h"
#include "common/WholeFile.h"
#include "personnel/PhotoEdit.h"

#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace personnel {

// The picture control: the picture drawn at its shown size, and the selection frame over it.
class PhotoCanvas : public QWidget
{
public:
    explicit PhotoCanvas(PhotoEditor *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
    {
        setObjectName(QStringLiteral("IFoto"));
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The picture is stretched to the widget, so resizing the canvas is all it takes to change
        // the displayed scale.
        if (!m_editor->m_picture.isNull())
            p.drawImage(rect(), m_editor->m_picture);
        if (m_editor->Captured) {
            QPen pen(Qt::white, 1, Qt::DotLine);
            // White combined by exclusive-or inverts what lies beneath, which keeps the frame
            // visible on both light and dark parts.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(pen);
            p.drawRect(photo::makeRect(m_editor->StartPlace, m_editor->EndPlace));
        }
    }
    void mousePressEvent(QMouseEvent *e) override { m_editor->mouseDown(e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent *e) override { m_editor->mouseMove(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *) override { m_editor->mouseUp(); }

private:
    PhotoEditor *m_editor;
};

PhotoEditor::PhotoEditor(const Kind &kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(kind.objectName);
    setWindowTitle(kind.caption);
    if (kind.helpContext)
        core::setHelpContext(this, kind.helpContext);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_toolBar = new QToolBar(this);
    // The tool buttons carry short captions and the full ones as hints, so that every command
    // shows in the stand-alone editor's 668-pixel window, none behind the bar's overflow.
    auto add = [&](const QString &name, const QString &text, const QString &shortText, auto handler) {
        QAction *a = m_toolBar->addAction(text);
        a->setObjectName(name);
        a->setIconText(shortText);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    if (kind.openFile)
        add(QStringLiteral("SBOpen"), QStringLiteral("Открыть файл"), QStringLiteral("Открыть"), &PhotoEditor::SBOpenClick);
    add(QStringLiteral("SBSave"), QStringLiteral("Сохранить в файл"), QStringLiteral("Сохранить"), &PhotoEditor::SBSaveClick);
    add(QStringLiteral("SBCaptSave"), QStringLiteral("Вырезать выделенную часть изображения"), QStringLiteral("Вырезать"),
        &PhotoEditor::SBCaptSaveClick);
    add(QStringLiteral("SBLeft"), QStringLiteral("Повернуть на 90° против часовой стрелки"), QStringLiteral("↺ 90°"),
        &PhotoEditor::SBLeftClick);
    if (kind.allRotations) {
        add(QStringLiteral("SB_180"), QStringLiteral("Повернуть на 180°"), QStringLiteral("180°"), &PhotoEditor::SB180Click);
        add(QStringLiteral("SBRight"), QStringLiteral("Повернуть на 90° по часовой стрелке"), QStringLiteral("↻ 90°"),
            &PhotoEditor::SBRightClick);
    }
    SBBack = add(QStringLiteral("SBBack"), QStringLiteral("Отменить изменения"), QStringLiteral("Отменить"),
                 &PhotoEditor::SBBackClick);
    // There is nothing to undo until SavePrev has stored a picture.
    SBBack->setEnabled(false);
    // With a section name the user can switch the 3:4 frame, and the choice is read from the
    // settings, off by default. Without one there is no button and the proportion is always
    // forced.
    if (!kind.frameSection.isEmpty()) {
        NFrame = add(QStringLiteral("NFrame"), kind.frameCaption, QStringLiteral("Рамка 3:4"), &PhotoEditor::NFrameClick);
        NFrame->setCheckable(true);
        m_autoFrame = GIniFile && GIniFile->readBool(kind.frameSection, QStringLiteral("AutoFrame"), false);
        NFrame->setChecked(m_autoFrame);
    } else {
        m_autoFrame = true;
    }
    add(QStringLiteral("SBOK"), QStringLiteral("Применить"), QStringLiteral("Применить"), &PhotoEditor::SBOKClick);
    add(QStringLiteral("SBExit"), QStringLiteral("Выход"), QStringLiteral("Выход"), &QDialog::reject);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    m_pictureArea = new QWidget(this);
    m_pictureArea->setMinimumSize(200, 200);
    // The canvas is in no layout, so its size is whatever PressImage gives it.
    IFoto = new PhotoCanvas(this, m_pictureArea);
    IFoto->resize(0, 0);

    m_deviceBar = new QToolBar(this);
    m_deviceBar->setObjectName(QStringLiteral("DeviceBar"));
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(m_toolBar);
    lay->addWidget(m_deviceBar);
    lay->addWidget(Label1);
    m_body = new QHBoxLayout;
    m_body->addWidget(m_pictureArea, 1);
    lay->addLayout(m_body, 1);
    showScale();
    resize(1000, 700);
    // the capture windows open maximised, the stand-alone editor at its own size
    if (kind.objectName != QLatin1String("FPictEditor"))
        setWindowState(Qt::WindowMaximized);
}

PhotoEditor::~PhotoEditor() = default;

// Takes effect at the next PressImage; the picture is not refitted here.
void PhotoEditor::setAvailableArea(QSize area)
{
    m_area = area;
}

QSize PhotoEditor::availableArea() const
{
    // A size set explicitly wins. Otherwise the Kind chooses between the window less fixed
    // margins, where 1000x700 gives 990x530, and the actual size of the picture area.
    if (m_area.isValid())
        return m_area;
    if (m_kind.windowArea)
        return QSize(qMax(1, width() - 10), qMax(1, height() - 170));
    return m_pictureArea->size();
}

void PhotoEditor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The window has its size now: the picture put in before is fitted to it.
    if (!e->spontaneous())
        PressImage();
}

void PhotoEditor::setPicture(const QImage &picture)
{
    // a 32-bit picture (a crop or turn of another window) stays one; others become 24-bit
    m_picture = picture.isNull() || picture.format() == QImage::Format_RGB32 ? picture : photo::toBitmap(picture);
    PressImage();
}

void PhotoEditor::showScale()
{
    Label1->setText(QStringLiteral("Коэффициент сжатия = ") + QString::number(KPress));
}

// Fits the current picture and has to follow each change of m_picture. For 2000x1000 in an area of
// 1000x600 KPress becomes 2 and the canvas 1000x500; frame coordinates are later converted with
// this same KPress.
void PhotoEditor::PressImage()
{
    KPress = 1;
    const QSize full = m_picture.isNull() ? QSize(0, 0) : m_picture.size();
    KPress = photo::fitScale(full, availableArea());
    IFoto->resize(KPress > 1 ? photo::shownSize(full, KPress) : full);
    showScale();
    IFoto->update();
}

// Must be called before m_picture changes. It keeps one step, so a second crop or turn replaces
// the state saved by the first.
void PhotoEditor::SavePrev()
{
    m_undo = m_picture;
    KPOld = KPress;
    SBBack->setEnabled(true);
}

void PhotoEditor::SBBackClick()
{
    if (!SBBack->isEnabled())
        return;
    m_picture = m_undo;
    // The scale saved with the picture is restored rather than computed again, so the picture
    // returns at the size it was shown before.
    KPress = KPOld;
    showScale();
    IFoto->resize(photo::shownSize(m_picture.isNull() ? QSize(0, 0) : m_picture.size(), KPress));
    SBBack->setEnabled(false);
    IFoto->update();
}

void PhotoEditor::SBCaptSaveClick()
{
    if (!Captured || m_picture.isNull())
        return;
    const QRect frame = photo::makeRect(StartPlace, EndPlace);
    // Converted while KPress still belongs to the picture the frame was drawn on; PressImage below
    // sets a new one.
    const QRect pixels = photo::frameToPixels(frame, pictureOrigin(), KPress);
    SavePrev();
    m_picture = photo::crop(m_picture, pixels);
    PressImage();
}

void PhotoEditor::rotateBy(int angle)
{
    if (photo::isEmpty(m_picture))
        return;
    SavePrev();
    m_picture = photo::rotate(m_picture, angle);
    // A quarter turn swaps width and height, so the scale has to be found again.
    PressImage();
}

void PhotoEditor::mouseDown(QPoint p)
{
    StartPlace = EndPlace = p;
    // Capturing lasts while the button is down. Captured stays set after the release, and painting
    // and cropping go by it.
    Capturing = Captured = true;
    IFoto->update();
}

void PhotoEditor::mouseMove(QPoint p)
{
    if (!Capturing)
        return;
    // Qt keeps sending moves to the pressed widget when the pointer has left it, so the corner is
    // held at the right and bottom edges.
    EndPlace = QPoint(qMin(p.x(), IFoto->width()), qMin(p.y(), IFoto->height()));
    IFoto->update();
}

// Takes the same path as a drag with the mouse, so the edge limit and the 3:4 rule apply to these
// points too.
void PhotoEditor::drawFrame(QPoint from, QPoint to)
{
    mouseDown(from);
    mouseMove(to);
    mouseUp();
}

void PhotoEditor::mouseUp()
{
    if (!Capturing)
        return;
    Capturing = false;
    // Puts the corners in order whichever way the user dragged: (100,150) to (10,30) becomes
    // (10,30) to (100,150). That is 90x120, already 3:4, so threeFour leaves it.
    QRect r = photo::makeRect(StartPlace, EndPlace);
    if (m_autoFrame)
        r = photo::threeFour(r, IFoto->width(), IFoto->height());
    StartPlace = r.topLeft();
    EndPlace = r.bottomRight();
    IFoto->update();
}

void PhotoEditor::keyPressEvent(QKeyEvent *e)
{
    // Enter crops and is not passed on, because QDialog would press its default button with it.
    // Other keys, Escape included, keep their usual meaning.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        SBCaptSaveClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void PhotoEditor::NFrameClick()
{
    if (!NFrame)
        return;
    // Applies from the next frame drawn; the one on the screen keeps its shape.
    m_autoFrame = NFrame->isChecked();
    if (GIniFile)
        GIniFile->writeBool(m_kind.frameSection, QStringLiteral("AutoFrame"), m_autoFrame);
}

void PhotoEditor::openFile(const QString &path)
{
    // The step kept for undo belongs to the picture before this file, so it is no longer offered.
    // If loading fails, the current picture stays.
    SBBack->setEnabled(false);
    QString why;
    const QImage img = photo::loadPicture(path, &why);
    if (img.isNull())
        core::showError(QStringLiteral("Не удалось открыть файл ") + path + QStringLiteral(" !\n") + why, this);
    else
        m_picture = img;
    PressImage();
}

bool PhotoEditor::saveFile(const QString &path)
{
    return writePictureFile(path, photo::jpegBytes(m_picture, 85));
}

bool PhotoEditor::writePictureFile(const QString &path, const QByteArray &encoded)
{
    // Encoded in memory first, then written whole: a full disk leaves the earlier file as it
    // was and is reported, never a photo of 0 bytes taken for saved.
    QString why = QStringLiteral("изображение не удалось закодировать");
    // When nothing was encoded, saveWholeFile is not called and `why` keeps its preset text;
    // otherwise the failed write supplies the reason.
    if (encoded.isEmpty() || !common::saveWholeFile(path, encoded, &why)) {
        core::showError(QStringLiteral("Не удалось сохранить файл ") + path + QStringLiteral(" !\n") + why, this);
        return false;
    }
    return true;
}

void PhotoEditor::SBOpenClick()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть файл"),
                                                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                      QStringLiteral("Файлы *.bmp;*.jpg;*.jpeg (*.bmp *.jpg *.jpeg)"));
    if (!name.isEmpty())
        openFile(name);
}

void PhotoEditor::SBSaveClick()
{
    if (photo::isEmpty(m_picture))
        return;
    QString name = QFileDialog::getSaveFileName(this, QString(),
                                                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                QStringLiteral("*.jpg (*.jpg)"));
    if (name.isEmpty())
        return;
    // The data is always JPEG, so another ending is kept and added to: "a.png" is saved as
    // "a.png.jpg".
    if (!name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) && !name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        name += QStringLiteral(".jpg");
    saveFile(name);
}

void PhotoEditor::SBOKClick()
{
    if (photo::isEmpty(m_picture)) {
        core::showInformation(QStringLiteral("Нет изображения!"), this);
        return;
    }
    // The limit applies to the uncompressed size, so depth matters: 500x600 takes 900054 bytes at
    // 24 bits and passes, but 1200054 at 32 bits, as after a crop or turn, and is refused.
    if (photo::bitmapFileSize(m_picture) > photo::kHandOverLimit) {
        core::showInformation(m_kind.tooLarge, this);
        return;
    }
    // Set before accept(), which ends the dialog and notifies whoever is connected to it.
    Res = 1;
    accept();
}

} // namespace personnel
