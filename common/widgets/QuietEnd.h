#pragma once

class QWidget;

namespace common {

// Called in a window's destructor (or that of a base it derives from, before QWidget's), so that
// nothing of the window runs once it is being taken apart. QWidget's destructor hides a window
// that is still shown, after the window's own destructor has run: the field that has the focus
// then says editingFinished (a spin box, a date field, a line edit), and the slot it reaches (the
// window's own, or a part's that reads the database, asks something or tells the window) would
// run on what is left of the window. The window's widgets say nothing from here on; each still
// says that it is destroyed.
void quietEnd(QWidget *window);

} // namespace common
