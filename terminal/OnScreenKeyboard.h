#pragma once

class QWidget;

namespace term {

// Starts the desktop's on-screen keyboard ("onboard") without a shell; shows a message when
// it cannot start.
void startOnScreenKeyboard(QWidget *parent);

} // namespace term
