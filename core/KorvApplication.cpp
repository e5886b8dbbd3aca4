#include "core/KorvApplication.h"

#include "core/Help.h"
#include "db/Error.h"

#include <QKeyEvent>

namespace core {

KorvApplication::KorvApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool KorvApplication::notify(QObject *receiver, QEvent *event)
{
    if (m_help && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        const int context = helpContextForF1(QApplication::focusWidget());
        if (context > 0) {
            m_help(context);
            return true;
        }
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showException(e, m_hook);
    } catch (...) {
        showError(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

void KorvApplication::requestQuit()
{
    m_quitRequested = true;
    QCoreApplication::exit(0);
}

ShownMessage messageForException(const std::exception &e, bool hookInstalled)
{
    const auto *dbe = dynamic_cast<const db::Error *>(&e);
    if (hookInstalled && dbe) {
        if (dbe->hasCode(db::code::ForeignKey))
            return {MessageKind::Information, QStringLiteral("Найдены дочерние записи. Удаление не возможно!")
                                                  + QLatin1Char('\n') + dbe->message()};
        if (dbe->hasCode(db::code::UniqueKey))
            return {MessageKind::Information,
                    QStringLiteral("Нарушено ограничение уникальности. Запись с такими реквизитами уже существует!")};
        if (dbe->hasCode(db::code::DuplicateValue))
            return {MessageKind::Information, QStringLiteral("Попытка ввести запись, дублирующую уже существующую запись!")};
    }
    return {MessageKind::Error, dbe ? dbe->message() : QString::fromUtf8(e.what())};
}

void showException(const std::exception &e, bool hookInstalled)
{
    const ShownMessage m = messageForException(e, hookInstalled);
    if (m.kind == MessageKind::Information)
        showInformation(m.text);
    else
        showError(m.text);
}

} // namespace core
