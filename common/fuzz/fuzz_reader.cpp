// Random bytes from a card reader: cut into lines, decoded for every reader type, turned into
// code numbers. Nothing may crash or hang, no line may carry a line end or outgrow the
// framer's limit, and every code number is 0 or the value of one to eight hexadecimal digits.

#include "common/CardCode.h"
#include "common/ReaderLine.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// The code number of a text as defined: one to eight hexadecimal digits after at most one "$".
qint32 expectedNumber(const QString &text)
{
    QString digits = text.startsWith(QLatin1Char('$')) ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    for (QChar c : digits)
        if (!isHexDigit(c))
            return 0;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    require(ok);
    return static_cast<qint32>(value);
}

void checkCode(const QString &text)
{
    const qint32 n = common::Hex2Dec(text);
    require(n == expectedNumber(text));
    require(common::Hex2Dec(common::CodeToHex(n)) == n);
    const std::optional<qint32> typed = common::DecimalCode(QString::number(n));
    require(typed && *typed == n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    // The first byte chooses how the rest arrives: in reads of 1 to 64 bytes.
    const size_t chunk = size > 0 ? size_t(data[0] % 64) + 1 : 1;

    common::ReaderLineFramer framer;
    for (size_t pos = 0; pos < size; pos += chunk) {
        const size_t n = pos + chunk <= size ? chunk : size - pos;
        for (const QString &line : framer.feed(QByteArrayView(bytes + pos, qsizetype(n)))) {
            require(!line.isEmpty() && line.size() <= common::ReaderLineFramer::MaxLine);
            require(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n'))
                    && !line.contains(QChar(0)));
            common::ReaderLine::publish(line);
            require(common::ReaderLine::take() == line);
            for (const QString &type : {common::ReaderTypeNetronix, common::ReaderTypeTolm, common::ReaderTypeUProx}) {
                for (bool hid : {false, true}) {
                    const std::optional<QString> code = common::DecodeReaderLine(line, type, hid);
                    // A reader's reply is no card; neither is a line that leaves no code text.
                    if (line.startsWith(QLatin1Char('T')))
                        require(!code.has_value());
                    require(!code || !code->isEmpty());
                    if (code) {
                        require(code->size() <= line.size());
                        checkCode(*code);
                    }
                }
            }
        }
        require(framer.pending().size() < common::ReaderLineFramer::MaxLine);
    }
    checkCode(QString::fromLatin1(bytes, qsizetype(size)));
    return 0;
}
