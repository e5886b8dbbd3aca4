/*
 * Sets up one database connection with named lookup datasets that read through a shared
 * transaction, while edits of three of them go out through transactions of their own. The
 * constructor creates the sets, and setDepFilter() then writes the statements of those limited by
 * the operator's departments. The FindDep, FindJob and CheckHol routines borrow a shared set for
 * one lookup and leave it closed. BuildTree() turns the department structure into nodes made by
 * addDepNode(), and copyDepTree() carries such nodes to another tree. The destructor takes things
 * down in order: sets, query, transactions, connection.
 */
#include "core/TMainDM.h"

#include "common/CardCode.h"
#include "common/Workbook.h"

#include "common/IniFile.h"
#include "common/NamedLock.h"
#include "common/Scrambler.h"
#include "common/WholeFile.h"
#include "core/DepTree.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/HelpViewer.h"
#include "common/widgets/Messages.h"
#include "db/FullName.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>
#include <QUrl>
#include <cmath>
#include <stdexcept>

TMainDM *MainDM = nullptr;

namespace {

// CheckMutex() looks for a lock of exactly this name, so it must stay equal to the one the
// terminal program holds.
const QString kVantrodelLock = QStringLiteral("Vantrodel");

// The settings file's connection password may use this computer's own key.
QByteArray iniKey()
{
    // GIniFile is consulted at each call, so a password decodes correctly only while the key is
    // the one it was encoded with.
    return common::scramblerKey(GIniFile, common::officeScramblerKeyDefault());
}

} // namespace

// The transactions take pFIBdbUrv in their constructors, so the connection has to stay declared
// before them in the class: members are built in order of declaration, not in the order of this
// list.
TMainDM::TMainDM(QObject *parent)
    : QObject(parent)
    , pFIBTrUrvSel(pFIBdbUrv, db::TransactionParams::reading())
    , pFIBTrUrvQ(pFIBdbUrv, db::TransactionParams::update())
    , pTrParam(pFIBdbUrv, db::TransactionParams::update())
    , pTrBnd(pFIBdbUrv, db::TransactionParams::update())
    , pTrCliGr(pFIBdbUrv, db::TransactionParams::update())
{
    // QDelB runs in this transaction and relies on it to commit, since nothing here commits its
    // delete explicitly.
    pFIBTrUrvQ.setAutoCommit(true);
    // A connection lost during the work is made again by the next action.
    pFIBdbUrv.setReconnectWhenLost(true);
    createDatasets();
    // The help pages lie in a folder beside the program.
    GHelpFile = GProgDir + QStringLiteral("help/");
    // The first instance keeps the global pointer; a second one works on its own without replacing
    // it, and the destructor clears the pointer only for the instance that holds it.
    if (!MainDM)
        MainDM = this;
}

TMainDM::~TMainDM()
{
    // Datasets are children of this object: close them before the connection goes.
    const auto sets = findChildren<db::DataSet *>();
    // QObject deletes its children only after this class's own members, the connection and
    // transactions among them, are gone. Waiting for that would be too late for an open set.
    for (db::DataSet *ds : sets)
        ds->close();
    // The query refers to pFIBTrUrvQ and the connection, so it goes before both are ended.
    QDelB.reset();
    // Work still uncommitted at this point is dropped, not saved. The rollbacks come before
    // close() because they need the connection.
    pFIBTrUrvSel.rollback();
    pFIBTrUrvQ.rollback();
    pTrParam.rollback();
    pTrBnd.rollback();
    pTrCliGr.rollback();
    pFIBdbUrv.close();
    if (MainDM == this)
        MainDM = nullptr;
}

void TMainDM::createDatasets()
{
    // Makes a set that reads through pFIBTrUrvSel and belongs to this object, which is how the
    // destructor finds it with findChildren(). Sets that also write are built by hand below,
    // because they need a second transaction.
    auto make = [this](const QString &name, const QString &sql) {
        auto *ds = new db::DataSet(pFIBdbUrv, pFIBTrUrvSel, this);
        ds->setObjectName(name);
        ds->setSelectSql(sql);
        return ds;
    };

    QDep = make(QStringLiteral("QDep"), QStringLiteral("select * from DEPARTMENT\norder by NAME"));
    QDep->setKeyField(QStringLiteral("CODE"));
    QDep->setReadOnly(true);
    QJob = make(QStringLiteral("QJob"), QStringLiteral("select * from PROFESSION\norder by NAME"));
    QJob->setKeyField(QStringLiteral("PROFESSION_ID"));
    QJob->setReadOnly(true);
    // The statement is empty for now; setDepFilter() at the end of this method supplies it, as it
    // does for QAllBrig.
    QSt = make(QStringLiteral("QSt"), QString());
    QSt->setKeyField(QStringLiteral("USER_ID"));
    QSt->setReadOnly(true);
    QSfromDep = make(QStringLiteral("QSfromDep"),
                     QStringLiteral("select ") + db::fullNameSql() + QStringLiteral(" as FIO, USER_ID, TABN, F_NAME, "
                                    "S_NAME, M_NAME\nfrom PERSONNEL where DEPARTMENT_ID = :pDep\n"
                                    "order by F_NAME, S_NAME, M_NAME"));
    QSfromDep->setKeyField(QStringLiteral("USER_ID"));
    QSfromDep->setReadOnly(true);

    QParam = new db::DataSet(pFIBdbUrv, pFIBTrUrvSel, this);   // reads; pTrParam writes
    QParam->setObjectName(QStringLiteral("QParam"));
    QParam->setSelectSql(QStringLiteral("select * from KORV_PARAMS"));
    // There is no where clause, so a post changes each row of the table. This fits only while
    // KORV_PARAMS holds a single row; the same goes for ADDWORKTIME below.
    QParam->setUpdateSql(QStringLiteral(
        "update KORV_PARAMS set TFIRE = :TFIRE, RULANG = :RULANG, NMDAY = :NMDAY, NMEV = :NMEV, "
        "NMNIGHT = :NMNIGHT, NMOVER = :NMOVER, NMWEND = :NMWEND, NMNN = :NMNN, NMNUV = :NMNUV, "
        "MULTIDIN = :MULTIDIN, DOUPDATE = :DOUPDATE, NEWVERSIONPASS = :NEWVERSIONPASS"));
    QParam->setUpdateTransaction(&pTrParam, true);

    QBound = new db::DataSet(pFIBdbUrv, pFIBTrUrvSel, this);   // reads; pTrBnd writes
    QBound->setObjectName(QStringLiteral("QBound"));
    QBound->setSelectSql(QStringLiteral("select * from ADDWORKTIME"));
    QBound->setUpdateSql(QStringLiteral(
        "update ADDWORKTIME set FNIGHT = :FNIGHT, NBEG = :NBEG, NALL = :NALL, FEVEN = :FEVEN, "
        "EBEG = :EBEG, EALL = :EALL, ENAME = :ENAME, FNOOUT = :FNOOUT"));
    QBound->setUpdateTransaction(&pTrBnd, true);

    QNTip = make(QStringLiteral("QNTip"), QStringLiteral("select KIND_OPIS from CLITYPES where CLI_KIND = :pK"));
    QCliTp = make(QStringLiteral("QCliTp"), QStringLiteral("select * from CLITYPES\norder by CLI_KIND"));
    QCliTp->setKeyField(QStringLiteral("CLI_KIND"));
    QOperator = make(QStringLiteral("QOperator"),
                     QStringLiteral("select CODE, ") + db::fullNameSql() + QStringLiteral(" as FIO, PASSW, PRIV, "
                                    "NICKNAME, F_NAME, S_NAME, M_NAME, DEP\nfrom TIMEKEEPERS\n"
                                    "order by F_NAME, S_NAME"));
    QOperator->setKeyField(QStringLiteral("CODE"));
    QOperator->setReadOnly(true);

    QFindDep = make(QStringLiteral("QFindDep"), QStringLiteral("select * from DEPARTMENT where CODE = :pCD"));
    QFindJob = make(QStringLiteral("QFindJob"),
                    QStringLiteral("select * from PROFESSION where PROFESSION_ID = :pCJ"));
    QHld = make(QStringLiteral("QHld"), QStringLiteral("select N from HLDTAB where M = :pM and D = :pD"));
    QSmena = make(QStringLiteral("QSmena"),
                  QStringLiteral("select CODE, NAIM_K from SMENA where COD_SH = :pSh\norder by NAIM_K"));

    QCliGr = new db::DataSet(pFIBdbUrv, pFIBTrUrvSel, this);   // reads; pTrCliGr writes
    QCliGr->setObjectName(QStringLiteral("QCliGr"));
    QCliGr->setSelectSql(QStringLiteral("select CODE, NAIM from CLIGROUP\norder by NAIM"));
    QCliGr->setInsertSql(QStringLiteral("insert into CLIGROUP (CODE, NAIM) values (:CODE, :NAIM)"));
    // Only NAIM can be changed; CODE is the key that finds the row and comes from the generator
    // named below for a new group.
    QCliGr->setUpdateSql(QStringLiteral("update CLIGROUP set NAIM = :NAIM where CODE = :OLD_CODE"));
    QCliGr->setDeleteSql(QStringLiteral("delete from CLIGROUP where CODE = :OLD_CODE"));
    QCliGr->setRefreshSql(QStringLiteral("select CODE, NAIM from CLIGROUP where CODE = :CODE"));
    QCliGr->setKeyField(QStringLiteral("CODE"));
    QCliGr->setGenerator(QStringLiteral("CLIGR_GEN"), QStringLiteral("CODE"));
    QCliGr->setUpdateTransaction(&pTrCliGr, true);
    QCliGr->beforeDelete = [](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить группу?")); };

    QBrigDep = make(QStringLiteral("QBrigDep"),
                    QStringLiteral("select * from BRIGTAB where COD_DEP = :pDep\norder by KOD, NAIM"));
    QBrigDep->setKeyField(QStringLiteral("CODE"));
    // Joins number and name with a blank, so KOD 3 and NAIM "A" give "3 A". A null part becomes
    // empty text, but the blank stays.
    QBrigDep->addCalculated(QStringLiteral("NM"), [](const db::DataSet &ds, int row) -> QVariant {
        return QString(ds.fieldAt(row, QStringLiteral("KOD")).toString() + QLatin1Char(' ')
                       + ds.fieldAt(row, QStringLiteral("NAIM")).toString());
    });
    QAllBrig = make(QStringLiteral("QAllBrig"), QString());
    QAllBrig->setKeyField(QStringLiteral("CODE"));
    QFUser = make(QStringLiteral("QFUser"), QStringLiteral("select * from PERSONNEL where USER_ID = :pID"));
    QFUserByTn = make(QStringLiteral("QFUserByTn"), QStringLiteral("select USER_ID from PERSONNEL where TABN = :pTabn"));
    // Two periods overlap when each starts no later than the other ends, and a null DATE_END means
    // still open. For pd1..pd2 of the 20th to the 31st, a pass valid from the 10th to the 20th is
    // included because both bounds count. The other period queries below use the same test.
    QFCard = make(QStringLiteral("QFCard"),
                  QStringLiteral("select CLI_N, DATE_START, DATE_END from HIST_PCARD\n"
                                 "where USER_ID = :puser and CARD_STS = 1 and DATE_START <= :pd2\n"
                                 "and (DATE_END >= :pd1 or DATE_END is null)\n"
                                 "order by DATE_START"));
    QExpire = make(QStringLiteral("QExpire"),
                   QStringLiteral("select EXPDATETIME from CLI_EXPIRE where CLI_N = :pCLI_N"));
    QPPhoto = make(QStringLiteral("QPPhoto"),
                   QStringLiteral("select PHOTO from PERSONNEL_PHOTOS where USER_ID = :pID"));
    // CODE settles the order of periods that start on the same day, so repeated reads list them
    // alike.
    QFindStPos = make(QStringLiteral("QFindStPos"),
                      QStringLiteral("select CODE, DEPARTMENT_ID, DATE_START, DATE_END, PROFESSION_ID\n"
                                     "from PERS_HISTORY\n"
                                     "where USER_ID = :pID and DATE_START <= :pD2\n"
                                     "and (DATE_END >= :pD1 or DATE_END is null)\n"
                                     "order by DATE_START, CODE"));
    // A membership whose brigade was deleted is still listed, with empty brigade columns.
    QCliBrigNow = make(QStringLiteral("QCliBrigNow"),
                       QStringLiteral("select c.COD_BRIG, c.DATE_START, c.DATE_END, b.KOD, b.NAIM, b.COD_DEP\n"
                                      "from CLI_IN_BRIG c left join BRIGTAB b on b.CODE = c.COD_BRIG\n"
                                      "where c.USER_ID = :pID and c.DATE_START <= :pD2\n"
                                      "and (c.DATE_END >= :pD1 or c.DATE_END is null)\n"
                                      "order by c.DATE_START"));

    // Kept for callers outside the windows.
    QShabl = make(QStringLiteral("QShabl"), QStringLiteral("select * from SHABL where CODE = :pCode"));
    // The inner join leaves out an absence whose type has no row in TIPE_ABS. An absence without
    // DAT_K counts as lasting on.
    QAb = make(QStringLiteral("QAb"),
               QStringLiteral("select a.COD_ABS, t.NAIM_K, t.NAIM_D\n"
                              "from ABSENCE a join TIPE_ABS t on t.CODE = a.COD_ABS\n"
                              "where a.USER_ID = :pID and a.DAT_N <= :pD\n"
                              "and (a.DAT_K >= :pD or a.DAT_K is null)"));
    QHistUser = make(QStringLiteral("QHistUser"),
                     QStringLiteral("select * from PERS_HISTORY where USER_ID = :pID\norder by DATE_START, CODE"));
    QFCliKind = make(QStringLiteral("QFCliKind"),
                     QStringLiteral("select CLI_KIND from PERSONNEL where USER_ID = :pID"));
    // An employee with two service periods in the range would come twice; distinct merges them
    // because only personal columns are selected. Adding a period column such as h.DATE_START
    // would bring the repeats back.
    QStFromDep = make(QStringLiteral("QStFromDep"),
                      QStringLiteral("select distinct h.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN,\n")
                          + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, p.VIP, p.PROFESSION_ID\n"
                                     "from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID\n"
                                     "where h.DEPARTMENT_ID = :pDep and p.CLI_KIND > 0 and h.DATE_START <= :pDe\n"
                                     "and (h.DATE_END >= :pDb or h.DATE_END is null)\n"
                                     "order by p.F_NAME, p.S_NAME"));
    QCliBrig = make(QStringLiteral("QCliBrig"),
                    QStringLiteral("select USER_ID, DATE_START, DATE_END from CLI_IN_BRIG\n"
                                   "where COD_BRIG = :pBrig and DATE_START <= :pD2\n"
                                   "and (DATE_END >= :pD1 or DATE_END is null)\n"
                                   "order by DATE_START"));
    // Unlike QCliBrigNow, this is an inner join: a membership whose employee has no PERSONNEL row
    // is not listed.
    QCliInGr = make(QStringLiteral("QCliInGr"),
                    QStringLiteral("select g.USER_ID, ") + db::fullNameSql(QStringLiteral("p")) + QStringLiteral(" as FIO, g.COD_GR, "
                                   "p.CLI_KIND\n"
                                   "from CLI_IN_GR g join PERSONNEL p on p.USER_ID = g.USER_ID\n"
                                   "where g.COD_GR = :pGr\n"
                                   "order by p.F_NAME, p.S_NAME"));

    QDelB = std::make_unique<db::Query>(pFIBdbUrv, pFIBTrUrvQ,
                                        QStringLiteral("delete from BUFER\nwhere UID = :pUID"));
    // Until the session number replaces it, running the query would delete the rows with UID 0.
    QDelB->setParam(QStringLiteral("pUID"), 0);

    // Has to come after QDep, QSt and QAllBrig exist, since it closes them and sets their
    // statements. Starting with "ALL" leaves them unfiltered until an operator's list is applied.
    setDepFilter(QStringLiteral("ALL"));
}

// Rewrites the statements of three sets from one filter text. They stay closed afterwards, so the
// caller has to open the ones it needs. The list must have no blanks: "1, 2" is searched as ",1,
// 2," and the code 2, sought as ",2,", is not found.
void TMainDM::setDepFilter(const QString &workDeps)
{
    QAllBrig->close();
    QDep->close();
    QSt->close();

    // The list is bound as one text and tested element by element, so that a code is
    // matched whole (1 never matches inside 10,11). A text blob holds a list of any length.
    const QString inList = QStringLiteral("position(',' || %1 || ',' in ',' || cast(:pWorkDeps as blob sub_type text) || ',') > 0");
    // One filter needs three forms: QSt already has a where and takes an "and", while the other
    // two need their own where. QAllBrig joins two tables, so its column carries the alias b.
    QString depLine, stLine, brigLine;
    if (workDeps == QStringLiteral("ALL")) {
        // no filter lines
    } else if (workDeps.isEmpty()) {
        // 0 is used as the code of no department, so comparing with it keeps the statement valid
        // while matching nothing.
        depLine = QStringLiteral("where CODE = 0");
        stLine = QStringLiteral("and (DEPARTMENT_ID = 0)");
        brigLine = QStringLiteral("where b.COD_DEP = 0");
    } else {
        depLine = QStringLiteral("where ") + inList.arg(QStringLiteral("CODE"));
        stLine = QStringLiteral("and (") + inList.arg(QStringLiteral("DEPARTMENT_ID")) + QLatin1Char(')');
        brigLine = QStringLiteral("where ") + inList.arg(QStringLiteral("b.COD_DEP"));
    }

    QStringList dep{QStringLiteral("select * from DEPARTMENT")};
    if (!depLine.isEmpty())
        dep << depLine;
    dep << QStringLiteral("order by NAME");
    QDep->setSelectSql(dep.join(QLatin1Char('\n')));

    // The test F_NAME <> '' also drops rows with a null F_NAME, because comparing null is never
    // true in SQL. It also provides the where that stLine continues.
    QStringList st{QStringLiteral("select USER_ID, ") + db::fullNameSql() + QStringLiteral(" as FIO, CLI_KIND, VIP, TABN, "
                                  "F_NAME, S_NAME, M_NAME"),
                   QStringLiteral("from PERSONNEL where (F_NAME <> '')")};
    if (!stLine.isEmpty())
        st << stLine;
    st << QStringLiteral("order by F_NAME, S_NAME");
    QSt->setSelectSql(st.join(QLatin1Char('\n')));

    // The fifth line is the department filter.
    QAllBrig->setSelectSql(QStringList{
        QStringLiteral("select d.NAME||' / '||b.KOD||' '||b.NAIM as DNM, b.CODE, d.NAME, b.KOD, b.NAIM, b.COD_DEP"),
        QStringLiteral("from BRIGTAB b"),
        QStringLiteral("left join DEPARTMENT d"),
        QStringLiteral("on d.CODE = b.COD_DEP"),
        brigLine,
        QStringLiteral("order by d.NAME, b.KOD, b.NAIM")}.join(QLatin1Char('\n')));

    // Only the list form of the statements contains pWorkDeps. In the other two cases a null is
    // set, so no earlier list lingers in the parameter.
    const bool list = workDeps != QStringLiteral("ALL") && !workDeps.isEmpty();
    for (db::DataSet *ds : {QDep, QSt, QAllBrig})
        ds->setParam(QStringLiteral("pWorkDeps"), list ? QVariant(workDeps) : QVariant());
}

// ------------------------------------------------------------------------ routines

QString TMainDM::FindDep(int cd)
{
    // The set is shared: closing it first makes the new code take effect, but also ends a read
    // that someone else had left open on it. An unknown code gives an empty text, the same as a
    // department without a name.
    QFindDep->close();
    QFindDep->setParam(QStringLiteral("pCD"), cd);
    QFindDep->open();
    const QString name = QFindDep->isEmpty() ? QString() : QFindDep->field(QStringLiteral("NAME")).toString();
    QFindDep->close();
    return name;
}

// Works like FindDep(), on PROFESSION: an unknown code gives an empty text and QFindJob is left
// closed.
QString TMainDM::FindJob(int cj)
{
    QFindJob->close();
    QFindJob->setParam(QStringLiteral("pCJ"), cj);
    QFindJob->open();
    const QString name = QFindJob->isEmpty() ? QString() : QFindJob->field(QStringLiteral("NAME")).toString();
    QFindJob->close();
    return name;
}

// Looks up month and day only, so a row in HLDTAB applies to that day in each year. The row's
// existence decides; the value of N is not looked at.
bool TMainDM::CheckHol(const QDate &d)
{
    QHld->close();
    QHld->setParam(QStringLiteral("pM"), d.month());
    QHld->setParam(QStringLiteral("pD"), d.day());
    QHld->open();
    const bool found = !QHld->isEmpty();
    QHld->close();
    return found;
}

bool TMainDM::CheckHol(const QDateTime &dt)
{
    return CheckHol(dt.date());
}

// Returns true once a page has been handed to the viewer. Without a target it returns false, and
// shows a message only if helpTarget() gave a reason.
bool TMainDM::HH(int command, int data)
{
    QString error;
    const QString target = core::helpTarget(GHelpFile, command, data, &error);
    if (target.isEmpty()) {
        if (!error.isEmpty())
            core::showInformation(error);
        return false;
    }
    // The program's own viewer: no desktop browser needed.
    core::HelpViewer::showPage(target);
    return true;
}

// Columns count from 1: 1 is A, 27 is AA and 702 is ZZ (26 + 26 * 26). Outside that range the
// result is empty, not an error.
QString TMainDM::NameCol(int i)
{
    // The routine's range is the sheet's first 702 columns (A..ZZ).
    return i >= 1 && i <= 702 ? common::columnName(i) : QString();
}

// Text made here must be read back with XorDecode(), not DecodeIniPassword(), whose key may
// differ.
QString TMainDM::XorEncode(const QString &source)
{
    return common::XorEncode(source, common::sharedDataKey());
}

QString TMainDM::XorDecode(const QString &source)
{
    return common::XorDecode(source, common::sharedDataKey());
}

// Goes with DecodeIniPassword(): both take their key from iniKey(), so a password moved to a
// computer with another key will not decode there.
QString TMainDM::EncodeIniPassword(const QString &password)
{
    return common::XorEncode(password, iniKey());
}

QString TMainDM::DecodeIniPassword(const QString &scrambled)
{
    return common::XorDecode(scrambled, iniKey());
}

int TMainDM::Hex2Dec(const QString &s)
{
    // The card code's number, as both programs read it.
    return common::Hex2Dec(s);
}

// Tests for a whole element of a comma list: alone, in the middle, first or last. "1" is not found
// in "10,11", since neither ",1,", a leading "1," nor a trailing ",1" occurs. Blanks are not
// trimmed, so "2" is not found in "1, 2".
bool TMainDM::FindInStr(const QString &s, const QString &num)
{
    const QString comma = QStringLiteral(",");
    return s == num || s.contains(comma + num + comma) || s.startsWith(num + comma) || s.endsWith(comma + num);
}

// Asks for the structure at each call and keeps none of it, so a caller with many departments does
// better to load it once itself.
QString TMainDM::FindDepChild(int cDep)
{
    return core::loadStructure(pFIBdbUrv, pFIBTrUrvSel).childList(cDep);
}

QString TMainDM::FindDepParents(int cDep)
{
    return core::loadStructure(pFIBdbUrv, pFIBTrUrvSel).parentList(cDep);
}

namespace {

// Adds the subtree under `code` below `node`: every structure row under it (with or without
// a department: a row without one gives a node with empty text), to any depth.
void addSubtree(const core::DepStructure &st, QTreeWidget *tree, QTreeWidgetItem *node, int code, QList<int> &path)
{
    // The path holds the codes from the top down to this node, and a child already on it is
    // skipped, which ends loops: with 5 over 7 and 7 over 5, the second 5 is left out. It is not a
    // list of everything visited, so a department under two parents appears under both.
    path.append(code);
    for (const core::StructRow &r : st.children(code)) {
        if (path.contains(r.child))
            continue;
        QTreeWidgetItem *child = core::addDepNode(tree, node, r.name, r.child);
        addSubtree(st, tree, child, r.child, path);
    }
    // Takes this code off again so that the next sibling's branch is checked against its own
    // ancestors only.
    path.removeLast();
}

// Gathers the codes of a node and its whole branch, so BuildTree() can tell which departments have
// no node yet.
void collectCodes(QTreeWidgetItem *item, QSet<int> &codes)
{
    codes.insert(item->data(0, core::DepCodeRole).toInt());
    for (int i = 0; i < item->childCount(); ++i)
        collectCodes(item->child(i), codes);
}

} // namespace

// With fAll the whole structure is shown and listDep is ignored; otherwise each listed code gets
// its own branch. Existing nodes are deleted first, so pointers to them must not be kept across a
// call.
void TMainDM::BuildTree(QTreeWidget *treeDep, bool fAll, const QString &listDep)
{
    treeDep->clear();
    const core::DepStructure st = core::loadStructure(pFIBdbUrv, pFIBTrUrvSel);

    // Every department by CODE (for the nodes of departments outside the structure).
    QList<QPair<int, QString>> departments;
    QHash<int, QString> nameOf;
    {
        db::Query q(pFIBdbUrv, pFIBTrUrvSel, QStringLiteral("select CODE, NAME from DEPARTMENT order by CODE"));
        q.exec();
        while (q.next()) {
            departments.append({q.value(0).toInt(), q.value(1).toString()});
            nameOf.insert(q.value(0).toInt(), q.value(1).toString());
        }
        q.close();
    }

    if (fAll) {
        const QList<core::StructRow> top = st.topRows();
        // Without a structure the departments are shown as a flat list by CODE; there are no
        // branches to open, hence the early return.
        if (top.isEmpty()) {
            for (const auto &[code, name] : departments)
                core::addDepNode(treeDep, nullptr, name, code);
            return;
        }
        QList<int> path;
        for (const core::StructRow &t : top) {
            QTreeWidgetItem *node = core::addDepNode(treeDep, nullptr, t.name, t.child);
            // Begins with 0 so that a row whose child is 0 is skipped at each depth, as well as a
            // row leading back to the top itself.
            path = {0};
            path.append(t.child);
            for (const core::StructRow &c : st.children(t.child)) {
                if (c.child == 0 || path.contains(c.child))
                    continue;
                // At this level the name comes from DEPARTMENT; a code with no row there gives a
                // node with empty text.
                QTreeWidgetItem *childNode = core::addDepNode(treeDep, node, nameOf.value(c.child), c.child);
                addSubtree(st, treeDep, childNode, c.child, path);
            }
        }
        // Departments the walk did not reach are added as top nodes, so none is missing from the
        // full tree. This has to wait until all branches are built.
        QSet<int> shown;
        for (int i = 0; i < treeDep->topLevelItemCount(); ++i)
            collectCodes(treeDep->topLevelItem(i), shown);
        for (const auto &[code, name] : departments)
            if (!shown.contains(code))
                core::addDepNode(treeDep, nullptr, name, code);
    } else {
        // An empty list gives one empty element, which fails the number test and leaves the tree
        // empty. Codes are not compared with each other: for "5,7" with 7 under 5, department 7
        // appears both in the branch of 5 and as a top node.
        for (const QString &element : listDep.split(QLatin1Char(','))) {
            bool ok = false;
            const int code = element.trimmed().toInt(&ok);
            if (!ok || code <= 0)   // 0 is the parent of the top departments, no department
                continue;
            // The listed department, or (without a department row) the top of the tree,
            // holds the listed code's branch.
            QTreeWidgetItem *node = nameOf.contains(code)
                ? core::addDepNode(treeDep, nullptr, nameOf.value(code), code)
                : nullptr;
            QList<int> path;
            path.append(code);
            for (const core::StructRow &c : st.children(code)) {
                if (path.contains(c.child))
                    continue;
                QTreeWidgetItem *childNode = core::addDepNode(treeDep, node, c.name, c.child);
                addSubtree(st, treeDep, childNode, c.child, path);
            }
        }
    }

    // Open the first branch three levels deep.
    if (QTreeWidgetItem *first = treeDep->topLevelItem(0)) {
        first->setExpanded(true);
        // itemBelow() goes by what is visible, so the first node has to be expanded before this
        // call for its first child to be found. If it has no children, the next top node is opened
        // instead.
        if (QTreeWidgetItem *next = treeDep->itemBelow(first)) {
            next->setExpanded(true);
            if (next->childCount() > 0)
                next->child(0)->setExpanded(true);
        }
    }
}

// Throws std::runtime_error with a UTF-8 message if reading, encoding or saving fails. The target
// file is not touched until the picture has been encoded completely.
void TMainDM::Bmp2Jpg(const QString &bmpName, const QString &jpgName)
{
    QImage image;
    if (!image.load(bmpName))
        throw std::runtime_error(QStringLiteral("Не удалось прочитать файл %1").arg(bmpName).toStdString());
    // Encoded in memory, then written whole: a full disk never leaves a cut-off picture.
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpg");
    writer.setQuality(85);
    if (!writer.write(image))
        throw std::runtime_error(
            QStringLiteral("Не удалось записать файл %1: %2").arg(jpgName, writer.errorString()).toStdString());
    QString why;
    if (!common::saveWholeFile(jpgName, jpeg, &why))
        throw std::runtime_error(QStringLiteral("Не удалось записать файл %1: %2").arg(jpgName, why).toStdString());
}

bool TMainDM::CheckMutex(QWidget *parent)
{
    // An installed terminalRunsHere replaces the lock test entirely. True from this method means
    // the terminal is not running; false comes only after the warning has been shown.
    if (!(terminalRunsHere ? terminalRunsHere() : common::NamedLock::isHeldElsewhere(kVantrodelLock)))
        return true;
    core::showWarning(QStringLiteral("ВНИМАНИЕ! На вашем компьютере работает приложение \"Терминал регистрации\".")
                          + QLatin1Char('\n')
                          + QStringLiteral("Вы не получите данные от считывателя в этой программе, пока не закроете "
                                           "\"Терминал регистрации\"!"),
                      parent);
    return false;
}

int TMainDM::DayInMonth(int m, int y)
{
    switch (m) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        return QDate::isLeapYear(y) ? 29 : 28;
    default:
        return 30;
    }
}

// With nMes 0, n is the day of the year: 60 gives 29 February in 2024 but 1 March in 2023, hence
// the n - 1. Otherwise it is an ordinary day, month and year.
QDate TMainDM::IdentDate(int ny, int nMes, int n)
{
    QDate d;
    if (nMes == 0) {
        const int days = QDate::isLeapYear(ny) ? 366 : 365;
        if (n >= 1 && n <= days)
            d = QDate(ny, 1, 1).addDays(n - 1);
    } else {
        d = QDate(ny, nMes, n);
    }
    // One check serves both forms: day 366 of a common year or 31 April leaves the date invalid,
    // and the caller gets an exception instead of a null date.
    if (!d.isValid())
        throw std::runtime_error("Invalid argument to date encode");
    return d;
}

// Cuts or pads to exactly n characters: "abc" with 5 gets two blanks, "abcdef" with 3 becomes
// "abc". The lower bound matters because left() with a negative length returns the whole text.
QString TMainDM::MakeEven(const QString &s, int n)
{
    const int len = qBound(0, n, 255);
    return s.left(len).leftJustified(len, QLatin1Char(' '));
}

// ------------------------------------------------------------------ department trees

namespace core {

namespace {
// Becomes null by itself when the tree is destroyed, so mainTreeDep() does not return a dangling
// pointer after the window is gone.
QPointer<QTreeWidget> g_mainTree;
}

// The item's constructor attaches it at the end of its parent, or of the tree's top level when
// parent is null, so nodes appear in the order of the calls. The tree or parent owns the result.
QTreeWidgetItem *addDepNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &name, int code)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, name);
    item->setData(0, DepCodeRole, code);
    item->setData(0, DepStateRole, 0);
    return item;
}

void copyDepTree(const QTreeWidget *from, QTreeWidget *to)
{
    // Clearing comes first, so a null source leaves an empty tree. The two trees must differ, or
    // the source would be wiped before it is copied.
    to->clear();
    if (!from)
        return;
    // clone() copies the whole branch with its codes and marks. Which nodes are open belongs to
    // the view and is not copied.
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        to->addTopLevelItem(from->topLevelItem(i)->clone());
}

void setMainTreeDep(QTreeWidget *tree)
{
    g_mainTree = tree;
}

QTreeWidget *mainTreeDep()
{
    return g_mainTree.data();
}

} // namespace core
