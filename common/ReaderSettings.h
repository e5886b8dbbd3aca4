#pragma once

#include <QString>
#include <QStringList>

namespace common {

class IniFile;

// The card-reader settings of either program's settings file, section "Считыватель".
namespace ReaderKeys {
inline const QString Section = QStringLiteral("Считыватель");
inline const QString Port = QStringLiteral("Порт");        // text, empty = no reader
inline const QString Type = QStringLiteral("Тип");         // "Netronix", "Толм", "U-Prox"
inline const QString Mode = QStringLiteral("Режим");       // 1..7, card type of U-Prox readers
inline const QString TimeOut = QStringLiteral("Тайм аут");  // poll interval, ms
inline const QString Hold = QStringLiteral("Задержка");    // hold interval, ms
inline const QString Hid = QStringLiteral("HID");          // the last byte comes first
} // namespace ReaderKeys

constexpr int DefaultReaderMode = 7;
constexpr int DefaultReaderHoldMs = 10000;
// The range that the settings dialog offers for the poll interval.
constexpr int MinReaderTimeOutMs = 100;
constexpr int MaxReaderTimeOutMs = 10000;
constexpr int MinReaderHoldMs = 1000;
constexpr int MaxReaderHoldMs = 3540000;

// The card types of "Режим", in list order (mode 1 is the first).
inline const QStringList &readerModeNames()
{
    static const QStringList names{QStringLiteral("ASK"),        QStringLiteral("FSK"),
                                   QStringLiteral("ASK+FSK"),    QStringLiteral("Mafare"),
                                   QStringLiteral("Mifare+ASK"), QStringLiteral("Mifare+FSK"),
                                   QStringLiteral("Mifare+ASK+FSK")};
    return names;
}

struct ReaderSettings
{
    QString port;          // "Порт"
    QString type;          // "Тип" as stored (may be empty)
    int mode = DefaultReaderMode;       // "Режим"
    bool hid = false;      // "HID"
    int timeOutMs = 0;     // "Тайм аут" as stored, or the caller's default
    int holdSettingMs = DefaultReaderHoldMs;   // "Задержка" as stored
    qint64 holdMs = DefaultReaderHoldMs;       // the hold interval it gives (20 s when invalid)

    // "Тайм аут" as a timer interval: a value outside the dialog's range is brought into it,
    // so that a hand-edited 0 cannot make the timer spin.
    int pollIntervalMs() const;
};

// Reads the section; `defaultTimeOutMs` is the caller's default for "Тайм аут".
ReaderSettings readReaderSettings(const IniFile &ini, int defaultTimeOutMs);

} // namespace common
