/*
 * Scrambles text to hexadecimal and back by XOR with a repeating key, and chooses that key. Both
 * directions take key bytes through keyByte(), so they agree on the position; the same key
 * therefore undoes what it did.
 */
#include "common/Scrambler.h"

#include "common/Cp1251.h"
#include "common/IniFile.h"

namespace common {

namespace {

char keyByte(const QByteArray &key, qsizetype i)
{
    // The test for an empty key also prevents a division by zero in the modulo.
    return key.isEmpty() ? char(0) : key.at(i % key.size());
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString XorEncode(const QString &source, const QByteArray &key)
{
    const QByteArray bytes = toCp1251(source);
    QByteArray out(bytes.size(), Qt::Uninitialized);
    // "A" (0x41) with key byte 0x31 gives 0x70, written as "70".
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(bytes.at(i) ^ keyByte(key, i));
    return QString::fromLatin1(out.toHex());
}

QString XorDecode(const QString &source, const QByteArray &key)
{
    const qsizetype pairs = source.size() / 2;
    QByteArray bytes(pairs, Qt::Uninitialized);
    for (qsizetype k = 0; k < pairs; ++k) {
        const int hi = hexDigit(source.at(2 * k));
        const int lo = hexDigit(source.at(2 * k + 1));
        const int value = hi < 0 || lo < 0 ? 32 : hi * 16 + lo;
        bytes[k] = char(value ^ static_cast<unsigned char>(keyByte(key, k)));
    }
    return fromCp1251(bytes);
}

QByteArray officeScramblerKeyDefault()
{
    return QByteArrayLiteral("K7vr2Qx9.mTz");
}

QByteArray terminalScramblerKeyDefault()
{
    return QByteArrayLiteral("V4nt8Rd1l!Qp3");
}

QByteArray sharedDataKey()
{
    // Changing the office default changes this key too, and values already stored under it no
    // longer read back.
    return officeScramblerKeyDefault();
}

QByteArray keyFromText(const QString &text)
{
    // Not the Windows-1251 byte: Cyrillic "А" (U+0410) gives 0x10 here, not 0xC0.
    QByteArray key(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        key[i] = char(text.at(i).unicode() & 0xFF);
    return key;
}

QByteArray scramblerKey(const IniFile *ini, const QByteArray &def)
{
    if (!ini)
        return def;
    const QString text = ini->readString(QStringLiteral("Security"), QStringLiteral("ScramblerKey"));
    return text.isEmpty() ? def : keyFromText(text);
}

} // namespace common
