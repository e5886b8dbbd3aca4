/*
 * Saves a window's geometry under its section and applies it again later. Both functions use the
 * same five keys, and the stored width tells restorePlacement whether there is anything to
 * restore.
 */
#include "core/FormPlacement.h"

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
    if (!window || !ini || !ini->valueExists(section, kWidth))
        return;
    const int w = ini->readInteger(section, kWidth, -1);
    const int h = ini->readInteger(section, kHeight, -1);
    if (w <= 0 || h <= 0)
        return;
    const QRect rect(ini->readInteger(section, kLeft, 0), ini->readInteger(section, kTop, 0), w, h);
    // Touching one screen's available area is enough. Otherwise, as when a monitor has been
    // removed, only the size is applied.
    bool visible = false;
    for (const QScreen *s : QGuiApplication::screens())
        visible = visible || s->availableGeometry().intersects(rect);
    window->resize(rect.size());
    if (visible)
        window->move(rect.topLeft());
    // Set after the size and position, so that these remain the window's normal geometry when it
    // leaves the maximised state.
    if (ini->readBool(section, kMaximized, false))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void savePlacement(const QWidget *window, common::IniFile *ini, const QString &section)
{
    if (!window || !ini)
        return;
    const bool maximized = window->isMaximized();
    // A maximised window saves its normal geometry; its current size would make the restored
    // window fill the screen even when not maximised.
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
