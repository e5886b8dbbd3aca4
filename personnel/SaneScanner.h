#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Scanners through SANE. Every call opens the SANE library, does its work and closes it again,
// so a scanner plugged in or out between two calls is seen; calls are serialised. They block:
// windows run them on a worker thread (runAside below) and stay responsive.
namespace personnel::sane {

struct Device
{
    QString name;          // "test:0", "epson2:libusb:001:004"
    QString description;   // "Noname frontend-tester"
};

// What the scan asks of the scanner; 0 leaves a value to the scanner.
struct ScanSettings
{
    int intent = 1;         // 1 colour, 2 shades of grey
    int resolutionX = 0;    // dots per inch
    int resolutionY = 0;
    int extX = 0;           // width and height of the scanned area in pixels
    int extY = 0;
};

// The scanner's own values (0 where it has none).
struct OwnValues
{
    int resolutionX = 0, resolutionY = 0, extX = 0, extY = 0;
};

// Throws std::runtime_error with SANE's reason (Russian where we know it) on failure.
QList<Device> devices();
OwnValues ownValues(const QString &device);
// One picture from the scanner, as a 24-bit bitmap.
QImage scan(const QString &device, const ScanSettings &settings);

} // namespace personnel::sane
