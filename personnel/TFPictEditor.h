#pragma once

#include "personnel/PhotoEditor.h"

// The stand-alone image editor: files and the chooser's picture.
class TFPictEditor : public personnel::PhotoEditor
{
    Q_OBJECT
public:
    explicit TFPictEditor(QWidget *parent = nullptr);
};
