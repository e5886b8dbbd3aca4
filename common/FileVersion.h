#pragma once

#include <QString>
#include <array>

namespace core {

// The four numbers a.b.c.d that the build stamps into the program file.
struct FileVersion
{
    int major1 = 0;   // a
    int major2 = 0;   // b
    int minor1 = 0;   // c
    int minor2 = 0;   // d
    std::array<int, 4> numbers() const { return {major1, major2, minor1, minor2}; }
};

// The version stamped into the running program, read from its own memory (no file is read).
// A program built without a stamp throws std::runtime_error
// "Can't get file version information for " + the program's path.
FileVersion programVersion();

// Reads the stamped version of a program file (the ELF note "KORVVER" that the build adds to
// the office program), reading only the ELF header, the section table and the notes. A file
// that is missing, unreadable or carries no stamp throws
// std::runtime_error "Can't get file version information for " + fileName.
FileVersion GetFileVersion(const QString &fileName);

// Compares two versions number by number, the first difference deciding: <0, 0, >0.
int compareVersions(const std::array<int, 4> &a, const std::array<int, 4> &b);

} // namespace core
