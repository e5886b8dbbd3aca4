#pragma once

#include "common/ReaderLine.h"
#include "terminal/TMainDM.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>

#include <optional>
#include <utility>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;

namespace term {

// The registration dialog ("Регистрация события"): the person whose card was accepted, with
// entry or exit preselected; records the pass by Save, by the auto-save countdown or, on a
// terminal that requires it, by the card of a person entitled to confirm.
class TFInsLog : public QDialog
{
    Q_OBJECT

public:
    explicit TFInsLog(TMainDM &dm, QWidget *parent = nullptr);
    ~TFInsLog() override;

    // Filled by the card loop.
    QDateTime DInp;
    QDateTime TStart, TSave;
    int UID = 0;
    int CliN = 0;
    int Lvl = 0;
    QString CliText;
    bool FStop = false;       // a stop frame is in IFoto
    QString NHex;
    QDateTime DT;             // when the card was read
    QByteArray StopFrame;     // the stop frame as JPEG bytes

    QLabel *ImageF = nullptr;
    QLabel *IFoto = nullptr;
    QLineEdit *ETip = nullptr;
    QLineEdit *ETabN = nullptr;
    QLineEdit *EFio = nullptr;
    QLineEdit *EDep = nullptr;
    QLineEdit *EJob = nullptr;
    QDateTimeEdit *DTEdit = nullptr;
    QToolButton *SBStart = nullptr;
    QToolButton *SBStop = nullptr;
    QLabel *LL = nullptr;
    QLabel *PanelBot = nullptr;
    QLabel *LBlock = nullptr;
    QWidget *PSave = nullptr;
    QPushButton *bbSave = nullptr;
    QWidget *PCancel = nullptr;
    QPushButton *bbCancel = nullptr;
    QTimer *Timer1 = nullptr;   // auto-save countdown
    QTimer *Timer2 = nullptr;   // confirmation wait

    void setPhoto(const QByteArray &jpeg);
    void setStopFrame(const QImage &frame, const QByteArray &jpeg);
    // The moment the card was read: the pass's date-time.
    void setCardTime(const QDateTime &at);
    // A card that lets nobody through (blocked, or past its validity end): `text` stands in
    // red, no event is chosen, nothing can be registered, only "Отмена" stays.
    void SetBlocked(const QString &text = BlockedCardText);

    bool RegUser();
    bool CheckCon();
    void SetLL();
    void bbSaveClick();
    void Timer1Timer();
    void Timer2Timer();
    void SBStartClick();
    void SBStopClick();

    // What became of the pass (Failed until a registration ran).
    const PassResult &result() const { return m_result; }
    // The pass as it was handed to the database (empty until a registration ran).
    const PassRecord &record() const { return m_record; }
    bool recorded() const { return m_result.kind == PassResult::Recorded; }
    int chosenEvent() const;   // 7, 8 or 0
    // Cards of other people read while the dialog waited for a confirming card, oldest first:
    // the main window shows them in turn once this dialog has closed.
    const QList<common::ReadLine> &passedOver() const { return m_passedOver; }
    // The card whose read confirmed the pass (none until one did).
    const std::optional<common::ReadLine> &confirmedBy() const { return m_confirmedBy; }
    // The cards passed over, taken (the program ends and names them).
    QList<common::ReadLine> takePassedOver() { return std::exchange(m_passedOver, {}); }
    // The person and his card, as the guard and the log are told.
    QString who() const;

Q_SIGNALS:
    // The pass has reached the database (Recorded) or its commit was cut off (Unknown): its
    // fate is known from here on, before any box about it is shown.
    void passWritten(const term::PassResult &result);
    // The save met a lost connection and wrote nothing: the guard is told to repeat it.
    void saveLost();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString lostText() const;
    // The refusal of this person's own card as the database holds it now (empty when it lets
    // him pass): a card blocked, written off or ended while he waited for his confirmation.
    QString cardRefusalNow(const QDateTime &now);
    TMainDM &m_dm;
    QList<common::ReadLine> m_passedOver;
    std::optional<common::ReadLine> m_confirmedBy;
    PassResult m_result;
    PassRecord m_record;
    bool m_blocked = false;
};

} // namespace term
