/*
 * Keeps a window's placement in a settings section and puts it back, fitted to the screens present
 * now. Saving writes the unmaximised rectangle beside the maximised flag, and restoring applies
 * the rectangle first and the flag last.
 */
#include "common/widgets/FormPlacement.h"

#include "common/IniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace core {

namespace {
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");
} // namespace

void restorePlacement(QWidget *window, const common::IniFile *ini, const QString &section)
{
    // The Width key stands for the whole placement: without it the window keeps the geometry it
    // has.
    if (!window || !ini || !ini->valueExists(section, kWidth))
        return;
    const int w = ini->readInteger(section, kWidth, -1);
    const int h = ini->readInteger(section, kHeight, -1);
    if (w <= 0 || h <= 0)
        return;
    QRect rect(ini->readInteger(section, kLeft, 0), ini->readInteger(section, kTop, 0), w, h);
    // The screen that shows most of it (the placement may come from a larger or a second
    // screen that is gone); the window is pulled whole onto that screen.
    const QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        // The first screen is taken even with no overlap, so a window off every screen still gets
        // one; on equal areas the earlier screen stays.
        if (!best || area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    if (best) {
        const QRect avail = best->availableGeometry();
        rect.setSize(rect.size().boundedTo(avail.size()));
        // QRect::right() is left + width - 1, hence the + 1. On a screen spanning 0 to 1919, a
        // window 800 wide stored at 1500 moves to 1120. The size is cut down first, or the upper
        // bound could fall below the lower.
        rect.moveLeft(qBound(avail.left(), rect.left(), avail.right() + 1 - rect.width()));
        rect.moveTop(qBound(avail.top(), rect.top(), avail.bottom() + 1 - rect.height()));
    }
    window->resize(rect.size());
    window->move(rect.topLeft());
    if (ini->readBool(section, kMaximized, false))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // The cap serves the position only: a window larger than the screen starts at its top left
    // corner and is not resized.
    const QSize size = window->size().boundedTo(avail.size());
    window->move(avail.left() + (avail.width() - size.width()) / 2, avail.top() + (avail.height() - size.height()) / 2);
}

void savePlacement(const QWidget *window, common::IniFile *ini, const QString &section)
{
    if (!window || !ini)
        return;
    const bool maximized = window->isMaximized();
    // While maximised, the normal geometry is saved, so the restored window has a size to return
    // to.
    const QRect r = maximized ? window->normalGeometry() : QRect(window->pos(), window->size());
    if (r.isValid()) {
        ini->writeInteger(section, kLeft, r.x());
        ini->writeInteger(section, kTop, r.y());
        ini->writeInteger(section, kWidth, r.width());
        ini->writeInteger(section, kHeight, r.height());
    }
    ini->writeBool(section, kMaximized, maximized);
}

} // namespace core
