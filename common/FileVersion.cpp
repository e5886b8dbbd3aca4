#include "common/FileVersion.h"

#include "common/VersionNote.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <elf.h>
#include <stdexcept>

// Defined by the stamp source that the build links into each program; a program without one
// leaves it null.
[[gnu::weak]] extern const KorvVersionNote korvVersionNote;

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

// The notes are small; a section header that claims more is not one of ours.
constexpr quint64 kMaxNoteSection = 1 << 20;

// Reads `size` bytes at `offset` of the file; empty when the file is shorter.
QByteArray readPart(QFile &f, quint64 offset, quint64 size)
{
    if (offset > quint64(f.size()) || quint64(f.size()) - offset < size || !f.seek(qint64(offset)))
        return {};
    QByteArray part = f.read(qint64(size));
    return quint64(part.size()) == size ? part : QByteArray();
}

// Reads the ELF header, the section table and the note sections only: the program file may be
// a hundred megabytes of code and debug information.
template<typename Ehdr, typename Shdr>
bool scanSections(QFile &f, FileVersion &v)
{
    Ehdr eh;
    const QByteArray head = readPart(f, 0, sizeof(Ehdr));
    if (!readAt(head, 0, eh) || eh.e_shentsize != sizeof(Shdr))
        return false;
    const QByteArray table = readPart(f, quint64(eh.e_shoff), quint64(eh.e_shnum) * sizeof(Shdr));
    for (quint32 i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        if (!readAt(table, quint64(i) * sizeof(Shdr), sh))
            return false;
        if (sh.sh_type != SHT_NOTE || quint64(sh.sh_size) > kMaxNoteSection)
            continue;
        const QByteArray notes = readPart(f, quint64(sh.sh_offset), quint64(sh.sh_size));
        if (!notes.isEmpty() && findStamp(notes, 0, quint64(notes.size()), v))
            return true;
    }
    return false;
}

QString noVersionText(const QString &fileName)
{
    return QStringLiteral("Can't get file version information for ") + fileName;
}

} // namespace

FileVersion programVersion()
{
    if (&korvVersionNote == nullptr)
        throw std::runtime_error(noVersionText(QCoreApplication::applicationFilePath()).toStdString());
    FileVersion v;
    v.major1 = int(korvVersionNote.ms >> 16);
    v.major2 = int(korvVersionNote.ms & 0xFFFF);
    v.minor1 = int(korvVersionNote.ls >> 16);
    v.minor2 = int(korvVersionNote.ls & 0xFFFF);
    return v;
}

FileVersion GetFileVersion(const QString &fileName)
{
    FileVersion v;
    QFile f(fileName);
    bool found = false;
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray ident = readPart(f, 0, EI_NIDENT);
        if (!ident.isEmpty() && std::memcmp(ident.constData(), ELFMAG, SELFMAG) == 0) {
            if (ident.at(EI_CLASS) == ELFCLASS64)
                found = scanSections<Elf64_Ehdr, Elf64_Shdr>(f, v);
            else if (ident.at(EI_CLASS) == ELFCLASS32)
                found = scanSections<Elf32_Ehdr, Elf32_Shdr>(f, v);
        }
    }
    if (!found)
        throw std::runtime_error(noVersionText(fileName).toStdString());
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
