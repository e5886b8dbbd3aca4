#pragma once

#include <QList>
#include <QString>

class QObject;
class QWidget;

namespace core {

// The help pages: HTML files in the help folder beside the program, "index.html" for the
// contents and one page per help context number ("100.html").
//
// The file to open for a help command: command 0 with data 0 the contents, command 1 the
// topic `data`. Empty when there is nothing to open; `error` then holds the message to show
// (empty for commands that do nothing).
QString helpTarget(const QString &helpDir, int command, int data, QString *error);

// The help context number of a window, widget or menu action ("helpContext" property).
void setHelpContext(QObject *object, int context);
int helpContext(const QObject *object);
// Every context number given to setHelpContext in this run of the program, by number.
QList<int> helpContextsGiven();
// The context that F1 asks for: the hovered item of an open menu, else the focused widget
// or the nearest of its parents that has one, else the active window's.
int helpContextForF1(QWidget *focus);

} // namespace core
