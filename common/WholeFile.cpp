#include "common/WholeFile.h"

#include <QSaveFile>

namespace common {

bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *why)
{
    QSaveFile f(path);
    auto failed = [&] {
        if (why)
            *why = f.errorString();
        f.cancelWriting();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    if (f.write(bytes) != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError)
        return failed();
    if (!f.commit()) {
        if (why)
            *why = f.errorString();
        return false;
    }
    return true;
}

} // namespace common
