/*
 * Turns reader lines into code texts and converts code texts to and from signed 32-bit numbers.
 * Decoding filters out lines without a card, undoes the U-Prox form, then applies the HID swap.
 * Its result isn't checked as hexadecimal, and Hex2Dec gives 0 for a malformed one.
 */
#include "common/CardCode.h"

namespace common {

std::optional<QString> DecodeReaderLine(const QString &line, const QString &readerType, bool hid)
{
    if (line.isEmpty() || line.startsWith(QLatin1Char('T')))
        return std::nullopt;
    // The trailing character must go before the swap, or it would move to the front:
    // "#00123456:;X" gives "123456AB", then "AB123456".
    QString text = readerType == ReaderTypeUProx ? UProxLineToCode(line) : line;
    if (hid)
        text = HidSwap(text);
    // A short U-Prox line leaves nothing: no card.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString UProxLineToCode(const QString &line)
{
    if (!line.startsWith(QLatin1Char('#')))
        return line;
    QString text = line.mid(3);
    for (QChar &c : text) {
        // These signs directly follow "9" in ASCII, so each is 0x30 plus its digit's value.
        switch (c.unicode()) {
        case ':': c = QLatin1Char('A'); break;
        case ';': c = QLatin1Char('B'); break;
        case '<': c = QLatin1Char('C'); break;
        case '=': c = QLatin1Char('D'); break;
        case '>': c = QLatin1Char('E'); break;
        case '?': c = QLatin1Char('F'); break;
        default: break;
        }
    }
    text.chop(1);
    return text;
}

QString HidSwap(const QString &text)
{
    if (text.size() < 2)
        return text;
    return text.right(2) + text.left(text.size() - 2);
}

qint32 Hex2Dec(const QString &text)
{
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('$')))
        digits = digits.mid(1);
    // Eight digits fill 32 bits exactly, so the loop can't overflow.
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    quint32 value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        quint32 d;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else
            return 0;
        value = value * 16 + d;
    }
    return static_cast<qint32>(value);
}

QString CodeToHex(qint32 code)
{
    return QStringLiteral("%1").arg(static_cast<quint32>(code), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<qint32> DecimalCode(const QString &text)
{
    bool ok = false;
    // Overflow fails rather than wraps: 4294967295 is refused, while -1 is accepted.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isCodeHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F');
}

qint64 HoldInterval(qint64 ms)
{
    constexpr qint64 day = 24LL * 3600 * 1000;
    // Exactly 86400000 ms already falls back to 20000.
    if (ms < 0 || ms >= day)
        return 20000;
    return ms;
}

} // namespace common
