#pragma once

#include <QString>

namespace term {

// Plays a sound file beside the program without waiting for it. A missing file, a file that
// cannot be played or a computer without sound stays silent.
void playSound(const QString &file);

} // namespace term
