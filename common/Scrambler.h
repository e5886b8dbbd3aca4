#pragma once

#include <QByteArray>
#include <QString>

namespace common {

class IniFile;

// The password scrambler of the settings files and of the operators' rights in the database. Each byte of the text in the Windows-1251 code page is XORed with the key byte at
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

// The key of values kept in the shared database (the operators' rights): the office program's
// built-in key, the same on every computer whatever its settings file says, so that a value
// written on one workstation reads the same on every other.
QByteArray sharedDataKey();

// A key typed as text (a settings file, a command line): the low byte of each character. The
// one derivation every program and tool uses, so that one text always gives one key.
QByteArray keyFromText(const QString &text);

// The key of this computer's own settings file (its connection password): the file's section
// "Security", key "ScramblerKey" when it is set, otherwise def. A site that sets its own key
// must scramble the stored password again with it. Never for data in the shared database.
// ini may be null.
QByteArray scramblerKey(const IniFile *ini, const QByteArray &def);

} // namespace common
