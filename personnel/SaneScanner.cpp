/*
 * Lists scanners, reads a scanner's current settings and scans one picture through the SANE C API.
 * Each of the three public functions is a complete session: take the mutex, open the library, open
 * the device where one is needed, work, and let the destructors undo it in reverse order. No
 * handle or setting is held here between calls, so a device travels as its name. Failures leave as
 * std::runtime_error with a Russian text, while an option that the scanner lacks is passed over.
 */
#include "personnel/SaneScanner.h"

#include <QMutex>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace personnel::sane {

namespace {

// sane_init and sane_exit act on the whole process, so one call's exit would invalidate the
// handles of another still running. The mutex keeps whole sessions apart, which also means a
// second caller waits until a running scan ends.
QMutex gSane;

// The message is stored as UTF-8 bytes, so whoever shows what() has to decode it as UTF-8.
[[noreturn]] void fail(const QString &what, SANE_Status st)
{
    const QString text = what + QStringLiteral(": ") + QString::fromUtf8(sane_strstatus(st));
    throw std::runtime_error(text.toStdString());
}

// The library opened for the scope of one call.
struct Library
{
    // When this throws, the destructor does not run, so sane_exit is paired only with a successful
    // sane_init.
    Library()
    {
        SANE_Int version = 0;
        const SANE_Status st = sane_init(&version, nullptr);
        if (st != SANE_STATUS_GOOD)
            fail(QStringLiteral("Не удалось открыть библиотеку сканеров SANE"), st);
    }
    ~Library() { sane_exit(); }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
};

// An open device. It must be declared after a Library, so that it is closed before sane_exit runs.
struct Handle
{
    SANE_Handle h = nullptr;
    explicit Handle(const QString &device)
    {
        const QByteArray name = device.toUtf8();
        const SANE_Status st = sane_open(name.constData(), &h);
        if (st != SANE_STATUS_GOOD)
            fail(QStringLiteral("Не удалось подключиться к сканеру \"%1\"").arg(device), st);
    }
    ~Handle()
    {
        // SANE wants a cancel to end a started scan even when all its data was read; it also stops
        // one abandoned by an exception.
        sane_cancel(h);
        sane_close(h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    // Returns the number of the active option with this name, or -1. Setting one option may
    // renumber or disable others, so callers look it up afresh each time instead of keeping the
    // number.
    int find(const char *name) const
    {
        // Option 0 holds the option count, so the search starts at 1; a null descriptor marks the
        // end.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
            if (!d)
                return -1;
            if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap))
                return i;
        }
    }
    // A number option's value (int or fixed); NaN when it has none.
    double number(const char *name) const
    {
        const int i = find(name);
        if (i < 0)
            return std::nan("");
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        // The value is read into a single word, so an array option, whose size is larger, must be
        // refused or it would write past w.
        if (d->size != sizeof(SANE_Word) || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
            return std::nan("");
        SANE_Word w = 0;
        if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
            return std::nan("");
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    }
    void setNumber(const char *name, double v) const
    {
        const int i = find(name);
        if (i < 0)
            return;   // the scanner has no such setting: its own value stays
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (!SANE_OPTION_IS_SETTABLE(d->cap) || d->size != sizeof(SANE_Word))
            return;
        // Fixed-point options take a scaled word and integer ones the nearest whole number. The
        // scanner may adjust what it is given, so callers that depend on the result read it back
        // with number().
        SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::lround(v));
        SANE_Int info = 0;
        sane_control_option(h, i, SANE_ACTION_SET_VALUE, &w, &info);
    }
    void setText(const char *name, const char *value) const
    {
        const int i = find(name);
        if (i < 0)
            return;
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (!SANE_OPTION_IS_SETTABLE(d->cap) || d->type != SANE_TYPE_STRING)
            return;
        // With a list of permitted strings, a value not on it is dropped and the scanner keeps its
        // current one.
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            bool offered = false;
            for (const SANE_String_Const *s = d->constraint.string_list; s && *s; ++s)
                offered = offered || std::strcmp(*s, value) == 0;
            if (!offered)
                return;
        }
        // The library may use the buffer up to the option's declared size, so it is at least that
        // long; the zero fill supplies the terminator.
        std::vector<char> buf(std::size_t(qMax<SANE_Int>(d->size, SANE_Int(std::strlen(value) + 1))), 0);
        std::memcpy(buf.data(), value, std::strlen(value));
        SANE_Int info = 0;
        sane_control_option(h, i, SANE_ACTION_SET_VALUE, buf.data(), &info);
    }
};

// Converts raw rows to RGB888. Throws on empty or short data and on a frame format or colour depth
// it does not handle.
QImage toImage(const SANE_Parameters &p, const std::vector<unsigned char> &data)
{
    const int bpl = p.bytes_per_line;
    // A scanner that cannot tell the height in advance reports no positive line count; then it
    // follows from the data: 2550 bytes at 100 per line give 25 lines, and a partial last row is
    // dropped.
    const int lines = p.lines > 0 ? p.lines : (bpl > 0 ? int(data.size() / std::size_t(bpl)) : 0);
    if (bpl <= 0 || p.pixels_per_line <= 0 || lines <= 0 || data.size() < std::size_t(bpl) * std::size_t(lines))
        throw std::runtime_error("Сканер не передал изображение");
    const int w = p.pixels_per_line;
    QImage out(w, lines, QImage::Format_RGB888);
    for (int y = 0; y < lines; ++y) {
        const unsigned char *row = data.data() + std::size_t(y) * std::size_t(bpl);
        uchar *to = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            unsigned char r, g, b;
            if (p.format == SANE_FRAME_GRAY) {
                unsigned char v;
                // Pixels are packed from the high bit down: x = 10 is in byte 1 under mask 0x20.
                if (p.depth == 1)
                    v = (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;   // a set bit is black
                else if (p.depth == 8)
                    v = row[x];
                else
                    v = row[2 * x + (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 1 : 0)];
                r = g = b = v;
            } else if (p.format == SANE_FRAME_RGB && p.depth == 8) {
                r = row[3 * x];
                g = row[3 * x + 1];
                b = row[3 * x + 2];
            } else if (p.format == SANE_FRAME_RGB && p.depth == 16) {
                // Samples of 16 bits come in the machine's byte order; only the high byte is kept,
                // which is the second one on little-endian.
                const int hi = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 1 : 0;
                r = row[6 * x + hi];
                g = row[6 * x + 2 + hi];
                b = row[6 * x + 4 + hi];
            } else {
                throw std::runtime_error("Формат изображения сканера не поддерживается");
            }
            to[3 * x] = r;
            to[3 * x + 1] = g;
            to[3 * x + 2] = b;
        }
    }
    return out;
}

} // namespace

QList<Device> devices()
{
    QMutexLocker lock(&gSane);
    Library lib;
    const SANE_Device **list = nullptr;
    const SANE_Status st = sane_get_devices(&list, SANE_FALSE);
    if (st != SANE_STATUS_GOOD)
        fail(QStringLiteral("Не удалось получить список сканеров"), st);
    QList<Device> out;
    // The list and its strings belong to the library, so they are copied into QStrings before lib
    // closes.
    for (const SANE_Device **d = list; d && *d; ++d) {
        QString desc = QString::fromUtf8((*d)->vendor) + u' ' + QString::fromUtf8((*d)->model);
        out.append({QString::fromUtf8((*d)->name), desc.trimmed()});
    }
    return out;
}

OwnValues ownValues(const QString &device)
{
    QMutexLocker lock(&gSane);
    Library lib;
    Handle h(device);
    OwnValues v;
    const double res = h.number(SANE_NAME_SCAN_RESOLUTION);
    const double resX = h.number(SANE_NAME_SCAN_X_RESOLUTION), resY = h.number(SANE_NAME_SCAN_Y_RESOLUTION);
    // A separate resolution per axis wins over the common one; 0 means that neither could be read.
    v.resolutionX = int(std::isnan(resX) ? (std::isnan(res) ? 0 : res) : resX);
    v.resolutionY = int(std::isnan(resY) ? (std::isnan(res) ? 0 : res) : resY);
    // A missing corner gives NaN, which carries through the subtraction and is caught by the
    // checks below.
    const double w = h.number(SANE_NAME_SCAN_BR_X) - h.number(SANE_NAME_SCAN_TL_X);
    const double ht = h.number(SANE_NAME_SCAN_BR_Y) - h.number(SANE_NAME_SCAN_TL_Y);
    // the area is in millimetres: pixels at the scanner's resolution
    if (!std::isnan(w) && v.resolutionX > 0)
        v.extX = int(w / 25.4 * v.resolutionX);
    if (!std::isnan(ht) && v.resolutionY > 0)
        v.extY = int(ht / 25.4 * v.resolutionY);
    return v;
}

// Settings go in a fixed order: mode, resolution, then area, because the area in millimetres is
// computed from the resolution actually in force.
QImage scan(const QString &device, const ScanSettings &s)
{
    QMutexLocker lock(&gSane);
    Library lib;
    Handle h(device);
    h.setText(SANE_NAME_SCAN_MODE, s.intent == 2 ? SANE_VALUE_SCAN_MODE_GRAY : SANE_VALUE_SCAN_MODE_COLOR);
    if (s.resolutionX > 0) {
        h.setNumber(SANE_NAME_SCAN_RESOLUTION, s.resolutionX);
        h.setNumber(SANE_NAME_SCAN_X_RESOLUTION, s.resolutionX);
    }
    if (s.resolutionY > 0)
        h.setNumber(SANE_NAME_SCAN_Y_RESOLUTION, s.resolutionY);
    // Read back, since the scanner may have settled on a value other than the requested one.
    double res = h.number(SANE_NAME_SCAN_RESOLUTION);
    if (s.resolutionX <= 0 && !std::isnan(res) && res < 10) {
        // a scanner whose own resolution reads as next to nothing scans a pass photo at 150 dpi
        h.setNumber(SANE_NAME_SCAN_RESOLUTION, 150);
        res = h.number(SANE_NAME_SCAN_RESOLUTION);
    }
    if (std::isnan(res) || res <= 0)
        res = s.resolutionX > 0 ? s.resolutionX : 0;
    if (res > 0) {
        const double tlx = h.number(SANE_NAME_SCAN_TL_X), tly = h.number(SANE_NAME_SCAN_TL_Y);
        // Extents arrive in pixels: 300 pixels at 150 dpi add 50.8 mm to the left edge. Without a
        // known resolution the area stays as it is.
        if (s.extX > 0 && !std::isnan(tlx))
            h.setNumber(SANE_NAME_SCAN_BR_X, tlx + s.extX * 25.4 / res);
        if (s.extY > 0 && !std::isnan(tly))
            h.setNumber(SANE_NAME_SCAN_BR_Y, tly + s.extY * 25.4 / res);
    }
    SANE_Status st = sane_start(h.h);
    if (st != SANE_STATUS_GOOD)
        fail(QStringLiteral("Сканер не начал сканирование"), st);
    // Asked after sane_start, because before it the parameters are only an estimate.
    SANE_Parameters p;
    st = sane_get_parameters(h.h, &p);
    if (st != SANE_STATUS_GOOD)
        fail(QStringLiteral("Сканер не сообщил параметры изображения"), st);
    if (!p.last_frame)
        throw std::runtime_error("Сканер передаёт изображение в несколько проходов: этот режим не поддерживается");
    std::vector<unsigned char> data;
    if (p.lines > 0 && p.bytes_per_line > 0)
        data.reserve(std::size_t(p.lines) * std::size_t(p.bytes_per_line));
    // Bounds memory when a scanner keeps sending data, which matters most when the line count is
    // unknown.
    constexpr std::size_t kMax = 512u * 1024 * 1024;
    unsigned char buf[65536];
    for (;;) {
        SANE_Int got = 0;
        st = sane_read(h.h, buf, SANE_Int(sizeof buf), &got);
        if (st == SANE_STATUS_EOF)
            break;
        if (st != SANE_STATUS_GOOD)
            fail(QStringLiteral("Сканирование прервано"), st);
        // A read may return fewer bytes than asked for, even none, so just the received part is
        // appended and only EOF ends the loop.
        data.insert(data.end(), buf, buf + got);
        if (data.size() > kMax)
            throw std::runtime_error("Изображение сканера слишком велико");
    }
    return toImage(p, data);
}

} // namespace personnel::sane
