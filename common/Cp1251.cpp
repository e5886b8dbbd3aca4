/*
 * Converts text one character at a time through two helpers that are inverses over all 256 byte
 * values: ASCII passes through, the main Cyrillic letters are a fixed offset, and the 64 bytes
 * between use a table, indexed when decoding and searched by value when encoding.
 */
#include "common/Cp1251.h"

#include <QList>

#include <array>

namespace common {

namespace {

// Bytes 0x80 to 0xBF; 0xC0 to 0xFF are the letters U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> kUpper = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char16_t unicodeOf(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b < 0xC0)
        return kUpper[b - 0x80];
    return char16_t(0x0410 + (b - 0xC0));
}

// -1 when the character has no byte in the code page.
int byteOf(char32_t c)
{
    if (c < 0x80)
        return int(c);
    // U+0430 becomes 0x0430 - 0x0410 + 0xC0 = 0xE0.
    if (c >= 0x0410 && c <= 0x044F)
        return int(c - 0x0410 + 0xC0);
    for (std::size_t i = 0; i < kUpper.size(); ++i) {
        // U+20AC stands at index 8, so it comes back as byte 0x88.
        if (kUpper[i] == c)
            return int(0x80 + i);
    }
    return -1;
}

} // namespace

QString fromCp1251(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes)
        out.append(QChar(unicodeOf(static_cast<unsigned char>(ch))));
    return out;
}

QByteArray toCp1251(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // Going through UCS-4 joins a surrogate pair first, so byteOf sees whole characters.
    for (const uint c : text.toUcs4()) {
        const int b = byteOf(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

} // namespace common
