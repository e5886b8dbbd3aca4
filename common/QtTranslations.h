#pragma once

class QCoreApplication;

namespace common {

// Qt's own texts (file dialogs, the context menu of text boxes, standard buttons) in Russian:
// loads Qt's Russian translations from where the system keeps them and installs them into the
// application. Without them installed (the package qt6-translations-l10n) the texts stay
// English. Returns whether they were loaded.
bool loadQtTranslations(QCoreApplication &app);

} // namespace common
