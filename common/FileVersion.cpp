#include "common/FileVersion.h"

#include <QFile>
#include <cstring>
#include <elf.h>
#include <stdexcept>

namespace core {

namespace {

const char kNoteName[] = "KORVVER";   // with its terminating zero: 8 bytes

template<typename T>
bool readAt(const QByteArray &data, quint64 offset, T &out)
{
    if (offset > quint64(data.size()) || quint64(data.size()) - offset < sizeof(T))
        return false;
    std::memcpy(&out, data.constData() + offset, sizeof(T));
    return true;
}

// The stamp inside the notes of one section: namesz, descsz, type, name, desc (two words:
// a<<16|b and c<<16|d), each part padded to 4 bytes.
bool findStamp(const QByteArray &data, quint64 offset, quint64 size, FileVersion &v)
{
    const quint64 end = offset + size;
    while (offset + 12 <= end) {
        quint32 namesz = 0, descsz = 0, type = 0;
        if (!readAt(data, offset, namesz) || !readAt(data, offset + 4, descsz) || !readAt(data, offset + 8, type))
            return false;
        const quint64 nameAt = offset + 12;
        const quint64 descAt = nameAt + ((quint64(namesz) + 3) & ~quint64(3));
        const quint64 next = descAt + ((quint64(descsz) + 3) & ~quint64(3));
        if (next > end || next > quint64(data.size()))   // a section header may lie about a cut file
            return false;
        if (namesz == sizeof(kNoteName) && descsz == 8
            && std::memcmp(data.constData() + nameAt, kNoteName, sizeof(kNoteName)) == 0) {
            quint32 ms = 0, ls = 0;
            readAt(data, descAt, ms);
            readAt(data, descAt + 4, ls);
            v.major1 = int(ms >> 16);
            v.major2 = int(ms & 0xFFFF);
            v.minor1 = int(ls >> 16);
            v.minor2 = int(ls & 0xFFFF);
            return true;
        }
        offset = next;
    }
    return false;
}

template<typename Ehdr, typename Shdr>
bool scanSections(const QByteArray &data, FileVersion &v)
{
    Ehdr eh;
    if (!readAt(data, 0, eh) || eh.e_shentsize != sizeof(Shdr))
        return false;
    for (quint32 i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        if (!readAt(data, quint64(eh.e_shoff) + quint64(i) * sizeof(Shdr), sh))
            return false;
        if (sh.sh_type == SHT_NOTE && findStamp(data, sh.sh_offset, sh.sh_size, v))
            return true;
    }
    return false;
}

} // namespace

FileVersion GetFileVersion(const QString &fileName)
{
    FileVersion v;
    QFile f(fileName);
    bool found = false;
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray data = f.readAll();
        if (data.size() > EI_CLASS && std::memcmp(data.constData(), ELFMAG, SELFMAG) == 0) {
            if (data.at(EI_CLASS) == ELFCLASS64)
                found = scanSections<Elf64_Ehdr, Elf64_Shdr>(data, v);
            else if (data.at(EI_CLASS) == ELFCLASS32)
                found = scanSections<Elf32_Ehdr, Elf32_Shdr>(data, v);
        }
    }
    if (!found)
        throw std::runtime_error(QString(QStringLiteral("Can't get file version information for ") + fileName).toStdString());
    return v;
}

int compareVersions(const std::array<int, 4> &a, const std::array<int, 4> &b)
{
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

} // namespace core
