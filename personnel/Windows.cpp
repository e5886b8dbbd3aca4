/*
 * Ties window names to the code that opens them, so callers can open a window by name without
 * knowing its class. Most go through modalWindow(), while the reader settings need a function of
 * their own because their constructor takes the settings file.
 */
#include "personnel/Windows.h"

#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "personnel/CatalogueWindow.h"
#include "personnel/TFFreeCard.h"
#include "personnel/TFRParam.h"
#include "personnel/TFRegCard.h"
#include "personnel/TFState.h"
#include "personnel/TFTermin.h"
#include "personnel/TFStruct.h"

namespace personnel {

void registerWindows()
{
    core::registerWindow(QStringLiteral("NSDep"), core::modalWindow<TFSprDep>());
    core::registerWindow(QStringLiteral("NSJob"), core::modalWindow<TFSprJob>());
    core::registerWindow(QStringLiteral("NStruct"), core::modalWindow<TFStruct>());
    core::registerWindow(QStringLiteral("NSotr"), core::modalWindow<TFState>());
    core::registerWindow(QStringLiteral("NRegCard"), core::modalWindow<TFRegCard>());
    core::registerWindow(QStringLiteral("NFCard"), core::modalWindow<TFFreeCard>());
    core::registerWindow(QStringLiteral("NTermin"), core::modalWindow<TFTermin>());
    // The reader settings of this computer, kept in its settings file.
    core::registerWindow(QStringLiteral("NReader"), [](QWidget *owner) {
        // Tested at each opening and not at registration, since TFRParam takes a reference and
        // cannot be built without the file.
        if (!GIniFile)
            return;
        TFRParam w(*GIniFile, owner);
        w.exec();
    });
}

} // namespace personnel
