#pragma once

#include "core/BreakTimes.h"
#include "core/FileNames.h"
#include "core/MonthNames.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

// The office program's shared data module (instance MainDM): the one connection, the shared
// transactions, the lookup datasets that many windows use, and the small routines.
// Created first at program entry and alive until the program ends.
class TMainDM : public QObject
{
    Q_OBJECT

public:
    explicit TMainDM(QObject *parent = nullptr);
    ~TMainDM() override;

    // --- connection and transactions
    db::Connection pFIBdbUrv;
    db::Transaction pFIBTrUrvSel;   // shared reading transaction
    db::Transaction pFIBTrUrvQ;     // statements that commit themselves
    // QParam, QBound, QCliGr read through pFIBTrUrvSel and post through these, each post
    // committed at once: none of them stays open behind a closed window.
    db::Transaction pTrParam;       // QParam: commits each post
    db::Transaction pTrBnd;         // QBound: commits each post
    db::Transaction pTrCliGr;       // QCliGr: commits each post

    // --- shared datasets (all on this connection)
    db::DataSet *QDep = nullptr;        // departments by NAME; filtered by setDepFilter()
    db::DataSet *QJob = nullptr;        // jobs by NAME
    db::DataSet *QSt = nullptr;         // employees with FIO; filtered by setDepFilter()
    db::DataSet *QSfromDep = nullptr;   // employees of one department: pDep
    db::DataSet *QParam = nullptr;      // the one row of KORV_PARAMS, modify only
    db::DataSet *QBound = nullptr;      // the one row of ADDWORKTIME, modify only
    db::DataSet *QNTip = nullptr;       // KIND_OPIS of CLITYPES by pK
    db::DataSet *QCliTp = nullptr;      // all CLITYPES by CLI_KIND
    db::DataSet *QOperator = nullptr;   // operators (Timekeepers)
    db::DataSet *QFindDep = nullptr;    // one DEPARTMENT row by pCD
    db::DataSet *QFindJob = nullptr;    // one PROFESSION row by pCJ
    db::DataSet *QHld = nullptr;        // HLDTAB.N by pM, pD
    db::DataSet *QSmena = nullptr;      // shifts of one template: pSh
    db::DataSet *QCliGr = nullptr;      // CLIGROUP, editable, commits each post
    db::DataSet *QBrigDep = nullptr;    // brigades of one department: pDep, calculated NM
    db::DataSet *QAllBrig = nullptr;    // all brigades with DNM; filtered by setDepFilter()
    db::DataSet *QFUser = nullptr;      // one PERSONNEL row by pID
    db::DataSet *QFUserByTn = nullptr;  // USER_ID by pTabn
    db::DataSet *QFCard = nullptr;      // issued passes of puser overlapping pd1..pd2
    db::DataSet *QExpire = nullptr;     // EXPDATETIME of card pCLI_N
    db::DataSet *QPPhoto = nullptr;     // PHOTO of employee pID
    db::DataSet *QFindStPos = nullptr;  // service periods of pID overlapping pD1..pD2
    db::DataSet *QCliBrigNow = nullptr; // brigade memberships of pID overlapping pD1..pD2
    db::DataSet *QShabl = nullptr;      // one SHABL row by pCode
    db::DataSet *QAb = nullptr;         // absence type of pID on date pD
    db::DataSet *QHistUser = nullptr;   // PERS_HISTORY rows of pID by start
    db::DataSet *QFCliKind = nullptr;   // CLI_KIND of employee pID
    db::DataSet *QStFromDep = nullptr;  // distinct staff of pDep in pDb..pDe
    db::DataSet *QCliBrig = nullptr;    // memberships of brigade pBrig overlapping pD1..pD2
    db::DataSet *QCliInGr = nullptr;    // members of group pGr

    // Deletes this session's BUFER rows (commits itself). Its parameter pUID is set to the
    // session number at start-up.
    std::unique_ptr<db::Query> QDelB;

    // The operator's department filter on QDep, QSt and QAllBrig: "ALL" shows everything,
    // an empty text nothing, otherwise a comma list of department codes (bound as one
    // parameter, never pasted into the statement). The datasets are closed.
    void setDepFilter(const QString &workDeps);

    // --- routines
    QString FindDep(int cd);
    QString FindJob(int cj);
    bool CheckHol(const QDateTime &dt);
    bool CheckHol(const QDate &d);
    // Help: command 0 with data 0 opens the contents, command 1 the topic `data`.
    bool HH(int command, int data);
    static QString UkrMonth(int num) { return core::UkrMonth(num); }   // core/MonthNames.h
    static QString RusMonth(int num) { return core::RusMonth(num); }
    static QString NameCol(int i);
    static QString DelForbidSimbol(const QString &sn) { return core::DelForbidSimbol(sn); }   // core/FileNames.h
    // The scrambler with the built-in key, the same on every computer (the operators' rights).
    static QString XorEncode(const QString &source);
    static QString XorDecode(const QString &source);
    // The connection password of this computer's settings file: scrambled with the key its
    // settings file names (section "Security"), else the built-in one.
    static QString EncodeIniPassword(const QString &password);
    static QString DecodeIniPassword(const QString &scrambled);
    static int Hex2Dec(const QString &s);
    static bool FindInStr(const QString &s, const QString &num);
    void BuildTree(QTreeWidget *treeDep, bool fAll, const QString &listDep);
    QString FindDepChild(int cDep);
    QString FindDepParents(int cDep);
    static void Bmp2Jpg(const QString &bmpName, const QString &jpgName);
    // Places a lunch break on a working day (core/BreakTimes.h).
    static void NormTBreak(const QDateTime &tDat, const QDateTime &dBegin, QDateTime &dn, QDateTime &dk)
    {
        core::NormTBreak(tDat, dBegin, dn, dk);
    }
    static void NormTBreak(double tDat, double dBegin, double &dn, double &dk) { core::NormTBreak(tDat, dBegin, dn, dk); }
    bool CheckMutex(QWidget *parent = nullptr);
    // Whether the terminal program runs on this computer: its named lock is held. Tests of the
    // card windows answer for themselves, so that a terminal someone runs meanwhile on the same
    // computer does not change what they see.
    std::function<bool()> terminalRunsHere;
    static int DayInMonth(int m, int y);
    static QDate IdentDate(int ny, int nMes, int n);
    static QString MakeEven(const QString &s, int n);

private:
    void createDatasets();
};

// The instance, created at program entry (and by tests) before anything that uses it.
extern TMainDM *MainDM;

namespace core {

// Roles of a department tree node (QTreeWidgetItem, column 0): its text is the department's
// NAME, DepCodeRole its CODE, DepStateRole the chosen-node mark (1) or 0.
constexpr int DepCodeRole = Qt::UserRole + 1;
constexpr int DepStateRole = Qt::UserRole + 2;

QTreeWidgetItem *addDepNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &name, int code);
// Copies every node of `from` into `to` (cleared first).
void copyDepTree(const QTreeWidget *from, QTreeWidget *to);

// The main window's department tree (TFMain.TreeDep): the departments the operator may see.
// The main window registers it; windows that show a tree copy it.
void setMainTreeDep(QTreeWidget *tree);
QTreeWidget *mainTreeDep();

} // namespace core
