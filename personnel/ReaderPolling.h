#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;
class QTimer;
class QWidget;

namespace common {
class IniFile;
}

namespace personnel {

// The reader polling that the card windows share (TFRegCard, TFFindCard, TFUserCard): reads
// the reader settings, opens the card-reader link and switches U-Prox readers to their card
// type, takes ReaderLine on each tick of Timer1, decodes it into the window's EHex and EDec,
// forgets a shown code after the hold interval, and offers manual entry. The window owns the
// two edits; what differs between the windows is chosen by `Window`.
class ReaderPolling : public QObject
{
    Q_OBJECT

public:
    enum class Window {
        RegCard,    // shows a code only when it differs, leaves ReaderLine; hold also clears it
        FindCard,   // a code sets only EDec; no hold
        UserCard,   // a code sets EHex and EDec; hold once a code was shown
    };
    enum class Start { Reading, NoPort, TerminalRunning };

    // Installs the key filter of EHex ("0"-"9", "A"-"F", backspace) and, for RegCard and
    // UserCard, the conversion of a typed code into the other field while not reading.
    ReaderPolling(Window window, QLineEdit *EHex, QLineEdit *EDec, QWidget *owner);
    ~ReaderPolling() override;   // stops reading

    // The check that the terminal program does not hold the reader (TMainDM::CheckMutex,
    // which warns by itself): set by the windows that check before they open the link.
    void setCheckMutex(std::function<bool()> check);

    // The reader settings: Prt, RType, RMode, HID, the interval of Timer1 ("Тайм аут", this
    // window's default) and DHold.
    void ReadSettings(const common::IniFile &ini);
    // ReadSettings, then, with a port named and the terminal check passed, OpenReader(true).
    Start StartReading(const common::IniFile &ini);
    // Opens the link on Prt (a failure is shown, and the window still counts as reading),
    // sends the mode commands to a U-Prox reader when asked, and starts Timer1.
    void OpenReader(bool sendMode);
    // Timer1 off; the link closed when this window opened it.
    void StopReading();
    // "Ручной ввод" ticked: the fields are cleared and editable, reading stops. Unticked: the
    // fields are locked and reading starts again without the mode commands. Returns false
    // when unticking was refused because the terminal program holds the reader.
    bool ChManualClick(bool manual);
    // One poll tick.
    void Timer1Timer();

    // What the windows call their reader fields.
    QString Prt;     // port name
    QString RType;   // reader type
    QString RMode;   // "Режим" as decimal text
    bool HID = false;
    bool FStart = false;   // the link is open and Timer1 runs
    QDateTime DInp;        // when the shown code was read; invalid = none yet
    qint64 DHold = 0;      // hold interval, ms
    QTimer *Timer1;

    static QString noCardText();   // "Нет карты"
    Window window() const { return m_window; }

Q_SIGNALS:
    // A read code was put into the fields (TFRegCard enables its save button).
    void codeShown();
    // The hold interval passed and the fields went back to "Нет карты".
    void codeForgotten();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Window m_window;
    QLineEdit *m_hex;
    QLineEdit *m_dec;
    QWidget *m_owner;
    std::function<bool()> m_checkMutex;

    int defaultTimeOut() const;
    bool holdPassed() const;
    void forgetCode();
    void EHexChange(const QString &text);
    void EDecChange(const QString &text);
};

} // namespace personnel
