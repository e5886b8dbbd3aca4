/*
 * Configures the common PhotoEditor as a stand-alone image editor through a fixed Kind and hides
 * the tool bar, which only matters with a device.
 */
#include "personnel/TFPictEditor.h"

#include <QToolBar>

TFPictEditor::TFPictEditor(QWidget *parent)
    : PhotoEditor(Kind{QStringLiteral("FPictEditor"), QStringLiteral("Редактор изображений"), 0,
                       QStringLiteral("FEditTwain"), QStringLiteral("Выравнивать рамку автоматически"), false, true,
                       QStringLiteral("Слишком большой размер фотографии! Уменьшите разрешение или вырежьте требуемую часть изображения.")},
                  parent)
{
    toolBar()->hide();   // no device here
    resize(668, 497);
}
