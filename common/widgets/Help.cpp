/*
 * Turns help commands into page files and keeps the help context numbers as a property on the
 * objects themselves. setHelpContext writes the property and helpContext reads it back;
 * helpContextForF1 searches menus, widgets and the active window through that reader, and a number
 * found there is what helpTarget takes as `data` with command 1.
 */
#include "common/widgets/Help.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace core {

namespace {
const char *const kProperty = "helpContext";

QSet<int> &given()
{
    static QSet<int> s;
    return s;
}
} // namespace

QString helpTarget(const QString &helpDir, int command, int data, QString *error)
{
    error->clear();
    // The folder may be given with or without its trailing separator.
    const QDir dir(helpDir);
    const QString contents = dir.filePath(QStringLiteral("index.html"));
    if (command == 0 && data == 0) {
        if (!QFileInfo::exists(contents)) {
            *error = QStringLiteral("Файл помощи не найден!");
            return {};
        }
        return contents;
    }
    if (command == 1) {
        // 100 becomes "100.html". When that page is missing, index.html tells a missing topic from
        // missing help.
        const QString topic = dir.filePath(QString::number(data) + QStringLiteral(".html"));
        if (QFileInfo::exists(topic))
            return topic;
        *error = QFileInfo::exists(contents) ? QStringLiteral("Топик не найден!") : QStringLiteral("Файл помощи не найден!");
        return {};
    }
    return {};
}

void setHelpContext(QObject *object, int context)
{
    object->setProperty(kProperty, context);
    // Zero or less is still stored on the object, clearing its earlier number, but is not
    // recorded.
    if (context > 0)
        given().insert(context);
}

QList<int> helpContextsGiven()
{
    QList<int> out = given().values();
    std::sort(out.begin(), out.end());
    return out;
}

int helpContext(const QObject *object)
{
    // A null object and one without the property both give 0.
    return object ? object->property(kProperty).toInt() : 0;
}

int helpContextForF1(QWidget *focus)
{
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        if (QAction *a = menu->activeAction(); a && helpContext(a) > 0)
            return helpContext(a);
        if (helpContext(menu->menuAction()) > 0)
            return helpContext(menu->menuAction());
    }
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (helpContext(w) > 0)
            return helpContext(w);
    // Returned unchecked, so 0 here means that no context was found.
    if (QWidget *win = QApplication::activeWindow())
        return helpContext(win);
    return 0;
}

} // namespace core
