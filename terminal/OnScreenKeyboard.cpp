/*
 * Finds onboard on the search path and starts it detached, so it does not end with the terminal; a
 * missing program and a failed start give the same message.
 */
#include "terminal/OnScreenKeyboard.h"

#include "common/widgets/Messages.h"

#include <QProcess>
#include <QStandardPaths>

namespace term {

void startOnScreenKeyboard(QWidget *parent)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("onboard"));
    if (exe.isEmpty() || !QProcess::startDetached(exe, {})) {
        core::showError(QStringLiteral("Не удалось запустить экранную клавиатуру (программа onboard не найдена "
                                       "или не запускается)."),
                        parent);
    }
}

} // namespace term
