#pragma once

#include <QByteArray>
#include <QString>

namespace common {

// The Windows-1251 (Cyrillic) code page, which older settings files and scrambled values use.
// Qt's core has no converter for it without ICU, so the table lives here.
//
// Byte 0x98, which the code page leaves unassigned, maps to U+0098 and back, so that every
// byte value survives a round trip.
QString fromCp1251(const QByteArray &bytes);
// Characters that the code page cannot show become '?' (one per character, surrogate pairs
// included).
QByteArray toCp1251(const QString &text);

} // namespace common
