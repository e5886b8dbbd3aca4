#pragma once

#include <cstdint>

// The version stamp that the build links into a program (common/VersionStamp.cpp.in): an ELF
// note named "KORVVER" whose two words are a<<16|b and c<<16|d.
struct KorvVersionNote
{
    std::uint32_t namesz;
    std::uint32_t descsz;
    std::uint32_t type;
    char name[8];
    std::uint32_t ms;
    std::uint32_t ls;
};
