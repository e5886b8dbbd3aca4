#pragma once

#include "db/Connection.h"
#include "terminal/CameraSources.h"
#include "db/Transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace db {
class Query;
class ServerWait;
}

// The checkpoint terminal's own data module and value types. Nothing here shows a window or
// reads a global: every routine takes what it needs, so a test can run several terminals on
// one database.
namespace term {

// The terminal's own row of the terminal directory.
struct TerminalRow
{
    int code = 0;
    QString naim;
    QString comp;
    bool confirm = false;
    int camKind = 0;   // TPCAM, null read as 0
};

// A card row looked up by its code number.
struct CardRow
{
    int n = 0;
    int kind = 0;
    QString fName;
    int level = 0;
    QDateTime expires;   // the validity end; invalid when the card has none
};

// Whether a card's validity end has passed at `now` (a card without one never ends).
bool cardExpired(const QDateTime &expires, const QDateTime &now);

// The holder of a card.
struct Holder
{
    int userId = 0;
    QString indication;
    QString fName, sName, mName;
    int kind = 0;
    QVariant departmentId, professionId;   // invalid when null
    QString tabN;
    QString kindOpis;
};

// What a card presented to confirm a pass is worth, as the database holds it at that moment.
enum class Confirmation {
    Accepted,       // the card of a person entitled to confirm, valid
    NotConfirmer,   // no such card, or nobody entitled to confirm holds it
    Lost,           // a card written off as lost or faulty
    Blocked,        // the holder may confirm, but the card is blocked
    Expired,        // the holder may confirm, but the card's validity has ended
};

// Another terminal where a person is registered as in.
struct OtherPresence
{
    QString terminalName;
    QDateTime dataReg;
};

// One pass to record: the pass-event row, the stop frame (JPEG bytes, may be empty) and the
// presence row of the terminal.
struct PassRecord
{
    int cliN = 0;
    int evN = 7;         // 7 entry, 8 exit
    int userId = 0;
    QString numKd;       // the card text as read
    QString tabN;
    QString cliText;     // surname and initials / department / job (cut to 64)
    QDateTime dt;        // when the card was read
    QDateTime dtNow;     // when the row is written
    int termId = 0;
    QString termName;
    QByteArray stopFrame;
};

// What became of a pass.
struct PassResult
{
    enum Kind {
        Recorded,   // committed: the pass-event row and its presence row are in the database
        Failed,     // rolled back: nothing of it is in the database
        Unknown,    // the connection broke while committing: settle it by `n` once it is back (settlePass)
    };
    Kind kind = Failed;
    int n = 0;                   // LOGTAB.N drawn (0 when none was drawn)
    bool connectionLost = false;
    bool stopFrameStored = false;
    bool recordedBefore = false; // settlePass: the lost commit had gone through after all
    QString error;               // the engine's text of a failure
};

constexpr int EventEntry = 7;
constexpr int EventExit = 8;
constexpr int NoAccessLevel = 32;
inline const QString LostCardName = QStringLiteral("Карта утеряна (неисправна)");
inline const QString FreeCardName = QStringLiteral("Свободная карта");
inline const QString BlockedCardText = QStringLiteral("Карта заблокирована!");
inline const QString ExpiredCardText = QStringLiteral("Срок действия карты истёк!");

QString eventText(int evN);
// Surname and initials: "Иванов И.П." (an empty name part still gets its full stop).
QString shortName(const QString &fName, const QString &sName, const QString &mName);
// The CLI_TEXT of a pass-event row: short name / department / job, cut to 64 characters.
QString passClientText(const QString &shortName, const QString &dep, const QString &job);
// A card text as the reader gives it is one to eight hexadecimal digits.
bool isCardText(const QString &text);
// A database failure met in the settings, `what` failed. The watchdog does not run while the
// settings are open, so a lost connection is not restored by trying again there: the text says
// how the terminal gets it back instead of the office program's "try again".
QString settingsFailureText(const QString &what, const db::Error &e);

class TMainDM
{
public:
    TMainDM();
    ~TMainDM();
    TMainDM(const TMainDM &) = delete;
    TMainDM &operator=(const TMainDM &) = delete;

    db::Connection pFIBdbUrv;
    db::Transaction pFIBTrUrvSel;   // reading, read committed
    db::Transaction pFIBTrUpd;      // the registration's writing transaction

    // Seconds a database call of the terminal may go without an answer from the server before
    // the connection is given up as lost: a server that stops answering without dropping the
    // connection would otherwise hold the window until the network gives up (many minutes).
    int serverPatienceSec = 10;
    // Whether database work of this module is under way and waiting for the server: the window
    // keeps repainting and its timers run meanwhile, and they must not start work of their own.
    bool waitingForServer() const noexcept { return m_patience > 0; }
    // Seconds the program's end waits for the server to answer before it lets go of the
    // attachment without it (a server that does not answer is cut, and rolls back by itself).
    static constexpr int EndPatienceSec = 2;
    // Called with true once a call has waited a moment for the server's answer, and with false
    // when the wait is over: the window says meanwhile that the server is being waited for.
    std::function<void(bool waiting)> waitShown;
    // The program ends: the call waiting for the server (if any) ends at once as a lost
    // connection, and every later call fails at once, without a word to the server.
    void stopCalls();
    bool callsStopped() const noexcept { return m_callsStopped; }

    // While an object lives, the database calls of the GUI thread (this module's and those of
    // datasets on its connection) wait for the server without freezing the window, and a call
    // left without an answer for `serverPatienceSec` cuts the connection on this side, so it
    // ends as a lost connection and the terminal's usual way back takes over. Nested objects
    // share the outer one's wait. Where a person waits in a window of his own (the settings,
    // the find dialog), `askStop` asks him after each patience whether to stop (seconds waited;
    // true stops); without it the call is given up by itself.
    class Patience
    {
    public:
        explicit Patience(TMainDM &dm, std::function<bool(int waitedSec)> askStop = {}, int patienceSec = 0);
        ~Patience();
        Patience(const Patience &) = delete;
        Patience &operator=(const Patience &) = delete;

    private:
        TMainDM &m_dm;
        std::unique_ptr<db::ServerWait> m_wait;
    };

    // Attaches; throws db::Error.
    void connect(const db::ConnectParams &params);
    void disconnect() noexcept;
    bool isConnected() const noexcept { return pFIBdbUrv.isOpen(); }
    // The watchdog's probe: the parameter table answers.
    bool probe() noexcept;
    // Throws db::Error when the attached database is not this system's (no parameter table).
    void checkKorvDatabase();

    // Drops the old pass-number trigger and creates the stop-frame table when missing; each
    // step's failure is ignored. Returns the steps that were executed, for the log.
    QStringList applySchemaFixes();

    QString FindNDep(int code);
    QString FindNJob(int code);

    // The first row in NAIM order whose computer name equals `host` without regard to case.
    std::optional<TerminalRow> findTerminal(const QString &host);
    std::optional<TerminalRow> terminalByCode(int code);
    std::optional<CardRow> findCard(qint32 code);
    std::optional<Holder> findHolder(int cliN);
    QByteArray photo(int userId);
    // The card of text `numKd` presented to confirm a pass at `now`: it confirms when its holder
    // may confirm (TOPER = 1, not of the dismissed kind) and the card is neither blocked (level
    // 32) nor past its validity end.
    Confirmation confirmation(const QString &numKd, const QDateTime &now);
    // The first presence row of the person at another terminal.
    std::optional<OtherPresence> otherPresence(int userId, int termId);

    // The camera columns of a terminal row (kind, address, path, credentials, crop, quality;
    // nulls read as 0, quality as 100); the settings file's device and format stay -1.
    CameraSettings cameraSettings(int termCode);
    // Writes the camera kind, the IP-camera columns, the crop and the quality of the row and
    // commits at once.
    void saveCameraSettings(int termCode, const CameraSettings &s);

    // Whether the pass table holds a pass of card `cliN` read at or after `at`.
    bool passSince(int cliN, const QDateTime &at);
    // The latest pass terminal `termId` wrote at or after `since` (by the moment it was
    // written): its card and that moment.
    std::optional<std::pair<int, QDateTime>> lastPassWritten(int termId, const QDateTime &since);

    // Records one pass in one transaction: the next G_LOGTAB_N, the LOGTAB row, the stop
    // frame (its failure leaves the pass without a frame), the presence row. A failure rolls
    // everything back at once.
    PassResult writePass(const PassRecord &rec);
    // Settles a pass whose commit was cut off (writePass answered Unknown with number `n`) by
    // writing it again under the same LOGTAB.N: Recorded when the lost commit had gone through
    // (`recordedBefore`) or this write went through in its place; Unknown while the lost
    // transaction is still alive on the server (or the connection is gone again); Failed when
    // the write fails otherwise. Never leaves the pass twice in the table.
    // `lockTimeoutSec` bounds the wait for a lost transaction still alive (0: do not wait).
    PassResult settlePass(const PassRecord &rec, int n, int lockTimeoutSec);

private:
    void insertPassRows(const PassRecord &rec, int n, PassResult &res);
    void commitPass(PassResult &res);
    // Whether a committed pass-event row has number `n`.
    bool passCommitted(int n);
    int m_patience = 0;
    db::ServerWait *m_wait = nullptr;   // the outermost patience's wait
    bool m_callsStopped = false;
    db::Query &query(std::unique_ptr<db::Query> &slot, db::Transaction &tr, const QString &sql);
    std::unique_ptr<db::Query> m_qNDep, m_qNJob, m_qCli, m_qUser, m_qPhoto, m_qCheck, m_qSeq, m_qInsL, m_qArc, m_qDel,
        m_qAddT, m_qProbe, m_qConfirm;
};

} // namespace term
