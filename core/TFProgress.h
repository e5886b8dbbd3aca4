#pragma once

#include <QDialog>

class QProgressBar;

// Progress window: a frame holding only the bar PBar. The caller sets the caption and the
// bar's maximum, shows it without blocking, steps it once per unit of work and frees it.
class TFProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TFProgress(QWidget *parent = nullptr);

    QProgressBar *PBar = nullptr;   // minimum 0, maximum 100, step 1
    void StepIt();                  // one step, letting the window repaint
};
