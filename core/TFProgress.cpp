/*
 * Shows a bare progress bar that its caller advances through StepIt().
 */
#include "core/TFProgress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

TFProgress::TFProgress(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FProgress"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setRange(0, 100);
    PBar->setValue(0);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PBar);
    resize(420, 60);
}

void TFProgress::StepIt()
{
    // Stops at the maximum: with 100 of 100, a further step stays at 100.
    PBar->setValue(qMin(PBar->value() + 1, PBar->maximum()));
    // Repaints the bar, while keys and clicks stay queued until the work is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
