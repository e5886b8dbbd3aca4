/*
 * Carries the terminal's database work: lookups run in the reading transaction pFIBTrUrvSel,
 * passes are written in pFIBTrUpd, and schema fixes and camera settings use short transactions of
 * their own. Calls to the server are made under a Patience, which limits the wait for an answer;
 * nested ones share the outermost. Frequent statements are built on first use and kept in slots
 * until disconnect empties them. A pass goes through writePass; when the connection breaks during
 * its commit the outcome is Unknown, and settlePass later repeats it under the same number, so
 * that it ends up recorded once.
 */
#include "terminal/TMainDM.h"

#include "db/Query.h"
#include "db/ServerWait.h"
#include "terminal/PassTrace.h"

#include <QRegularExpression>

#include <optional>

namespace term {

QString eventText(int evN)
{
    return evN == EventEntry ? QStringLiteral("Вход с ключом") : QStringLiteral("Выход с ключом");
}

// For a lost connection the server's own text is left out and the user is told to close the
// settings and open them again; other errors show that text under the heading.
QString settingsFailureText(const QString &what, const db::Error &e)
{
    if (!e.isConnectionLost())
        return what + QLatin1Char('\n') + e.userText();
    return what + QLatin1Char('\n')
        + QStringLiteral("Связь с базой данных потеряна. Пока открыто окно настроек, терминал её не восстанавливает: "
                         "нажмите \"Отмена\" и откройте настройки снова, терминал сначала восстановит связь.");
}

// "Abc", "Def" and "Ghi" give "Abc D.G."; with the last two empty the dots remain: "Abc ..".
QString shortName(const QString &fName, const QString &sName, const QString &mName)
{
    return fName + QLatin1Char(' ') + sName.left(1) + QLatin1Char('.') + mName.left(1) + QLatin1Char('.');
}

// Joins name, department and job with slashes. The cut at 64 characters, the same as for CLI_TEXT
// in insertPassRows, takes from the end, so the job is lost before the name.
QString passClientText(const QString &shortName, const QString &dep, const QString &job)
{
    const QString s = shortName + QLatin1Char('/') + dep.trimmed() + QLatin1Char('/') + job.trimmed();
    return s.left(64);
}

// A card without a valid expiry date never expires, and one that expires exactly at now still
// counts as good.
bool cardExpired(const QDateTime &expires, const QDateTime &now)
{
    return expires.isValid() && expires < now;
}

// Accepts one to eight hexadecimal digits in either case: "1a2B" passes, an empty text or
// "123456789" does not.
bool isCardText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    return re.match(text).hasMatch();
}

TMainDM::TMainDM()
    : pFIBTrUrvSel(pFIBdbUrv, db::TransactionParams::reading())
    , pFIBTrUpd(pFIBdbUrv, db::TransactionParams::update(5))
{
}

TMainDM::~TMainDM()
{
    disconnect();
}

// Only the outermost Patience creates a ServerWait, so its askStop and time limit rule all calls
// nested in it. Example: a dialog makes one and m_patience goes from 0 to 1; the one inside
// cameraSettings raises it to 2 and returns here, its own arguments unused.
TMainDM::Patience::Patience(TMainDM &dm, std::function<bool(int waitedSec)> askStop, int patienceSec)
    : m_dm(dm)
{
    if (m_dm.m_patience++ > 0)
        return;
    // No one to ask at a checkpoint: a guard waiting at the door is told the connection is
    // lost, and the pass in hand is kept until the server answers again.
    if (!askStop)
        askStop = [](int seconds) {
            qCWarning(lcPass, "no answer from the server for %d s: the connection is given up", seconds);
            return true;
        };
    m_wait = std::make_unique<db::ServerWait>(m_dm.pFIBdbUrv, patienceSec > 0 ? patienceSec : m_dm.serverPatienceSec,
                                              std::move(askStop));
    m_wait->setWaitShown([&dm](bool waiting) {
        qCInfo(lcPass, waiting ? "waiting for the server" : "wait for the server over");
        if (dm.waitShown)
            dm.waitShown(waiting);
    });
    // Lets stopCalls reach the wait that is in progress.
    m_dm.m_wait = m_wait.get();
    // A stop asked for earlier also holds for later calls: each new outermost wait starts out
    // stopped.
    if (m_dm.m_callsStopped)
        m_wait->stop();
}

// Only the outermost object owns a wait. The shared pointer is cleared before that wait is
// destroyed, so stopCalls cannot reach a dead one; nested objects just lower the count.
TMainDM::Patience::~Patience()
{
    if (m_wait)
        m_dm.m_wait = nullptr;
    m_wait.reset();
    --m_dm.m_patience;
}

void TMainDM::stopCalls()
{
    // Set before the branch, because the Patience made below looks at this flag to stop itself.
    m_callsStopped = true;
    if (m_wait)
        m_wait->stop();
    else {
        const Patience cut(*this);   // made stopped: the attachment is cut now
    }
}

void TMainDM::connect(const db::ConnectParams &params)
{
    // Must come before the Patience below: inside it, the short EndPatienceSec limit of disconnect
    // would be ignored in favour of the usual one.
    disconnect();
    const Patience patience(*this);
    pFIBdbUrv.open(params);
}

// Takes the connection down in a fixed order: test the server, free the statements, roll back both
// transactions, close. It may be called with nothing open; the test is then skipped.
void TMainDM::disconnect() noexcept
{
    {
        // Optional, so that it is made only for an open attachment and still lasts until the
        // statements are freed.
        std::optional<Patience> patience;
        if (pFIBdbUrv.isOpen()) {
            // The rollbacks and the detach below wait for the server as long as it takes: one
            // that does not answer within a moment is cut first, so they end at once (the server
            // rolls back by itself what was not committed).
            patience.emplace(*this, std::function<bool(int)>(), EndPatienceSec);
            // The answer is of no interest; the query is there to run into the time limit if the
            // server is silent. Everything is caught, since an exception leaving a noexcept
            // function would end the program.
            try {
                db::Query q(pFIBdbUrv, pFIBTrUrvSel, QStringLiteral("select 1 from RDB$DATABASE"));
                q.scalar();
            } catch (...) {
            }
        }
        // Statements first: they belong to the attachment that goes.
        for (auto *slot : {&m_qNDep, &m_qNJob, &m_qCli, &m_qUser, &m_qPhoto, &m_qCheck, &m_qSeq, &m_qInsL, &m_qArc,
                           &m_qDel, &m_qAddT, &m_qProbe, &m_qConfirm})
            slot->reset();
    }
    pFIBTrUpd.rollback();
    pFIBTrUrvSel.rollback();
    pFIBdbUrv.close();
}

// Builds the statement on the first call and returns the kept one afterwards. From then on tr and
// sql are ignored, so a slot must always be used with the same transaction and text. A new slot
// also has to join the list in disconnect, or its statement would outlive the attachment.
db::Query &TMainDM::query(std::unique_ptr<db::Query> &slot, db::Transaction &tr, const QString &sql)
{
    if (!slot)
        slot = std::make_unique<db::Query>(pFIBdbUrv, tr, sql);
    return *slot;
}

// Tells whether the server really answers, by reading a table rather than trusting isOpen(). An
// empty table also counts as an answer; any exception means false.
bool TMainDM::probe() noexcept
{
    const Patience patience(*this);
    if (!pFIBdbUrv.isOpen())
        return false;
    try {
        db::Query &q = query(m_qProbe, pFIBTrUrvSel, QStringLiteral("select TFire from KORV_PARAMS"));
        q.exec();
        q.next();
        q.close();
        return true;
    } catch (...) {
        return false;
    }
}

// Names every table in one select, so the server refuses the statement if one of them is missing,
// and the error goes to the caller. "1 = 0" keeps rows from being counted.
void TMainDM::checkKorvDatabase()
{
    const Patience patience(*this);
    db::Query q(pFIBdbUrv, pFIBTrUrvSel,
                QStringLiteral("select count(*) from KORV_PARAMS, KORV_TERMINAL, KORV_IN_TERMINAL, LOGTAB, CLITAB, "
                               "PERSONNEL where 1 = 0"));
    q.scalar();
}

// Returns the statements that were carried out. Each fix has its own try block, so one that the
// server refuses is left out of the list and does not hold back the other.
QStringList TMainDM::applySchemaFixes()
{
    const Patience patience(*this);
    QStringList done;
    // The terminal draws LOGTAB.N itself; an old trigger that draws it again must go.
    try {
        db::Query q(pFIBdbUrv, pFIBTrUrvSel,
                    QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'TR_LOGTAB_N'"));
        if (q.scalar().isValid()) {
            q.close();
            // The change needs a transaction of its own, as pFIBTrUrvSel was set up for reading.
            db::Transaction tr(pFIBdbUrv);
            tr.start();
            pFIBdbUrv.executeImmediate(QStringLiteral("drop trigger TR_LOGTAB_N"), tr);
            tr.commit();
            done << QStringLiteral("drop trigger TR_LOGTAB_N");
        }
    } catch (const db::Error &) {
    }
    try {
        if (!pFIBdbUrv.hasRelation(QStringLiteral("ARC_IN_OUT"), QStringLiteral("NLOG"))) {
            db::Transaction tr(pFIBdbUrv);
            tr.start();
            pFIBdbUrv.executeImmediate(
                QStringLiteral("create table ARC_IN_OUT (NLOG INTEGER, USER_ID INTEGER, PHOTO BLOB SUB_TYPE 0 SEGMENT SIZE 80)"),
                tr);
            tr.commit();
            done << QStringLiteral("create table ARC_IN_OUT");
        }
    } catch (const db::Error &) {
    }
    pFIBTrUrvSel.commit();
    return done;
}

// Returns the short NAME, not FULL_NAME; an unknown code gives an empty string.
QString TMainDM::FindNDep(int code)
{
    const Patience patience(*this);
    db::Query &q = query(m_qNDep, pFIBTrUrvSel, QStringLiteral("select CODE, NAME, FULL_NAME from DEPARTMENT where CODE = :pCD"));
    q.setParam(QStringLiteral("pCD"), code);
    q.exec();
    const QString s = q.next() ? q.value(1).toString() : QString();
    q.close();
    return s;
}

QString TMainDM::FindNJob(int code)
{
    const Patience patience(*this);
    db::Query &q = query(m_qNJob, pFIBTrUrvSel, QStringLiteral("select NAME from PROFESSION where PROFESSION_ID = :pCD"));
    q.setParam(QStringLiteral("pCD"), code);
    const QString s = q.scalar().toString();
    q.close();
    return s;
}

namespace {
// Reads by column name, so both terminal queries can share it. The query must stand on a row.
// CONFIRM counts as set only when it is exactly 1.
TerminalRow terminalOf(const db::Query &q)
{
    TerminalRow t;
    t.code = q.value(QStringLiteral("CODE")).toInt();
    t.naim = q.value(QStringLiteral("NAIM")).toString();
    t.comp = q.value(QStringLiteral("COMP")).toString();
    t.confirm = q.value(QStringLiteral("CONFIRM")).toInt() == 1;
    t.camKind = q.value(QStringLiteral("TPCAM")).toInt();
    return t;
}
} // namespace

// Compares the computer name here, in upper case on both sides, so "Gate1" finds "GATE1". If
// several terminals carry the same COMP, the first by NAIM is taken.
std::optional<TerminalRow> TMainDM::findTerminal(const QString &host)
{
    const Patience patience(*this);
    db::Query q(pFIBdbUrv, pFIBTrUrvSel,
                QStringLiteral("select CODE, NAIM, COMP, SNS_N, CONFIRM, TPCAM from KORV_TERMINAL order by NAIM"));
    q.exec();
    const QString want = host.toUpper();
    while (q.next()) {
        // An empty host matches nothing; otherwise it would pick the first terminal whose COMP is
        // empty.
        if (q.value(QStringLiteral("COMP")).toString().toUpper() == want && !want.isEmpty()) {
            TerminalRow t = terminalOf(q);
            q.close();
            return t;
        }
    }
    return std::nullopt;
}

std::optional<TerminalRow> TMainDM::terminalByCode(int code)
{
    const Patience patience(*this);
    db::Query q(pFIBdbUrv, pFIBTrUrvSel,
                QStringLiteral("select CODE, NAIM, COMP, SNS_N, CONFIRM, TPCAM from KORV_TERMINAL where CODE = :pTerm"));
    q.setParam(QStringLiteral("pTerm"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    TerminalRow t = terminalOf(q);
    q.close();
    return t;
}

// Looks the card up by its code. The left join keeps cards that have no expiry row.
std::optional<CardRow> TMainDM::findCard(qint32 code)
{
    const Patience patience(*this);
    db::Query &q = query(m_qCli, pFIBTrUrvSel,
                         QStringLiteral("select C.N, C.CLI_KIND, C.F_NAME, C.LEVEL_KD, E.EXPDATETIME from CLITAB C "
                                        "left join CLI_EXPIRE E on E.CLI_N = C.N where C.CODE = :pCD"));
    q.setParam(QStringLiteral("pCD"), qlonglong(code));
    q.exec();
    if (!q.next()) {
        q.close();
        return std::nullopt;
    }
    CardRow c;
    c.n = q.value(0).toInt();
    c.kind = q.value(1).toInt();
    c.fName = q.value(2).toString();
    c.level = q.value(3).toInt();
    // Without a date the field stays unset, which cardExpired takes as no expiry.
    if (!q.isNull(4))
        c.expires = q.value(4).toDateTime();
    q.close();
    return c;
}

// The argument is the card's row number, CardRow::n, not the code read from the card. A holder
// whose kind is absent from CLITYPES is still found, only without a kind description.
std::optional<Holder> TMainDM::findHolder(int cliN)
{
    const Patience patience(*this);
    db::Query &q = query(m_qUser, pFIBTrUrvSel,
                         QStringLiteral("select P.USER_ID, P.INDICATION, P.F_NAME, P.S_NAME, P.M_NAME, P.CLI_KIND, "
                                        "P.DEPARTMENT_ID, P.PROFESSION_ID, P.TABN, T.KIND_OPIS "
                                        "from PERSONNEL P left join CLITYPES T on T.CLI_KIND = P.CLI_KIND "
                                        "where P.CLI_N = :pN"));
    q.setParam(QStringLiteral("pN"), cliN);
    q.exec();
    if (!q.next()) {
        q.close();
        return std::nullopt;
    }
    Holder h;
    h.userId = q.value(0).toInt();
    h.indication = q.value(1).toString();
    h.fName = q.value(2).toString();
    h.sName = q.value(3).toString();
    h.mName = q.value(4).toString();
    h.kind = q.value(5).toInt();
    // Kept as the raw database values, so that a missing department or profession can be told from
    // code 0.
    h.departmentId = q.value(6);
    h.professionId = q.value(7);
    h.tabN = q.value(8).toString();
    h.kindOpis = q.value(9).toString();
    q.close();
    return h;
}

// Returns an empty array when the user has no photo row.
QByteArray TMainDM::photo(int userId)
{
    const Patience patience(*this);
    db::Query &q = query(m_qPhoto, pFIBTrUrvSel, QStringLiteral("select PHOTO from PERSONNEL_PHOTOS where USER_ID = :pUID"));
    q.setParam(QStringLiteral("pUID"), userId);
    const QByteArray b = q.scalar().toByteArray();
    q.close();
    return b;
}

// Judges whether the card's holder may confirm passes. The conditions on PERSONNEL stand in the
// join, not in the where clause, so a known card gives a row even without a suitable holder, with
// USER_ID null; that is what lets a lost card be recognised. "nulls last" puts a suitable holder
// first if there are several rows.
Confirmation TMainDM::confirmation(const QString &numKd, const QDateTime &now)
{
    const Patience patience(*this);
    db::Query &q = query(m_qConfirm, pFIBTrUrvSel,
                         QStringLiteral("select C.F_NAME, coalesce(C.LEVEL_KD, 0), E.EXPDATETIME, P.USER_ID "
                                        "from CLITAB C left join CLI_EXPIRE E on E.CLI_N = C.N "
                                        "left join PERSONNEL P on P.CLI_N = C.N and P.TOPER = 1 "
                                        "and coalesce(P.CLI_KIND, 0) <> coalesce((select first 1 TFIRE from KORV_PARAMS), 4) "
                                        "where C.NUM_KD = :pKD order by P.USER_ID nulls last"));
    q.setParam(QStringLiteral("pKD"), numKd);
    q.exec();
    Confirmation c = Confirmation::NotConfirmer;
    // The order decides the answer when several reasons apply: a lost card is reported as Lost
    // even without a holder, and a card both blocked and expired as Blocked. A card number not
    // found stays NotConfirmer.
    if (q.next()) {
        if (q.value(0).toString() == LostCardName)
            c = Confirmation::Lost;
        else if (q.isNull(3))
            c = Confirmation::NotConfirmer;
        else if (q.value(1).toInt() >= NoAccessLevel)
            c = Confirmation::Blocked;
        else if (cardExpired(q.isNull(2) ? QDateTime() : q.value(2).toDateTime(), now))
            c = Confirmation::Expired;
        else
            c = Confirmation::Accepted;
    }
    q.close();
    return c;
}

// Finds a terminal other than termId where the user is still registered as present. With several
// such rows the first one delivered is used, as the query sets no order.
std::optional<OtherPresence> TMainDM::otherPresence(int userId, int termId)
{
    const Patience patience(*this);
    db::Query &q = query(m_qCheck, pFIBTrUrvSel,
                         QStringLiteral("select I.TERM_ID, I.DATA_REG, T.NAIM from KORV_IN_TERMINAL I "
                                        "join KORV_TERMINAL T on I.TERM_ID = T.CODE "
                                        "where I.USER_ID = :pUID and I.TERM_ID <> :pTerm"));
    q.setParam(QStringLiteral("pUID"), userId);
    q.setParam(QStringLiteral("pTerm"), termId);
    q.exec();
    if (!q.next()) {
        q.close();
        return std::nullopt;
    }
    OtherPresence p{q.value(2).toString(), q.value(1).toDateTime()};
    q.close();
    return p;
}

// An unknown terminal code gives default settings, not an error.
CameraSettings TMainDM::cameraSettings(int termCode)
{
    const Patience patience(*this);
    db::Query q(pFIBdbUrv, pFIBTrUrvSel,
                QStringLiteral("select TPCAM, IP_ADDR_CAM, SNAPSHOTFILE, C_USER, C_PSW, X1, X2, Y1, Y2, PRESSURE "
                               "from KORV_TERMINAL where CODE = :pTerm"));
    q.setParam(QStringLiteral("pTerm"), termCode);
    q.exec();
    CameraSettings s;
    if (!q.next())
        return s;
    s.kind = q.value(0).toInt();
    s.address = q.value(1).toString();
    s.snapshotPath = q.value(2).toString();
    s.user = q.value(3).toString();
    s.password = q.value(4).toString();
    // The select lists both X values before both Y values, so the crop is filled as X1, X2, Y1,
    // Y2, not as corner pairs.
    s.crop = {q.value(5).toInt(), q.value(6).toInt(), q.value(7).toInt(), q.value(8).toInt()};
    // A terminal with no stored quality gets 100, the top of the range that saveCameraSettings
    // allows.
    s.quality = q.isNull(9) ? 100 : q.value(9).toInt();
    q.close();
    return s;
}

// Writes all camera columns in a transaction of its own, so pFIBTrUpd and a pass in it are not
// touched. Errors go to the caller. A code that matches no terminal changes nothing and raises no
// error.
void TMainDM::saveCameraSettings(int termCode, const CameraSettings &s)
{
    const Patience patience(*this);
    db::Transaction tr(pFIBdbUrv);
    db::TransactionGuard guard(tr);
    db::Query q(pFIBdbUrv, tr,
                QStringLiteral("update KORV_TERMINAL set TPCAM = :pCAM, IP_ADDR_CAM = :pIP, SNAPSHOTFILE = :pSNAP, "
                               "C_USER = :pUSER, C_PSW = :pPSW, X1 = :pX1, X2 = :pX2, Y1 = :pY1, Y2 = :pY2, "
                               "PRESSURE = :pPRESS where CODE = :pTerm"));
    q.setParam(QStringLiteral("pCAM"), s.kind);
    // Texts are shortened to fixed lengths before they are sent: of a 30-character address the
    // first 25 characters are stored.
    q.setParam(QStringLiteral("pIP"), s.address.left(25));
    q.setParam(QStringLiteral("pSNAP"), s.snapshotPath.left(100));
    q.setParam(QStringLiteral("pUSER"), s.user.left(50));
    q.setParam(QStringLiteral("pPSW"), s.password.left(50));
    q.setParam(QStringLiteral("pX1"), s.crop.x1);
    q.setParam(QStringLiteral("pX2"), s.crop.x2);
    q.setParam(QStringLiteral("pY1"), s.crop.y1);
    q.setParam(QStringLiteral("pY2"), s.crop.y2);
    // Quality is held to 1..100: 0 is stored as 1, 150 as 100.
    q.setParam(QStringLiteral("pPRESS"), std::clamp(s.quality, 1, 100));
    q.setParam(QStringLiteral("pTerm"), termCode);
    q.exec();
    guard.commit();
}

// Writes the rows of one pass into pFIBTrUpd, which the caller must have started; committing and
// rolling back are the caller's job too. The LOGTAB row goes first, so a number already taken
// shows up before anything else is written. settlePass relies on that.
void TMainDM::insertPassRows(const PassRecord &rec, int n, PassResult &res)
{
    db::Query &ins = query(
        m_qInsL, pFIBTrUpd,
        QStringLiteral("insert into LOGTAB (N, DT, LOGTYPE, EV_N, OBJ_N, POBJ_T, POBJ_N, CLI_N, USER_ID, EV_TEXT, "
                       "CLI_TEXT, POBJ_TEXT, NUM_KD, NUMBER_, DTNOW, OBJ_TEXT) values (:pN, :pDt, :pLTp, :pEvN, 0, 0, "
                       ":pSNSN, :pCliN, :pUID, :pEvText, :pCliText, :pObjText, :pNumKd, :pTab, :pNow, 'Не определен')"));
    ins.setParam(QStringLiteral("pN"), n);
    ins.setParam(QStringLiteral("pDt"), rec.dt);
    ins.setParam(QStringLiteral("pLTp"), QStringLiteral("I"));
    ins.setParam(QStringLiteral("pEvN"), rec.evN);
    ins.setParam(QStringLiteral("pSNSN"), rec.termId);
    ins.setParam(QStringLiteral("pCliN"), rec.cliN);
    ins.setParam(QStringLiteral("pUID"), rec.userId);
    ins.setParam(QStringLiteral("pEvText"), eventText(rec.evN));
    ins.setParam(QStringLiteral("pCliText"), rec.cliText.left(64));
    ins.setParam(QStringLiteral("pObjText"), rec.termName.left(64));
    ins.setParam(QStringLiteral("pNumKd"), rec.numKd.left(8));
    ins.setParam(QStringLiteral("pTab"), rec.tabN.left(32));
    ins.setParam(QStringLiteral("pNow"), rec.dtNow);
    ins.exec();

    if (n > 0 && !rec.stopFrame.isEmpty()) {
        // A pass is never refused for its picture: a failed insert leaves nothing behind
        // (each statement is undone on its own) and the pass goes on without a frame.
        try {
            db::Query &arc = query(m_qArc, pFIBTrUpd,
                                   QStringLiteral("insert into ARC_IN_OUT (NLOG, USER_ID, PHOTO) values (:pN, :pUID, :pPHOTO)"));
            arc.setParam(QStringLiteral("pN"), n);
            arc.setParam(QStringLiteral("pUID"), rec.userId);
            arc.setParam(QStringLiteral("pPHOTO"), rec.stopFrame);
            arc.exec();
            res.stopFrameStored = true;
        } catch (const db::Error &e) {
            // After a lost connection the pass cannot go on without its frame, so this error is
            // passed to the caller.
            if (e.isConnectionLost())
                throw;
        }
    }

    // The old presence row goes on entry as well as on exit. A second entry in a row therefore
    // replaces the time and adds no second row, and an exit without an entry simply deletes
    // nothing.
    db::Query &del = query(m_qDel, pFIBTrUpd,
                           QStringLiteral("delete from KORV_IN_TERMINAL where USER_ID = :pUID and TERM_ID = :pTerm"));
    del.setParam(QStringLiteral("pUID"), rec.userId);
    del.setParam(QStringLiteral("pTerm"), rec.termId);
    del.exec();
    if (rec.evN == EventEntry) {
        db::Query &add = query(m_qAddT, pFIBTrUpd,
                               QStringLiteral("insert into KORV_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID) "
                                              "values (:pUID, :pDT, :pTerm)"));
        add.setParam(QStringLiteral("pUID"), rec.userId);
        add.setParam(QStringLiteral("pDT"), rec.dt);
        add.setParam(QStringLiteral("pTerm"), rec.termId);
        add.exec();
    }
}

// Ends the transaction and sets the result. If the connection breaks during the commit, the server
// may or may not have completed it, so the result is Unknown; any other error means Failed.
void TMainDM::commitPass(PassResult &res)
{
    try {
        pFIBTrUpd.commit();
        res.kind = PassResult::Recorded;
    } catch (const db::Error &e) {
        res.connectionLost = e.isConnectionLost();
        res.error = e.message();
        res.kind = res.connectionLost ? PassResult::Unknown : PassResult::Failed;
        pFIBTrUpd.rollback();
        // The frame went in with the same transaction, so it can no longer be reported as stored.
        res.stopFrameStored = false;
    }
}

PassResult TMainDM::writePass(const PassRecord &rec)
{
    const Patience patience(*this);
    PassResult res;
    try {
        // A transaction still open from an earlier failure is never carried into this one.
        pFIBTrUpd.rollback();
        pFIBTrUpd.start();
        // The generator works outside the transaction: a number drawn for a pass that is rolled
        // back is not given out again, so LOGTAB.N may have gaps.
        db::Query &seq = query(m_qSeq, pFIBTrUpd, QStringLiteral("select GEN_ID(G_LOGTAB_N, 1) LN from RDB$DATABASE"));
        res.n = seq.scalar().toInt();
        seq.close();
        insertPassRows(rec, res.n, res);
    } catch (const db::Error &e) {
        pFIBTrUpd.rollback();
        // The commit was not yet sent, so nothing of the pass can stand. That is why the result is
        // Failed even with the connection lost, whereas commitPass has to say Unknown.
        res.kind = PassResult::Failed;
        res.connectionLost = e.isConnectionLost();
        res.error = e.message();
        res.stopFrameStored = false;
        return res;
    }
    commitPass(res);
    return res;
}

// The moment itself is included: a pass with DT equal to at counts.
bool TMainDM::passSince(int cliN, const QDateTime &at)
{
    const Patience patience(*this);
    db::Query q(pFIBdbUrv, pFIBTrUrvSel, QStringLiteral("select first 1 1 from LOGTAB where CLI_N = :pCliN and DT >= :pDt"));
    q.setParam(QStringLiteral("pCliN"), cliN);
    q.setParam(QStringLiteral("pDt"), at);
    return q.scalar().isValid();
}

// Returns the card's row number and the writing time of the newest entry or exit at this terminal.
// Passes written at the same moment are told apart by the higher N.
std::optional<std::pair<int, QDateTime>> TMainDM::lastPassWritten(int termId, const QDateTime &since)
{
    const Patience patience(*this);
    // A pass is written within a day of its card's read: the read moment bounds the search.
    db::Query q(pFIBdbUrv, pFIBTrUrvSel,
                QStringLiteral("select first 1 CLI_N, DTNOW from LOGTAB where DT >= :pDt and DTNOW >= :pSince "
                               "and POBJ_N = :pTerm and EV_N in (7, 8) order by DTNOW desc, N desc"));
    // DT may lie up to a day before since: for 08:00 today the search starts at 08:00 yesterday.
    q.setParam(QStringLiteral("pDt"), since.addDays(-1));
    q.setParam(QStringLiteral("pSince"), since);
    q.setParam(QStringLiteral("pTerm"), termId);
    q.exec();
    std::optional<std::pair<int, QDateTime>> last;
    if (q.next())
        last = std::make_pair(q.value(0).toInt(), q.value(1).toDateTime());
    q.close();
    return last;
}

// Makes no Patience of its own and relies on the caller's; settlePass holds one around it.
bool TMainDM::passCommitted(int n)
{
    // The reading transaction sees committed rows only.
    db::Query q(pFIBdbUrv, pFIBTrUrvSel, QStringLiteral("select 1 from LOGTAB where N = :pN"));
    q.setParam(QStringLiteral("pN"), n);
    return q.scalar().isValid();
}

// Settles a pass that writePass left Unknown by writing it again under the same number n. Recorded
// means that it is there, with recordedBefore set if the first attempt had gone through after all.
// Unknown means that this cannot be told yet, and the same n has to be settled again. Failed means
// that the server refused the rows for another reason.
PassResult TMainDM::settlePass(const PassRecord &rec, int n, int lockTimeoutSec)
{
    const Patience patience(*this);
    PassResult res;
    res.n = n;
    const db::TransactionParams usual = pFIBTrUpd.params();
    db::TransactionParams waiting = usual;
    // With 5 the insert waits up to five seconds for the other transaction; with 0 it does not
    // wait.
    waiting.wait = lockTimeoutSec > 0;
    waiting.lockTimeoutSec = lockTimeoutSec;
    pFIBTrUpd.rollback();
    pFIBTrUpd.setParams(waiting);
    // Puts the usual parameters back on every way out, returns and exceptions alike, so the next
    // writePass does not inherit this lock timeout.
    struct Restore
    {
        db::Transaction &tr;
        db::TransactionParams p;
        ~Restore() { tr.setParams(p); }
    } restore{pFIBTrUpd, usual};
    try {
        pFIBTrUpd.rollback();
        pFIBTrUpd.start();
        // The pass-event number is the table's key: while the lost transaction is alive this
        // insert waits for it; once it has committed the insert fails on the key, and once it
        // has been rolled back the insert stands in for it. Either way the pass is there once.
        insertPassRows(rec, n, res);
    } catch (const db::Error &e) {
        pFIBTrUpd.rollback();
        res.stopFrameStored = false;
        res.error = e.message();
        res.connectionLost = e.isConnectionLost();
        if (e.hasCode(db::code::UniqueKey) || e.hasCode(db::code::DuplicateValue)) {
            // The number is also taken while the lost transaction is still alive on the server
            // (its rows may yet be undone): only a committed row means the pass is there.
            try {
                if (passCommitted(n)) {
                    res.kind = PassResult::Recorded;
                    res.recordedBefore = true;
                    // The key error was the expected sign of success here, so it is not reported.
                    res.error.clear();
                } else {
                    res.kind = PassResult::Unknown;
                }
            } catch (const db::Error &again) {
                // The check itself failed, so its error replaces the key error and the pass stays
                // open.
                res.kind = PassResult::Unknown;
                res.connectionLost = again.isConnectionLost();
                res.error = again.message();
            }
        } else if (res.connectionLost || e.hasCode(db::code::LockTimeout) || e.hasCode(db::code::LockConflict)
                   || e.hasCode(db::code::Deadlock)) {
            res.kind = PassResult::Unknown;   // the lost transaction is still alive on the server
        } else {
            res.kind = PassResult::Failed;
        }
        return res;
    }
    // This commit can be cut off as well; the result is then Unknown again, still with the same
    // number.
    commitPass(res);
    return res;
}

} // namespace term
