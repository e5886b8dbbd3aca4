#pragma once

#include "personnel/PhotoEditor.h"
#include "personnel/SaneScanner.h"

class QComboBox;

// The scanner window of the "TWAIN" service: the scanners are SANE's.
class TFEditTwain : public personnel::PhotoEditor
{
    Q_OBJECT
public:
    explicit TFEditTwain(QWidget *parent = nullptr);

    void ConnectToScaner();
    void SBScanClick();

    QComboBox *CBDevice = nullptr;
    QAction *NConnect = nullptr;   // "Подключиться к устройству"
    QAction *SBScan = nullptr;

protected:
    TFEditTwain(const Kind &kind, QWidget *parent);
    // What the scan asks of the scanner (the WIA window reads its settings).
    virtual personnel::sane::ScanSettings scanSettings() const { return {}; }
    void addScannerControls();
    static QString &lastScanner();
    QList<personnel::sane::Device> m_devices;
};
