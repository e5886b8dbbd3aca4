#pragma once

#include <functional>

class QWidget;

namespace core {

// Each time the dialog shows, the keyboard focus starts in the widget `field` gives (a search
// dialog's text field of the chosen option), so what the operator types goes there at once.
void focusOnShow(QWidget *dialog, std::function<QWidget *()> field);

} // namespace core
