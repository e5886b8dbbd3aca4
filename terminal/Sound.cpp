#include "terminal/Sound.h"

#include <QFileInfo>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

namespace term {

void playSound(const QString &file)
{
    if (!QFileInfo::exists(file))
        return;
    static QHash<QString, QSoundEffect *> effects;   // one per file, for the program's life
    QSoundEffect *&fx = effects[file];
    if (!fx) {
        fx = new QSoundEffect;
        fx->setSource(QUrl::fromLocalFile(file));
    }
    fx->play();
}

} // namespace term
