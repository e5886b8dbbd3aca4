#pragma once

#include "common/ReaderLine.h"
#include "terminal/CardLoop.h"
#include "terminal/FrameSource.h"
#include "terminal/TFInsLog.h"
#include "terminal/TMainDM.h"
#include "terminal/UnsettledQueue.h"
#include "terminal/WaitingCardsFile.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class QLabel;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;

namespace db {
class DataSet;
}

namespace term {



// The terminal's main window ("Корвантис. Терминал регистрации"): tool bar, the list of who
// is in by this terminal, the status lines; owns the card-read loop and the connection
// watchdog.
class TFMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFMain(TMainDM &dm, QWidget *parent = nullptr);
    ~TFMain() override;

    // Start-up: settings, connection, schema fixes, own terminal row, reader. False when the
    // program must end (the reason has been shown).
    bool FormCreate();

    // The watchdog: true when the connection works on return; false when it could not be
    // restored (the program is ending).
    bool CheckConnDB();
    bool ReconnectDB();
    void StartReading();
    void Timer1Timer();
    void StartVideo();
    void StopVideo();

    void ToolBtnParamClick();
    void ToolBtnFindClick();
    void ToolBtnHelpClick();
    void ToolBtnExitClick();
    // The program is told to end from outside (a logout, a shutdown, Ctrl+C), whatever it is
    // doing: a call waiting for the server ends at once, every dialog and box open returns as
    // cancelled and the message loop ends; nothing is torn down under a handler still running.
    // The program entry then closes the window (a pass whose commit was cut off stays kept for
    // the next start) and frees it.
    void endAtOnce();
    // The note that says the server's answer is being waited for.
    class ServerWaitNote *waitNote() const { return m_waitNote; }
    // The presence list could not be read at its last refresh (it is read again at the next).
    bool presenceStale() const { return m_presenceStale; }

    // Status lines: normal (black on the panel colour) or error (white on red).
    void setStatus(const QString &text, bool error);
    QString statusText() const;   // without the stop-frame note
    QString statusLine() const;   // as shown
    bool statusIsError() const { return m_statusError; }

    // The registration dialog while it is open.
    TFInsLog *registrationDialog() const { return m_dialog; }
    // Cards read and not yet handled (each is shown in turn).
    qsizetype waitingCards() const { return m_loop.waitingCount(); }
    const CardLoop &cardLoop() const { return m_loop; }
    // Whether the reader's link ended and is being opened again.
    bool readerLost() const { return !m_readerFault.isEmpty(); }
    bool isEnding() const { return m_ending; }

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolBtnParam = nullptr;
    QToolButton *ToolBtnFind = nullptr;
    QToolButton *ToolBtnHelp = nullptr;
    QToolButton *ToolBtnExit = nullptr;
    QTableView *DBGridW = nullptr;
    QLabel *PanelSt = nullptr;
    QLabel *PanelV = nullptr;
    QLabel *PanelTerm = nullptr;
    QLabel *PanelVer = nullptr;
    QLabel *PanelClock = nullptr;
    QTimer *Timer1 = nullptr;
    db::DataSet *QWork = nullptr;

    qint64 THold = 10000;
    bool FStart = false;
    // Pause between the watchdog's reconnection attempts.
    int ReconnectPauseMs = 1000;

Q_SIGNALS:
    // The program is to end (start-up failed late, or the connection could not be restored).
    void endRequested();
    // A registration dialog closed; `recorded` tells whether its pass is in the database.
    void registrationFinished(bool recorded);
    // The presence list was read again (`read`), or could not be.
    void presenceRefreshed(bool read);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // Whether the connection is there for settling a pass (the watchdog restores it first).
    bool connectedForSettling();
    // Tells the guard what became of a pass settled.
    void tellSettled(const Settled &s, bool justCut);
    // Tries every unsettled pass once more, without waiting for locks.
    void retryUnsettled();
    // Takes over the passes a former run left unsettled in their file and settles them.
    void takeOverUnsettled();
    void openWorkList();
    void QWorkAfterOpen();
    void syncTimer();
    // Looks again when the loop has something to do before the next poll (a card's turn, the
    // reading text, the lost reader's next try).
    void armWake();
    void requestEnd();
    void reloadTerminal();
    void handleCard(const common::ReadLine &card);
    // Takes the lines the reader delivered into the cards waiting, in their order, and tells
    // of lines lost to a flood.
    void collectCards();
    void takeReaderLines();
    // A refusal on the status line (error colours); it stays there for the hold interval before
    // a card that was already waiting is taken.
    void refuse(const QString &text);
    // A link whose reader is gone says so and is opened again now and then.
    void watchReader();
    void showReaderLost();
    // Every card read and not registered, as the guard is told: the card being shown or looked
    // up (unless its pass has reached the database), those its dialog passed over, those held
    // through a reconnection and the cards waiting.
    QStringList unregistered() const;
    // The same, taken off the loop, the dialog and the reader's queue.
    QStringList takeUnregistered();
    // The pass of the dialog has reached the database, or its commit was cut off: the card
    // shown is no longer waiting (its fate is the pass table's, or the unsettled passes').
    void passWritten(TFInsLog *dlg, const PassResult &res);
    // The save of the dialog met a lost connection: the person told to repeat it is named in
    // the log, and in the farewell should the connection not come back.
    void saveLost(TFInsLog *dlg);
    // Names the cards read and not registered in the log; the text for the guard (empty when
    // there are none).
    QString nameUnregistered(const QStringList &cards, const QString &why);
    // The card being shown and every card read and not registered (waiting in the loop, passed
    // over by the dialog, held by the watchdog, or still in the reader's queue whatever window
    // is open), kept in their file as they change.
    void keepWaitingCards();
    void setCurrentCard(const std::optional<common::ReadLine> &card);
    // Names the cards a former run left waiting (it ended without a word).
    void takeOverWaitingCards();
    // What became of the cards a former run left waiting, as the pass table and the unsettled
    // passes hold it: each is said to be recorded, or named as not registered (in the log too);
    // the text for the guard (empty when there are none).
    QString checkLeftCards(const QList<common::ReadLine> &left);
    void afterDialog(TFInsLog *dlg);
    void writeLog(const QString &text);
    void openHelp(int context);
    QString versionText() const;

    TMainDM &m_dm;
    CardLoop m_loop;                     // the cards read and waiting, and the loop's rules
    bool m_telling = false;              // what became of a pass is being told: no card is taken
    bool m_asking = false;               // the question of "Выход" stands: no card is taken
    QStringList m_lostSaves;             // people told to repeat a save the lost connection cut
    QString m_readerFault;               // why the reader's link ended (empty while it reads)
    QDateTime m_reopenAt;                // when the lost reader is tried again
    std::optional<common::ReadLine> m_current;   // the card being shown
    bool m_keeping = false;              // the cards are kept in their file (a former run's taken over)
    bool m_keepFailed = false;           // the file could not be written (said once in the log)
    bool m_taking = false;               // a card is being taken off the queue
    QList<common::ReadLine> m_kept;      // what the file holds
    QTimer *m_keepTimer = nullptr;       // keeps the lines the reader delivers as they come
    std::unique_ptr<WaitingCardsFile> m_cardsFile;   // writes them, off this thread
    QTimer *m_wake = nullptr;            // a tick between the polls, when something is due
    QList<common::ReadLine> m_held;      // the reader's lines held while the watchdog reopens it
    QPointer<TFInsLog> m_dialog;
    std::unique_ptr<UnsettledQueue> m_unsettled;   // made at start, beside the program
    std::unique_ptr<FrameSource> m_frames;
    CropRect m_crop;
    int m_quality = 100;
    bool m_ending = false;
    bool m_inWatchdog = false;
    bool m_farewellSaid = false;   // the passes left open were named when the connection was given up
    bool m_presenceStale = false;
    class ServerWaitNote *m_waitNote = nullptr;
    bool m_paused = false;        // the settings dialog is open
    bool m_statusError = false;
    QString m_statusBase;   // the status without the stop-frame note
    QString m_videoNote;    // why no stop frames are taken (empty when they are, or no camera is set)
};

} // namespace term
