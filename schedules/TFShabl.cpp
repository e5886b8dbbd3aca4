/*
 * Edits schedule templates in three chained lists: the current template selects its shifts, and
 * the current shift selects its days. Scroll hooks carry the choice down through openShifts and
 * openCycleRows, each of which closes its dataset and reopens it for the new key. Post hooks check
 * a row, then have the templates functions create a first shift or fit the day rows to the period.
 * Pending rows are settled from the bottom list up before a template changes. InsSh and Per carry
 * what was known before a template's post over to afterPost.
 */
#include "schedules/TFShabl.h"

#include "core/DbNavigator.h"
#include "core/SplitterPlacement.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/Rights.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/DayRow.h"
#include "schedules/DayGrid.h"
#include "common/widgets/GridKit.h"
#include "schedules/TFCopySh.h"
#include "schedules/Templates.h"
#include "schedules/WindowBits.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace schedules;

namespace {

const QString kCode = QStringLiteral("CODE");
const QString kNaim = QStringLiteral("NAIM_K");
const QString kPeriod = QStringLiteral("PERIOD");
// Used by index as well as in loops, so the order is fixed: start of the day, length with the
// break, start of the break, end of the break. currentTimes fills a DayTimes in this same order.
const QStringList kTimes{QStringLiteral("TIME_I"), QStringLiteral("TIME_ALL"), QStringLiteral("TIME_DIN1"),
                         QStringLiteral("TIME_DIN2")};
// All five are range-checked before a post, though the template grid has columns for only P_IN,
// R_OUT and MAX_AB.
const QStringList kTolerances{QStringLiteral("R_IN"), QStringLiteral("P_IN"), QStringLiteral("R_OUT"),
                              QStringLiteral("P_OUT"), QStringLiteral("MAX_AB")};

DayTimes rowTimes(const db::DataSet &ds, int row)
{
    return dayTimesAt(ds, row);
}

// Reads the current record through field(), so beforePost can check the values it is about to
// store, including the ones it has just filled in. rowTimes takes a row number instead and serves
// painting and the calculated columns.
DayTimes currentTimes(const db::DataSet &ds)
{
    return {minuteOfDay(ds.field(kTimes[0])), minuteOfDay(ds.field(kTimes[1])), minuteOfDay(ds.field(kTimes[2])),
            minuteOfDay(ds.field(kTimes[3]))};
}

} // namespace

// The order of the parts matters: datasets first, then their hooks, then the widgets, and the
// first open last of all. The hooks reach openCycleRows and updateStatus, which use GridShF and
// StatusBar without a null check, so both must exist before data arrives.
TFShabl::TFShabl(QWidget *parent)
    : QDialog(parent)
    , m_trSh(MainDM->pFIBdbUrv)
    , m_trSm(MainDM->pFIBdbUrv)
    , m_trShF(MainDM->pFIBdbUrv)
{
    setObjectName(QStringLiteral("FShabl"));
    setWindowTitle(QStringLiteral("Шаблоны рабочих графиков"));
    core::setHelpContext(this, 1114);
    db::Connection &conn = MainDM->pFIBdbUrv;
    db::Transaction &rd = MainDM->pFIBTrUrvSel;

    QShabl = new db::DataSet(conn, rd, this);
    QShabl->setObjectName(QStringLiteral("QShabl"));
    QShabl->setSelectSql(QStringLiteral("select CODE, NAIM_K, PERIOD, P_IN, R_OUT, MAX_AB, R_IN, P_OUT from SHABL\n"
                                        "order by NAIM_K"));
    QShabl->setInsertSql(QStringLiteral("insert into SHABL (CODE, NAIM_K, PERIOD, P_IN, R_OUT, MAX_AB, R_IN, P_OUT) "
                                        "values (:CODE, :NAIM_K, :PERIOD, :P_IN, :R_OUT, :MAX_AB, :R_IN, :P_OUT)"));
    QShabl->setUpdateSql(QStringLiteral("update SHABL set NAIM_K = :NAIM_K, PERIOD = :PERIOD, P_IN = :P_IN, "
                                        "R_OUT = :R_OUT, MAX_AB = :MAX_AB, R_IN = :R_IN, P_OUT = :P_OUT "
                                        "where CODE = :OLD_CODE"));
    QShabl->setDeleteSql(QStringLiteral("delete from SHABL where CODE = :OLD_CODE"));
    QShabl->setRefreshSql(QStringLiteral("select CODE, NAIM_K, PERIOD, P_IN, R_OUT, MAX_AB, R_IN, P_OUT from SHABL "
                                         "where CODE = :CODE"));
    QShabl->setKeyField(kCode);
    QShabl->setGenerator(QStringLiteral("SH_GEN"), kCode);
    // Reads share the main module's select transaction, while writes go through a transaction
    // owned by this dialog. The shift and day datasets are set up in the same way, each with its
    // own.
    QShabl->setUpdateTransaction(&m_trSh, true);
    QShabl->setDisplayLabel(kNaim, QStringLiteral("Наименование шаблона"));
    QShabl->setDisplayLabel(kPeriod, QStringLiteral("Период"));
    QShabl->setDisplayLabel(QStringLiteral("P_IN"), QStringLiteral("Допустимые интервалы (мин.)\nпозднего прихода"));
    QShabl->setDisplayLabel(QStringLiteral("R_OUT"), QStringLiteral("Допустимые интервалы (мин.)\nраннего ухода"));
    QShabl->setDisplayLabel(QStringLiteral("MAX_AB"),
                            QStringLiteral("Допустимые интервалы (мин.)\nмаксимального отсутствия"));

    QShSmen = new db::DataSet(conn, rd, this);
    QShSmen->setObjectName(QStringLiteral("QShSmen"));
    // The pSh parameter is set by openShifts before each open; pSm of the day dataset is set
    // likewise by openCycleRows.
    QShSmen->setSelectSql(QStringLiteral("select CODE, NAIM_K, COD_SH, FLOAT_DIN from SMENA where COD_SH = :pSh\n"
                                         "order by NAIM_K"));
    QShSmen->setInsertSql(QStringLiteral("insert into SMENA (CODE, NAIM_K, COD_SH, FLOAT_DIN) "
                                         "values (:CODE, :NAIM_K, :COD_SH, :FLOAT_DIN)"));
    QShSmen->setUpdateSql(QStringLiteral("update SMENA set NAIM_K = :NAIM_K, FLOAT_DIN = :FLOAT_DIN "
                                         "where CODE = :OLD_CODE"));
    QShSmen->setDeleteSql(QStringLiteral("delete from SMENA where CODE = :OLD_CODE"));
    QShSmen->setRefreshSql(QStringLiteral("select CODE, NAIM_K, COD_SH, FLOAT_DIN from SMENA where CODE = :CODE"));
    QShSmen->setKeyField(kCode);
    QShSmen->setGenerator(QStringLiteral("SMEN_GEN"), kCode);
    QShSmen->setUpdateTransaction(&m_trSm, true);
    QShSmen->setDisplayLabel(kNaim, QStringLiteral("Название смены"));
    QShSmen->setDisplayLabel(QStringLiteral("FLOAT_DIN"), QStringLiteral("\"Плавающий\" обеденный перерыв"));

    QShField = new db::DataSet(conn, rd, this);
    QShField->setObjectName(QStringLiteral("QShField"));
    QShField->setSelectSql(QStringLiteral("select CODE, COD_SMEN, NPP, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2 "
                                          "from SH_FIELD where COD_SMEN = :pSm\norder by NPP"));
    // There is no insert or delete statement here on purpose of the data model: the number of days
    // follows the template's period and is changed through the templates functions. The grid can
    // only change the four times of an existing day.
    QShField->setUpdateSql(QStringLiteral("update SH_FIELD set TIME_I = :TIME_I, TIME_ALL = :TIME_ALL, "
                                          "TIME_DIN1 = :TIME_DIN1, TIME_DIN2 = :TIME_DIN2 where CODE = :OLD_CODE"));
    QShField->setRefreshSql(QStringLiteral("select CODE, COD_SMEN, NPP, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2 "
                                           "from SH_FIELD where CODE = :CODE"));
    QShField->setKeyField(kCode);
    QShField->setUpdateTransaction(&m_trShF, true);
    // DW has no column of its own; the look function below reads it to recognise weekends.
    QShField->addCalculated(QStringLiteral("DW"), [](const db::DataSet &ds, int row) -> QVariant {
        return cycleWeekdayLabel(ds.fieldAt(row, QStringLiteral("NPP")).toInt());
    });
    QShField->addCalculated(QStringLiteral("NUM"), [](const db::DataSet &ds, int row) -> QVariant {
        const int npp = ds.fieldAt(row, QStringLiteral("NPP")).toInt();
        return QString(QString::number(npp) + u" (" + cycleWeekdayLabel(npp) + u')');
    });
    // A day whose start and length are both zero shows a zero end instead of a computed one. Both
    // must be zero: a shift that starts at 00:00 and lasts 480 minutes still gets its end from
    // end().
    QShField->addCalculated(QStringLiteral("TIME_OUT"), [](const db::DataSet &ds, int row) -> QVariant {
        const DayTimes t = rowTimes(ds, row);
        return hhmm(t.start == 0 && t.length == 0 ? 0 : t.end());
    });
    // The test is the same as for TIME_OUT, so the two calculated columns go to zero together,
    // whatever break times the row holds.
    QShField->addCalculated(QStringLiteral("DUR"), [](const db::DataSet &ds, int row) -> QVariant {
        const DayTimes t = rowTimes(ds, row);
        return hhmm(t.start == 0 && t.length == 0 ? 0 : t.workMinutes());
    });
    QShField->setDisplayLabel(QStringLiteral("NUM"), QStringLiteral("№ п/п"));
    QShField->setDisplayLabel(kTimes[0], QStringLiteral("Начало рабочего дня"));
    QShField->setDisplayLabel(kTimes[1], QStringLiteral("Длительность с перерывом"));
    QShField->setDisplayLabel(QStringLiteral("TIME_OUT"), QStringLiteral("Конец рабочего дня"));
    QShField->setDisplayLabel(kTimes[2], QStringLiteral("Начало обеден. пер-ва"));
    QShField->setDisplayLabel(kTimes[3], QStringLiteral("Конец обеден. пер-ва"));
    QShField->setDisplayLabel(QStringLiteral("DUR"), QStringLiteral("Длит-ть рабочего дня"));

    // --- hooks
    QShabl->onNewRecord = [this](db::DataSet &) {
        // afterPost tells a new template from an edited one by this flag, not by the dataset's
        // state.
        InsSh = true;
        Per = 0;
    };
    // Returning false refuses the post. The steps that fill in values come before the checks on
    // them, so what is checked is what will be stored.
    QShabl->beforePost = [this](db::DataSet &ds) {
        // A name made only of spaces is sent as null, not as spaces.
        if (ds.field(kNaim).toString().trimmed().isEmpty())
            ds.setField(kNaim, QVariant());
        // This must precede the check below: a null period reads as 0 and would be refused,
        // whereas an omitted period is meant to become 1.
        if (ds.field(kPeriod).isNull())
            ds.setField(kPeriod, 1);
        if (ds.field(kPeriod).toInt() <= 0) {
            core::showWarning(QStringLiteral("Период шаблона должен быть больше нуля!"), this);
            return false;
        }
        // A null tolerance is accepted as not set; only a given value has to lie between 0 and
        // 1439.
        for (const QString &f : kTolerances) {
            const QVariant v = ds.field(f);
            if (!v.isNull() && !isValidTolerance(v.toInt())) {
                core::showWarning(QStringLiteral("Допустимый интервал должен быть от 0 до 1439 минут!"), this);
                return false;
            }
        }
        // Keeps the stored period so that afterPost can see a change. Editing 5 into 7 leaves Per
        // at 5 against a new period of 7, and the template is resized; an edit of the name alone
        // leaves the two equal. On an insert Per stays 0 until afterPost sets it.
        if (ds.state() == db::DataSet::State::Edit)
            Per = ds.oldField(kPeriod).toInt();
        return true;
    };
    // Brings the dependent shifts and days into line with the template row just posted. Errors are
    // caught and shown here, so they do not leave the hook.
    QShabl->afterPost = [this](db::DataSet &ds) {
        const int code = ds.field(kCode).toInt();
        const int period = ds.field(kPeriod).toInt();
        try {
            if (InsSh) {
                // Cleared before the call that may throw, so a failed first shift is not attempted
                // again by a later post of the same row.
                InsSh = false;
                templates::addFirstShift(MainDM->pFIBdbUrv, code, period);
                // Makes the comparison further down equal, so a new template does not also go
                // through the resize. With a period of 7, Per goes from 0 to 7 and the second
                // branch is skipped.
                Per = period;
                openShifts();
            }
            updateStatus();
            if (period != Per) {
                // openShifts closes and reopens the shift list, which would lose the user's place,
                // so the current shift's key is remembered first. It stays an invalid QVariant
                // when there is no shift, and then nothing is looked up afterwards.
                const QVariant shift = QShSmen->isOpen() && !QShSmen->isEmpty() ? QShSmen->field(kCode) : QVariant();
                templates::resizeTemplate(MainDM->pFIBdbUrv, code, period);
                Per = period;
                openShifts();
                if (shift.isValid())
                    QShSmen->locateKey(shift);
            }
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    };
    QShabl->afterScroll = [this](db::DataSet &) {
        // Recomputed on every move, so a flag left by an abandoned insert cannot make the next
        // post of another template add a first shift.
        InsSh = QShabl->state() == db::DataSet::State::Insert;
        openShifts();
    };
    // Returning false cancels the deletion. The user is asked first, and the database is searched
    // for employees' schedules made from the template only after a yes.
    QShabl->beforeDelete = [this](db::DataSet &ds) {
        if (!core::askYesNo(QStringLiteral("Удалить шаблон?"), this))
            return false;
        if (templates::templateInUse(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, ds.field(kCode).toInt())) {
            core::showInformation(QStringLiteral("Удаление не возможно, так как найдены графики сотрудников, сделанные "
                                                 "по этому шаблону!"),
                                  this);
            return false;
        }
        return true;
    };

    QShSmen->onNewRecord = [this](db::DataSet &ds) {
        // The link to the template is set here because the grid has no column for it. Without it
        // the new shift would not be found by the select, which filters on COD_SH.
        ds.setField(QStringLiteral("COD_SH"), QShabl->field(kCode));
        ds.setField(QStringLiteral("FLOAT_DIN"), 0);
        InsSm = true;
    };
    QShSmen->beforePost = [](db::DataSet &ds) {
        if (ds.field(kNaim).toString().trimmed().isEmpty())
            ds.setField(kNaim, QVariant());
        return true;
    };
    // Runs after every post, not just after an insert: a new shift gets its day rows this way, and
    // an existing one has their number brought back to the period.
    QShSmen->afterPost = [this](db::DataSet &) {
        InsSm = false;
        updateStatus();
        CheckNumDays();
    };
    // The days follow the current shift. When the shift list is closed and not reopened there is
    // no current shift to scroll to, so openShifts calls openCycleRows itself.
    QShSmen->afterScroll = [this](db::DataSet &) { openCycleRows(); };
    QShSmen->beforeDelete = [this](db::DataSet &ds) {
        if (!core::askYesNo(QStringLiteral("Удалить смену?"), this))
            return false;
        // Asks about schedules that refer to this one shift, a narrower question than the template
        // check above; a shift in use stays.
        if (templates::shiftInUse(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, ds.field(kCode).toInt())) {
            core::showInformation(QStringLiteral("Удаление не возможно, так как найдены графики сотрудников, "
                                                 "ссылающиеся на эту смену!"),
                                  this);
            return false;
        }
        return true;
    };

    // Nulls are replaced before the times are checked together, so timesError judges the same four
    // values that the update writes.
    QShField->beforePost = [this](db::DataSet &ds) {
        for (const QString &f : kTimes) {
            if (ds.field(f).isNull())
                ds.setField(f, atMinute(zeroDate(), 0));   // an empty time is 00:00
        }
        // An empty text means the times fit together; anything else is shown to the user and the
        // row stays pending.
        const QString err = timesError(currentTimes(ds));
        if (!err.isEmpty()) {
            core::showWarning(err, this);
            return false;
        }
        return true;
    };

    // --- widgets
    const QStringList shFields{kNaim, kPeriod, QStringLiteral("P_IN"), QStringLiteral("R_OUT"), QStringLiteral("MAX_AB")};
    GridSh = gridkit::makeGrid(this, QShabl, shFields, false);
    gridkit::postOnEnter(GridSh, QShabl, true);
    GridSh->setObjectName(QStringLiteral("GridSh"));
    // The upper limit of 999 days holds only in this editor; beforePost checks just that the
    // period is above zero.
    QList<QPair<QString, QAbstractItemDelegate *>> shDelegates{{kPeriod, new gridkit::NumberDelegate(1, 999, nullptr)}};
    for (const QString &f : kTolerances)
        shDelegates.append({f, new gridkit::NumberDelegate(0, kMinutesPerDay - 1, nullptr)});
    gridkit::showFields(GridSh, QShabl, shFields, shDelegates, {{kNaim, 260}, {kPeriod, 70}, {QStringLiteral("P_IN"), 190},
                                                       {QStringLiteral("R_OUT"), 190}});
    const QStringList smFields{kNaim, QStringLiteral("FLOAT_DIN")};
    GridSm = gridkit::makeGrid(this, QShSmen, smFields, false);
    gridkit::postOnEnter(GridSm, QShSmen, true);
    GridSm->setObjectName(QStringLiteral("GridSm"));
    gridkit::showFields(GridSm, QShSmen, smFields,
               {{QStringLiteral("FLOAT_DIN"), new gridkit::CheckDelegate}},
               {{kNaim, 200}});
    const QStringList fFields{QStringLiteral("NUM"), kTimes[0], kTimes[1], QStringLiteral("TIME_OUT"), kTimes[2],
                              kTimes[3], QStringLiteral("DUR")};
    GridShF = gridkit::makeGrid(this, QShField, fFields, false);
    gridkit::postOnEnter(GridShF, QShField, true);
    GridShF->setObjectName(QStringLiteral("GridShF"));
    // Called for a row at a time by the delegates, which keep copies of this function. It reads
    // QShField through the dialog, so it is valid only while the dialog and that dataset live.
    auto look = [this](int row) {
        RowLook l;
        const QString dw = QShField->fieldAt(row, QStringLiteral("DW")).toString();
        // Weekends are recognised by the label text, so these two strings must match what
        // cycleWeekdayLabel returns; changing the labels there would silently end the highlighting
        // here.
        l.weekend = dw == u"Сб" || dw == u"Вс";
        l.zero = rowTimes(*QShField, row).isZero();
        return l;
    };
    QList<QPair<QString, QAbstractItemDelegate *>> fDelegates;
    for (const QString &f : kTimes)
        fDelegates.append({f, new DayDelegate(DayDelegate::Kind::Time, look, nullptr)});
    fDelegates.append({QStringLiteral("TIME_OUT"), new DayDelegate(DayDelegate::Kind::Time, look, nullptr)});
    fDelegates.append({QStringLiteral("DUR"), new DayDelegate(DayDelegate::Kind::Duration, look, nullptr)});
    // Wraps the shared look function and changes only its own copy of the result, so the zero mark
    // is kept and the other columns still show weekends.
    fDelegates.append({QStringLiteral("NUM"), new DayDelegate(DayDelegate::Kind::Text, [look](int row) {
                           RowLook l = look(row);
                           l.weekend = false;   // the number column keeps its plain look
                           return l;
                       }, nullptr)});
    gridkit::showFields(GridShF, QShField, fFields, fDelegates);
    // Leaving a list saves its pending row; Tab in the last tolerance goes on to the shifts.
    gridkit::postWhenFocusLeaves(GridSh, QShabl);
    gridkit::postWhenFocusLeaves(GridSm, QShSmen);
    gridkit::postWhenFocusLeaves(GridShF, QShField);
    gridkit::tabLeavesAt(GridSh, QShabl, QStringLiteral("MAX_AB"), GridSm);
    // Moving to another template or shift (by the navigators or the keys as well) first settles
    // what is pending below it, which would otherwise be closed over.
    gridkit::settleDetailBeforeMasterMoves(QShSmen, QShField, GridShF);
    // Two levels lie below a template, and the days must be settled before the shift. Posting a
    // shift runs CheckNumDays, which closes and reopens the day list, so a day still pending at
    // that point would be lost. A false result at either level keeps the user on the present
    // template.
    QShabl->beforeScroll = [this](db::DataSet &) {
        gridkit::takeOpenEditor(GridShF);
        if (!gridkit::settleRow(QShField))
            return false;
        gridkit::takeOpenEditor(GridSm);
        return gridkit::settleRow(QShSmen);
    };
    // Hidden until openCycleRows finds a stored shift to show.
    GridShF->setVisible(false);

    NavSh = new core::DbNavigator(QShabl, core::DbNavigator::First | core::DbNavigator::Last | core::DbNavigator::Insert
                                              | core::DbNavigator::Delete | core::DbNavigator::Edit
                                              | core::DbNavigator::Post | core::DbNavigator::Cancel,
                                  this);
    NavSh->button(core::DbNavigator::Insert)->setToolTip(QStringLiteral("Добавить шаблон"));
    NavSh->button(core::DbNavigator::Delete)->setToolTip(QStringLiteral("Удалить шаблон"));
    NavSm = new core::DbNavigator(QShSmen, core::DbNavigator::Insert | core::DbNavigator::Delete
                                               | core::DbNavigator::Edit | core::DbNavigator::Post
                                               | core::DbNavigator::Cancel,
                                  this);
    NavSm->button(core::DbNavigator::Insert)->setToolTip(QStringLiteral("Добавить смену"));
    NavSm->button(core::DbNavigator::Delete)->setToolTip(QStringLiteral("Удалить смену"));
    // Offers no insert or delete, in line with the day dataset, which has no statements for them.
    NavShF = new core::DbNavigator(QShField, core::DbNavigator::Moves | core::DbNavigator::Edit
                                                 | core::DbNavigator::Post | core::DbNavigator::Cancel,
                                   this);

    auto *menuBar = new QMenuBar(this);
    QMenu *actions = menuBar->addMenu(QStringLiteral("Действия"));
    NCopy = actions->addAction(QStringLiteral("Размножить строчку шаблона"));
    NCopy->setObjectName(QStringLiteral("NCopy"));
    QAction *exitAction = menuBar->addAction(QStringLiteral("Выход"));
    SBCopy = new QToolButton(this);
    SBCopy->setObjectName(QStringLiteral("SBCopy"));
    SBCopy->setToolTip(QStringLiteral("Размножить строчку шаблона"));
    SBCopy->setText(QStringLiteral("Размножить"));
    SBCopy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SBCopy->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));
    gridkit::closesWindow(BBExit);
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));

    auto *top = new QWidget(this);
    auto *topLay = new QVBoxLayout(top);
    topLay->setContentsMargins(0, 0, 0, 0);
    topLay->addWidget(GridSh, 1);
    topLay->addWidget(NavSh);
    auto *smPanel = new QWidget(this);
    auto *smLay = new QVBoxLayout(smPanel);
    smLay->setContentsMargins(0, 0, 0, 0);
    smLay->addWidget(new QLabel(QStringLiteral("Смена"), smPanel));
    smLay->addWidget(GridSm, 1);
    smLay->addWidget(NavSm);
    auto *fPanel = new QWidget(this);
    auto *fLay = new QVBoxLayout(fPanel);
    fLay->setContentsMargins(0, 0, 0, 0);
    auto *fHead = new QHBoxLayout;
    fHead->addWidget(new QLabel(QStringLiteral("Дни смены"), fPanel));
    fHead->addStretch(1);
    fHead->addWidget(SBCopy);
    fLay->addLayout(fHead);
    fLay->addWidget(GridShF, 1);
    fLay->addWidget(NavShF);
    auto *bottom = new QSplitter(Qt::Horizontal, this);
    bottom->addWidget(smPanel);
    bottom->addWidget(fPanel);
    bottom->setStretchFactor(1, 2);
    auto *split = new QSplitter(Qt::Vertical, this);
    // The destructor finds the splitter by this name, so the two must be changed together.
    split->setObjectName(QStringLiteral("SplitSh"));
    split->addWidget(top);
    split->addWidget(bottom);
    // Done after both panes have been added, since the sizes of a splitter apply to the panes it
    // already has.
    core::restoreSplitter(split, GIniFile, QStringLiteral("TFShabl"), QStringLiteral("Panels"));
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menuBar);
    lay->addWidget(split, 1);
    auto *foot = new QHBoxLayout;
    foot->addWidget(StatusBar, 1);
    foot->addWidget(BBExit);
    lay->addLayout(foot);
    resize(980, 680);

    // Without this right the window still opens for reading. The copy commands are disabled
    // separately because they write through templates::replicateCycleRow, which the read-only
    // state of the datasets does not cover.
    const bool canEdit = core::rights::operatorMay(u'Q');
    if (!canEdit) {
        for (db::DataSet *ds : {QShabl, QShSmen, QShField})
            ds->setReadOnly(true);
        for (core::DbNavigator *n : {NavSh, NavSm, NavShF})
            n->setReadOnly(true);
        SBCopy->setEnabled(false);
        NCopy->setEnabled(false);
    }

    connect(SBCopy, &QToolButton::clicked, this, &TFShabl::SBCopyClick);
    connect(NCopy, &QAction::triggered, this, &TFShabl::SBCopyClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(exitAction, &QAction::triggered, this, &QDialog::accept);

    // A failed read is reported and the window is still built, with empty lists. The methods below
    // therefore test isOpen() before they use a dataset.
    try {
        QShabl->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// The splitter can still be found here: Qt deletes child widgets in the base class destructor,
// which runs after this body.
TFShabl::~TFShabl()
{
    if (auto *split = findChild<QSplitter *>(QStringLiteral("SplitSh")))
        core::saveSplitter(split, GIniFile, QStringLiteral("TFShabl"), QStringLiteral("Panels"));
}

// Gives 0 when there is no current template, a value that beforePost never lets into a stored row.
int TFShabl::templatePeriod() const
{
    return QShabl->isOpen() && !QShabl->isEmpty() ? QShabl->field(kPeriod).toInt() : 0;
}

// Shows the shifts of the current template. A template still being inserted has no shifts yet, so
// it takes the same path as an empty list, and afterPost calls this again once its first shift
// exists.
void TFShabl::openShifts()
{
    QShSmen->close();
    if (QShabl->isOpen() && !QShabl->isEmpty() && QShabl->state() != db::DataSet::State::Insert) {
        QShSmen->setParam(QStringLiteral("pSh"), QShabl->field(kCode));
        QShSmen->open();
    } else {
        // Closes the days of the previously shown template, which would otherwise stay on screen
        // under a template without shifts.
        openCycleRows();
    }
    updateStatus();
}

// Closes the days first in every case, so rows of another shift never remain. A shift being
// inserted counts as none, because its days are created only after its post, by CheckNumDays.
void TFShabl::openCycleRows()
{
    QShField->close();
    const bool haveShift = QShSmen->isOpen() && !QShSmen->isEmpty()
        && QShSmen->state() != db::DataSet::State::Insert;
    if (haveShift) {
        QShField->setParam(QStringLiteral("pSm"), QShSmen->field(kCode));
        QShField->open();
    }
    GridShF->setVisible(haveShift);
    updateStatus();
}

// Each part is tested on its own, so the line may name a template without a shift, and it is blank
// when there is neither.
void TFShabl::updateStatus()
{
    QString s;
    if (QShabl->isOpen() && !QShabl->isEmpty())
        s = QStringLiteral(" Шаблон: ") + QShabl->field(kNaim).toString();
    if (QShSmen->isOpen() && !QShSmen->isEmpty())
        s += QStringLiteral("   Смена: ") + QShSmen->field(kNaim).toString();
    StatusBar->setText(s);
}

void TFShabl::CheckNumDays()
{
    if (!QShSmen->isOpen() || QShSmen->isEmpty())
        return;
    try {
        // The resize has its own transaction, apart from the three that serve the grids. An
        // exception leaves the block before commit() is reached.
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::TransactionGuard g(tr);
        templates::resizeCycleRows(MainDM->pFIBdbUrv, tr, QShSmen->field(kCode).toInt(), templatePeriod());
        g.commit();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // Also runs after an error, so the grid shows the rows the database really holds.
    openCycleRows();
}

// Serves both the button and the menu command. It copies inside the database and not in the grid,
// which is why the row is posted first and the list is reread at the end.
void TFShabl::SBCopyClick()
{
    if (!QShField->isOpen() || QShField->isEmpty() || QShField->currentRow() < 0)
        return;
    try {
        // An unsaved edit would be missing from the copies. When the checks refuse the post, or it
        // throws, nothing is copied and the row stays as the user left it.
        if (QShField->state() != db::DataSet::State::Browse && !QShField->post())
            return;
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    // The day is handed on by its number in the cycle, not by its key, together with the code of
    // its shift.
    const int npp = QShField->field(QStringLiteral("NPP")).toInt();
    TFCopySh dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        templates::replicateCycleRow(MainDM->pFIBdbUrv, QShSmen->field(kCode).toInt(), npp, dlg.CESdv->value());
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // The dataset knows nothing of rows changed directly in the database, so it is read again,
    // after a failure as well.
    QShField->reopen();
}

// In Qt accept(), reject(), Esc and the window's close button all end up here, so one check covers
// every way out. Skipping the base call is what keeps the dialog open.
void TFShabl::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
