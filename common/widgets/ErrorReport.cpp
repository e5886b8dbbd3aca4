/*
 * Turns an exception into one message box. The kind and text are picked from the exception's
 * dynamic type, and the box is then shown by the helper for that kind. The flag kept here is what
 * reportException passes on; it decides whether three database error codes get fixed texts, and a
 * refusal ignores it.
 */
#include "common/widgets/ErrorReport.h"

#include "common/Refused.h"
#include "db/Error.h"

namespace core {

namespace {
bool g_hookInstalled = true;
} // namespace

ShownMessage messageForException(const std::exception &e, bool hookInstalled)
{
    // A refusal says what was not done and why: the one box of every refusal.
    if (const auto *refused = dynamic_cast<const common::Refused *>(&e))
        return {MessageKind::Warning, refused->text()};
    const auto *dbe = dynamic_cast<const db::Error *>(&e);
    if (hookInstalled && dbe) {
        // The first code that matches wins, so the order counts for an error that carries several.
        if (dbe->hasCode(db::code::ForeignKey))
            return {MessageKind::Information, QStringLiteral("Найдены дочерние записи. Удаление не возможно!")
                                                  + QLatin1Char('\n') + dbe->message()};
        if (dbe->hasCode(db::code::UniqueKey))
            return {MessageKind::Information,
                    QStringLiteral("Нарушено ограничение уникальности. Запись с такими реквизитами уже существует!")};
        if (dbe->hasCode(db::code::DuplicateValue))
            return {MessageKind::Information, QStringLiteral("Попытка ввести запись, дублирующую уже существующую запись!")};
    }
    // A database error with another code, or with the hook off, ends here with its userText();
    // what() of other exceptions is read as UTF-8.
    return {MessageKind::Error, dbe ? dbe->userText() : QString::fromUtf8(e.what())};
}

void showException(const std::exception &e, bool hookInstalled)
{
    const ShownMessage m = messageForException(e, hookInstalled);
    if (m.kind == MessageKind::Information)
        showInformation(m.text);
    else if (m.kind == MessageKind::Warning)
        showWarning(m.text);
    else
        showError(m.text);
}

void setExceptionHookInstalled(bool on) { g_hookInstalled = on; }

bool exceptionHookInstalled() { return g_hookInstalled; }

void reportException(const std::exception &e) { showException(e, g_hookInstalled); }

} // namespace core
