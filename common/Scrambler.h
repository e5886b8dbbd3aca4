#pragma once

#include <QByteArray>
#include <QString>

namespace common {

class IniFile;

// The password scrambler of the settings files (and of the operator rows written by older
// versions). Each byte of the text in the Windows-1251 code page is XORed with the key byte at
// the same position modulo the key length and written as two lower-case hexadecimal digits.
// Characters outside that code page are scrambled as '?'. An empty key leaves the bytes as
// they are.
QString XorEncode(const QString &source, const QByteArray &key);
// Pairs of hexadecimal digits back to text; a pair that is not hexadecimal reads as 32 (a
// blank) before the XOR, and a trailing odd character is ignored. Never fails.
QString XorDecode(const QString &source, const QByteArray &key);

// Built-in keys: 12 characters for the office program, 13 for the terminal. A value scrambled
// with one key reads back only with the same key.
QByteArray officeScramblerKeyDefault();
QByteArray terminalScramblerKeyDefault();

// The key in force for a program: the settings file's section "Security", key "ScramblerKey"
// when it is set (the low byte of each character is used), otherwise def. A site that sets
// its own key must scramble its stored passwords again with it. ini may be null.
QByteArray scramblerKey(const IniFile *ini, const QByteArray &def);

} // namespace common
