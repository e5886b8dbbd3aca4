#pragma once

#include <QString>
#include <optional>

namespace common {

// A card code has two forms: the code text, up to eight hexadecimal digits as the reader
// delivers them (CLITAB.NUM_KD), and the code number, that text's value as a signed 32-bit
// integer (CLITAB.CODE).

// The reader types of the reader settings ("Тип").
inline const QString ReaderTypeNetronix = QStringLiteral("Netronix");
inline const QString ReaderTypeTolm = QStringLiteral("Толм");
inline const QString ReaderTypeUProx = QStringLiteral("U-Prox");

// The code text of one reader line, or nothing when the line carries no card: an empty line,
// or a reply of the reader (a line that begins with "T"). U-Prox lines that begin with "#"
// lose their first three characters and their last one, and the signs ":" ";" "<" "=" ">" "?"
// stand for the digits A to F. With `hid` the last two characters move to the front. The text
// is returned as it comes out of these steps, whether it is a valid code or not; a text that
// comes out empty (a U-Prox line too short to hold a code) is no card either.
std::optional<QString> DecodeReaderLine(const QString &line, const QString &readerType, bool hid);

// The U-Prox step alone: a line that begins with "#" turned into its code text; any other line
// unchanged.
QString UProxLineToCode(const QString &line);
// The HID step alone: c1 ... cn becomes cn-1 cn c1 ... cn-2; one character stays as it is.
QString HidSwap(const QString &text);

// The code number of a code text: the text read as a hexadecimal number of one to eight
// digits (either case, optionally after one leading "$") into a signed 32-bit integer, so that
// FFFFFFFF is -1 and 80000000 is -2147483648. Anything else (empty, a sign, a blank, a ninth
// digit) gives 0.
qint32 Hex2Dec(const QString &text);

// The code text of a code number: exactly eight upper-case hexadecimal digits, two's
// complement for negative numbers (-1 gives FFFFFFFF).
QString CodeToHex(qint32 code);

// A typed decimal code number: optional blanks around an optional sign and decimal digits,
// within the range of a signed 32-bit integer; nothing otherwise.
std::optional<qint32> DecimalCode(const QString &text);

// Whether a character may be typed into a hexadecimal code field: 0-9 and the capitals A-F.
bool isCodeHexDigit(QChar c);

// The hold interval of a setting in milliseconds, as a time span in milliseconds: the value
// itself when it makes a time of day (0 up to 24 hours), else 20 seconds.
qint64 HoldInterval(qint64 ms);

} // namespace common
