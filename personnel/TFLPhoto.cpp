/*
 * Lets the user choose a photo from a file, a capture device or the picture editor, then turn it,
 * clear it or hand it over. Every source puts its picture in G, and showPreview draws G, so each
 * change of G is followed by that call. Res is the answer: 0 for no change, 1 for the picture in
 * G, 2 for OK with no picture. Devices and the editor may set Res to 1 while the window stays
 * open, but OK, Cancel and reject set it anew on closing.
 */
#include "personnel/TFLPhoto.h"

#include "common/IniFile.h"
#include "common/widgets/FormPlacement.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "core/IniKeys.h"
#include "common/widgets/Messages.h"
#include "core/WindowParts.h"
#include "personnel/PhotoEdit.h"
#include "personnel/TFEditDShow.h"
#include "personnel/TFEditPict.h"
#include "personnel/TFEditTwain.h"
#include "personnel/TFEditVideo.h"
#include "personnel/TFPictEditor.h"

#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace personnel;

TFLPhoto::TFLPhoto(QWidget *parent, CameraFactory cameras) : QDialog(parent), m_cameras(std::move(cameras))
{
    setObjectName(QStringLiteral("FLPhoto"));
    setWindowTitle(QStringLiteral(" Выбор фотографии"));
    core::setHelpContext(this, 114);

    auto *fromFile = new QGroupBox(QStringLiteral("Из файла"), this);
    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The empty root puts the whole file system in the tree, drives included.
    m_dirs->setRootPath(QString());
    DirectoryListBox1 = new QTreeView(fromFile);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(m_dirs);
    // Column 0 is the name; size, type and date are hidden.
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->setHeaderHidden(true);
    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::Files);
    m_files->setNameFilters({QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")});
    // Files that do not match the filters are hidden instead of shown greyed out.
    m_files->setNameFilterDisables(false);
    FileListBox1 = new QListView(fromFile);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setModel(m_files);
    auto *fl = new QHBoxLayout(fromFile);
    fl->addWidget(DirectoryListBox1, 1);
    fl->addWidget(FileListBox1, 1);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // showPreview scales to the size of this label, so it must not grow or shrink with the layout
    // or the picture.
    Image1->setFixedSize(157, 157);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::Box);
    auto tool = [&](const QString &name, const QString &hint, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setText(text);
        return b;
    };
    SBLeft = tool(QStringLiteral("SBLeft"), QStringLiteral("Повернуть на 90° против часовой стрелки"), QStringLiteral("↺"));
    SB_180 = tool(QStringLiteral("SB_180"), QStringLiteral("Повернуть на 180°"), QStringLiteral("180°"));
    SBRight = tool(QStringLiteral("SBRight"), QStringLiteral("Повернуть на 90° по часовой стрелке"), QStringLiteral("↻"));
    SBClear = tool(QStringLiteral("SBClear"), QStringLiteral("Очистить изображение"), QStringLiteral("✕"));
    auto *preview = new QVBoxLayout;
    preview->addWidget(Image1);
    auto *turns = new QHBoxLayout;
    for (QToolButton *b : {SBLeft, SB_180, SBRight, SBClear})
        turns->addWidget(b);
    preview->addLayout(turns);
    preview->addStretch();

    BBCancel = core::makeButton(this, QStringLiteral("BBCancel"), QStringLiteral("Отменить"));
    BBOK = core::makeButton(this, QStringLiteral("BBOK"), QStringLiteral("OK"), true);
    BBEditPict = core::makeButton(this, QStringLiteral("BBEditPict"), QStringLiteral("Редактор изображений"));
    BBTwain = core::makeButton(this, QStringLiteral("BBTwain"), QStringLiteral("Twain-устройство"));
    BBWia = core::makeButton(this, QStringLiteral("BBWia"), QStringLiteral("WIA-устройство"));
    BBds = core::makeButton(this, QStringLiteral("BBds"), QStringLiteral("Видео-захват"));

    auto *top = new QHBoxLayout;
    top->addWidget(fromFile, 1);
    top->addLayout(preview);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addLayout(core::buttonRow({BBEditPict, BBTwain, BBWia, BBds}, {BBOK, BBCancel}));
    resize(620, 360);

    // FormCreate
    Res = 0;
    if (GIniFile) {
        Serv = GIniFile->readString(core::ini::ParamsService.section(), core::ini::ParamsService.key());
        core::restorePlacement(this, GIniFile, QStringLiteral("TFLPhoto"));
    }
    // The comparison is exact and case-sensitive: at most one device button is visible, and none
    // for any other value of Serv.
    BBTwain->setVisible(Serv == QLatin1String("TWAIN"));
    BBWia->setVisible(Serv == QLatin1String("WIA"));
    BBds->setVisible(Serv == QLatin1String("DShow"));

    connect(DirectoryListBox1, &QTreeView::clicked, this,
            [this](const QModelIndex &i) { setFolder(m_dirs->filePath(i)); });
    // currentChanged also follows the arrow keys, which a click signal would miss. The selection
    // model exists only after setModel, and another setModel would replace it and lose this
    // connection.
    connect(FileListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) { FileListBox1Change(i.isValid() ? m_files->filePath(i) : QString()); });
    // Positive angles turn anticlockwise, as the button hints say; QTransform::rotate turns the
    // other way on screen.
    connect(SBLeft, &QToolButton::clicked, this, [this] { rotateBy(90); });
    connect(SB_180, &QToolButton::clicked, this, [this] { rotateBy(180); });
    connect(SBRight, &QToolButton::clicked, this, [this] { rotateBy(-90); });
    connect(SBClear, &QToolButton::clicked, this, &TFLPhoto::SBClearClick);
    connect(BBOK, &QPushButton::clicked, this, &TFLPhoto::BBOKClick);
    connect(BBCancel, &QPushButton::clicked, this, &TFLPhoto::BBCancelClick);
    connect(BBEditPict, &QPushButton::clicked, this, &TFLPhoto::BBEditPictClick);
    connect(BBTwain, &QPushButton::clicked, this, &TFLPhoto::BBTwainClick);
    connect(BBWia, &QPushButton::clicked, this, &TFLPhoto::BBWiaClick);
    connect(BBds, &QPushButton::clicked, this, &TFLPhoto::BBdsClick);

    // This comes last because setFolder needs both models and both views in place.
    setFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

TFLPhoto::~TFLPhoto()
{
    if (GIniFile)
        core::savePlacement(this, GIniFile, QStringLiteral("TFLPhoto"));
}

void TFLPhoto::setFolder(const QString &path)
{
    const QString dir = QDir(path).exists() ? path : QDir::homePath();
    // An index is valid only in the model that made it, so the list takes its index from m_files
    // and the tree from m_dirs, though both point at the same folder.
    FileListBox1->setRootIndex(m_files->setRootPath(dir));
    DirectoryListBox1->setCurrentIndex(m_dirs->index(dir));
    DirectoryListBox1->scrollTo(m_dirs->index(dir));
}

// An injected factory takes precedence over the default source. The unique_ptr passes ownership to
// the capture window that receives it.
std::unique_ptr<FrameSource> TFLPhoto::camera() const
{
    return m_cameras ? m_cameras() : makeCameraSource();
}

void TFLPhoto::showPreview()
{
    if (photo::isEmpty(G)) {
        Image1->clear();
        return;
    }
    // Only a scaled copy is shown, and G keeps its full size for turning and handing over. A
    // picture of 628 by 400 is drawn as 157 by 100.
    Image1->setPixmap(QPixmap::fromImage(G.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// An empty path, sent when no file is current, clears the picture. G is replaced only after a
// successful load, so an unreadable file leaves the earlier picture available to OK.
void TFLPhoto::FileListBox1Change(const QString &path)
{
    if (path.isEmpty()) {
        G = QImage();
        showPreview();
        return;
    }
    QString why;
    const QImage img = photo::loadPicture(path, &why);
    if (img.isNull()) {
        // the preview keeps its picture
        core::showError(QStringLiteral("Не удалось открыть файл ") + path + QStringLiteral(" !\n") + why, this);
        return;
    }
    G = img;
    showPreview();
}

void TFLPhoto::rotateBy(int angle)
{
    if (photo::isEmpty(G))
        return;
    // The result replaces G, so turns add up: two presses of SBLeft equal one of SB_180.
    G = photo::rotate(G, angle);
    showPreview();
}

void TFLPhoto::SBClearClick()
{
    G = QImage();
    showPreview();
}

// True means that G now holds the editor's picture; otherwise G is untouched. The decision rests
// on ed.Res, not on what exec() returns. With an empty picture the editor opens without one.
bool TFLPhoto::runEditor(const QImage &picture)
{
    TFPictEditor ed(this);
    if (!photo::isEmpty(picture))
        ed.setPicture(picture);
    ed.exec();
    if (ed.Res != 1)
        return false;
    G = ed.picture();
    showPreview();
    return true;
}

void TFLPhoto::BBOKClick()
{
    // OK on an empty preview is an answer of its own: 2 lets the caller tell it from Cancel, which
    // gives 0.
    if (photo::isEmpty(G)) {
        Res = 2;
        accept();
        return;
    }
    // The limit is inclusive and applies to the decoded picture, not to the file it came from, so
    // a small JPEG can still exceed it.
    if (photo::bitmapFileSize(G) <= photo::kHandOverLimit) {
        Res = 1;
        accept();
        return;
    }
    core::showInformation(QStringLiteral("Слишком большой размер фотографии! Урежьте изображение."), this);
    // a picture too large is never handed over: without the editor's result the chooser stays
    if (runEditor(G)) {
        Res = 1;
        accept();
    }
}

void TFLPhoto::BBCancelClick()
{
    Res = 0;
    QDialog::reject();
}

void TFLPhoto::reject()
{
    // Esc and the frame's close button: nothing changes
    Res = 0;
    QDialog::reject();
}

void TFLPhoto::BBTwainClick()
{
    TFEditTwain w(this);
    w.exec();
    // The chooser stays open after a capture, so the picture can still be turned or cleared, and
    // OK still measures it.
    if (w.Res == 1) {
        G = w.picture();
        showPreview();
        Res = 1;
    }
}

void TFLPhoto::BBWiaClick()
{
    // The stored mode selects the window: 3 opens TFEditVideo with a camera, 1 opens TFEditPict
    // with a camera, and any other value, including the default 0, opens TFEditPict with a null
    // source.
    const int mode = GIniFile ? GIniFile->readInteger(core::ini::ParamsPhoto.section(), core::ini::ParamsPhoto.key(), 0) : 0;
    int res = 0;
    QImage picture;
    if (mode == 3) {
        TFEditVideo w(this, camera());
        w.exec();
        // The window lives only inside this branch, so its result and picture are copied out
        // before it is destroyed.
        res = w.Res;
        picture = w.picture();
    } else {
        TFEditPict w(this, mode == 1 ? camera() : nullptr);
        // This runs before exec(), which blocks until the window closes.
        w.ConnectToCamera();
        w.exec();
        res = w.Res;
        picture = w.picture();
    }
    if (res == 1) {
        G = picture;
        showPreview();
        Res = 1;
    }
}

void TFLPhoto::BBdsClick()
{
    TFEditDShow w(this, camera());
    w.exec();
    // the frame only replaces the preview: the photo goes to the card by OK
    if (w.Res == 1) {
        G = w.picture();
        showPreview();
    }
}

void TFLPhoto::BBEditPictClick()
{
    // If the editor is left without a result, Res keeps its earlier value.
    if (runEditor(G))
        Res = 1;
}
