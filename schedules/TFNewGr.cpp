/*
 * Builds a work schedule for one period, lets the user edit it day by day in a grid, and saves it.
 * The working rows live in the BUFER table under the session number GSessionNo. TBuf shows and
 * edits them, while generating, multiplying and shifting write to the table through separate
 * transactions, so TBuf must be reopened afterwards. Choosing a template fills the shift lists,
 * BBCreateClick turns the inputs into rows, and saveRows checks them before storing. m_built marks
 * changes not yet saved. NMes, NY and StartMon must be set before the first show, because the
 * period is derived from them once.
 */
#include "schedules/TFNewGr.h"

#include "common/widgets/QuietEnd.h"
#include "common/widgets/GridKit.h"
#include "common/IniFile.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFProgress.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "schedules/Combos.h"
#include "schedules/DayGrid.h"
#include "schedules/ScheduleSave.h"
#include "schedules/ScheduleStore.h"
#include "schedules/TFChSmen.h"
#include "schedules/TFCopySh.h"
#include "schedules/TFSdvig.h"
#include "common/widgets/WholeDates.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace schedules;

namespace {

const QString kDat = QStringLiteral("DAT");
const QString kSmen = QStringLiteral("COD_SMEN");
// The order is relied on by index throughout: start, length, lunch start, lunch end, the same
// order in which DayTimes is filled. TIME_ALL is a length, although it is stored like a clock
// time.
const QStringList kTimes{QStringLiteral("TIME_I"), QStringLiteral("TIME_ALL"), QStringLiteral("TIME_DIN1"),
                         QStringLiteral("TIME_DIN2")};
// This order matches the one in which currentRow fills the tolerances and NInsClick writes them
// back. Reordering the list without changing both would silently swap values between columns.
const QStringList kTol{QStringLiteral("R_IN"), QStringLiteral("P_IN"), QStringLiteral("R_OUT"), QStringLiteral("P_OUT"),
                       QStringLiteral("MAX_AB")};
const QString kIniSection = QStringLiteral("Графики");
const QString kIniZero = QStringLiteral("Нулевой в праздник");

QToolButton *tool(QWidget *parent, const QString &name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}

// Reads the dataset's current row into plain values, with the times as minutes detached from any
// date. That lets the same times be written to another day later, as NInsClick and SBCopyClick do.
// The caller must make sure that there is a current row.
DayRow currentRow(const db::DataSet &ds)
{
    DayRow r;
    r.dat = ds.field(kDat).toDate();
    // A length goes through the same conversion as a clock time: 08:00 in TIME_ALL becomes 480
    // minutes.
    r.times = {minuteOfDay(ds.field(kTimes[0])), minuteOfDay(ds.field(kTimes[1])), minuteOfDay(ds.field(kTimes[2])),
               minuteOfDay(ds.field(kTimes[3]))};
    r.tol = {ds.field(kTol[0]).toInt(), ds.field(kTol[1]).toInt(), ds.field(kTol[2]).toInt(), ds.field(kTol[3]).toInt(),
             ds.field(kTol[4]).toInt()};
    r.codSmen = ds.field(kSmen).toInt();
    return r;
}

} // namespace

// Sets up the dataset and its callbacks first, then the widgets that show it, then the signals,
// and finally the template list. TBuf stays closed here, and nothing that depends on the period is
// computed, because DNPer and DKPer are not known until preparePeriod runs.
TFNewGr::TFNewGr(QWidget *parent)
    : QDialog(parent)
    , m_trBuf(MainDM->pFIBdbUrv)
    , m_shiftNames(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, store::CachedNames::Kind::Shift)
{
    setObjectName(QStringLiteral("FNewGr"));
    setWindowTitle(QStringLiteral("Построение графика"));
    core::setHelpContext(this, 116);
    db::Connection &conn = MainDM->pFIBdbUrv;

    // --- scratch rows
    TBuf = new db::DataSet(conn, MainDM->pFIBTrUrvSel, this);
    TBuf->setObjectName(QStringLiteral("TBuf"));
    const QString cols = QStringLiteral("UID, NPP, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2, R_IN, P_IN, R_OUT, P_OUT, "
                                        "MAX_AB, COD_SMEN");
    // BUFER holds rows of several sessions side by side, so the UID filter is what keeps this
    // builder to its own rows. Sorting by DAT gives the grid its calendar order.
    TBuf->setSelectSql(QStringLiteral("select ") + cols + QStringLiteral(" from BUFER where UID = :pUID\norder by DAT"));
    TBuf->setInsertSql(QStringLiteral("insert into BUFER (") + cols
                       + QStringLiteral(") values (:UID, :NPP, :DAT, :TIME_I, :TIME_ALL, :TIME_DIN1, :TIME_DIN2, :R_IN, "
                                        ":P_IN, :R_OUT, :P_OUT, :MAX_AB, :COD_SMEN)"));
    // The row is looked up by OLD_DAT because the date itself can be edited. Moving a row from the
    // 5th to the 6th must still find the row stored under the 5th. NPP is not among the updated
    // columns, so an edit leaves it as it was.
    TBuf->setUpdateSql(QStringLiteral("update BUFER set DAT = :DAT, TIME_I = :TIME_I, TIME_ALL = :TIME_ALL, "
                                      "TIME_DIN1 = :TIME_DIN1, TIME_DIN2 = :TIME_DIN2, R_IN = :R_IN, P_IN = :P_IN, "
                                      "R_OUT = :R_OUT, P_OUT = :P_OUT, MAX_AB = :MAX_AB, COD_SMEN = :COD_SMEN "
                                      "where UID = :OLD_UID and DAT = :OLD_DAT"));
    TBuf->setDeleteSql(QStringLiteral("delete from BUFER where UID = :OLD_UID and DAT = :OLD_DAT"));
    // Uses the new DAT rather than the old one, since after a post the row is stored under its new
    // date.
    TBuf->setRefreshSql(QStringLiteral("select ") + cols + QStringLiteral(" from BUFER where UID = :UID and DAT = :DAT"));
    TBuf->setKeyField(kDat);
    // Edits go through m_trBuf, while the rows are read through the shared select transaction.
    TBuf->setUpdateTransaction(&m_trBuf, true);
    TBuf->setParam(QStringLiteral("pUID"), GSessionNo);
    TBuf->addCalculated(QStringLiteral("Smena"), [this](const db::DataSet &ds, int row) -> QVariant {
        return shiftName(ds.fieldAt(row, kSmen).toInt());
    });
    // A row whose start and length are both zero shows an end of zero instead of a computed one.
    // The lambda takes the row number, not the current row, because calculated fields are needed
    // for rows the cursor is not on.
    TBuf->addCalculated(QStringLiteral("TIME_OUT"), [](const db::DataSet &ds, int row) -> QVariant {
        const DayTimes t = dayTimesAt(ds, row);
        return hhmm(t.start == 0 && t.length == 0 ? 0 : t.end());
    });
    TBuf->addCalculated(QStringLiteral("DUR"), [](const db::DataSet &ds, int row) -> QVariant {
        return hhmm(dayTimesAt(ds, row).workMinutes());
    });
    TBuf->addCalculated(QStringLiteral("DW"), [](const db::DataSet &ds, int row) -> QVariant {
        return weekdayLabel(ds.fieldAt(row, kDat).toDate());
    });
    TBuf->addCalculated(QStringLiteral("NUM"), [](const db::DataSet &ds, int row) -> QVariant {
        return QString(u'(' + weekdayLabel(ds.fieldAt(row, kDat).toDate()) + u')');
    });
    // Reads m_calendar at the time of the call, so a calendar reloaded by BBCreateClick is taken
    // into account without registering the field again.
    TBuf->addCalculated(QStringLiteral("Hol"), [this](const db::DataSet &ds, int row) -> QVariant {
        const QDate d = ds.fieldAt(row, kDat).toDate();
        return d.isValid() && m_calendar.isHoliday(d);
    });
    const QList<QPair<QString, QString>> labels{
        {kDat, QStringLiteral("Дата")},
        {kTimes[0], QStringLiteral("Начало\nрабоч. дня")},
        {kTimes[1], QStringLiteral("Длит-ть c\nперерывом")},
        {QStringLiteral("TIME_OUT"), QStringLiteral("Конец\nрабоч. дня")},
        {kTimes[2], QStringLiteral("Начало\nобеден. пер-ва")},
        {kTimes[3], QStringLiteral("Конец\nобеден. пер-ва")},
        {QStringLiteral("DUR"), QStringLiteral("Длит-ть\nрабоч. дня")},
        {QStringLiteral("Smena"), QStringLiteral("Смена")},
        {QStringLiteral("P_IN"), QStringLiteral("Допустимые интервалы (мин.)\nпоздн. прихода")},
        {QStringLiteral("R_OUT"), QStringLiteral("Допустимые интервалы (мин.)\nраннего ухода")},
        {QStringLiteral("MAX_AB"), QStringLiteral("Допустимые интервалы (мин.)\nmax отсут.")}};
    for (const auto &l : labels)
        TBuf->setDisplayLabel(l.first, l.second);

    // A row inserted by hand needs the session number, or the select would not find it again. Zero
    // for the shift means that none is assigned, which afterPost relies on when it decides whether
    // to load standard times.
    TBuf->onNewRecord = [](db::DataSet &ds) {
        ds.setField(QStringLiteral("UID"), GSessionNo);
        for (const QString &f : kTol)
            ds.setField(f, 0);
        ds.setField(kSmen, 0);
    };
    // Validates and normalises the row before it is written; returning false refuses the post.
    // Pasting a row and choosing a shift also end in post, so they pass the same checks as typing.
    TBuf->beforePost = [this](db::DataSet &ds) {
        const QDate d = ds.field(kDat).toDate();
        if (!d.isValid()) {
            core::showWarning(QStringLiteral("Укажите дату!"), this);
            return false;
        }
        const DayRow r = currentRow(ds);
        // The checks run in order and stop at the first failure, so the user sees one message at a
        // time: times, then tolerances, then the period.
        QString err = timesError(r.times);
        if (err.isEmpty())
            err = toleranceError(r.tol);
        // Both ends of the period are allowed. For a period from the 1st to the 31st, the 1st and
        // the 31st pass, and the last day of the month before does not.
        if (err.isEmpty() && (d < DNPer || d > DKPer))
            err = QStringLiteral("Дата вне периода графика!");
        if (!err.isEmpty()) {
            core::showWarning(err, this);
            return false;
        }
        // Every time takes the row's own date; an empty one is 00:00.
        ds.setField(kTimes[0], atMinute(d, r.times.start));
        ds.setField(kTimes[1], atMinute(d, r.times.length));
        ds.setField(kTimes[2], atMinute(d, r.times.lunchStart));
        ds.setField(kTimes[3], atMinute(d, r.times.lunchEnd));
        // Clearing a cell leaves a null, which is stored as zero so that tolerances are never null
        // after a post.
        for (const QString &f : kTol) {
            if (ds.field(f).isNull())
                ds.setField(f, 0);
        }
        // Remembers the shift from before the edit for afterPost, which compares it with the
        // stored one. A new row counts as having had shift 0, so any shift given to it is treated
        // as a change.
        OldSmen = ds.state() == db::DataSet::State::Insert ? 0 : ds.oldField(kSmen).toInt();
        return true;
    };
    // Loads the standard times when the shift really changed to a non-zero one. Going from shift 3
    // to 5 replaces the times; posting shift 3 again keeps times edited by hand; clearing the
    // shift to 0 leaves them alone too. applyShiftTimes reopens the dataset, so nothing after that
    // call should count on the old cursor.
    TBuf->afterPost = [this](db::DataSet &ds) {
        m_built = true;
        const int smen = ds.field(kSmen).toInt();
        if (smen != OldSmen && smen != 0)
            applyShiftTimes(ds.field(kDat).toDate(), smen);
    };

    // --- inputs
    GBShabl = new QGroupBox(QStringLiteral("Использовать шаблон"), this);
    GBShabl->setObjectName(QStringLiteral("GBShabl"));
    ComboSh = new QComboBox(GBShabl);
    ComboSh->setObjectName(QStringLiteral("ComboSh"));
    DE1 = new QDateEdit(GBShabl);
    DE1->setObjectName(QStringLiteral("DE1"));
    DE2 = new QDateEdit(GBShabl);
    DE2->setObjectName(QStringLiteral("DE2"));
    for (QDateEdit *e : {DE1, DE2}) {
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setCalendarPopup(true);
        common::typeWholeDates(e);
    }
    ChWEnd = new QCheckBox(QStringLiteral("с привязкой к дням недели"), GBShabl);
    ChWEnd->setObjectName(QStringLiteral("ChWEnd"));
    ChWEnd->setChecked(true);
    ChWEnd->setToolTip(QStringLiteral("Для 7-дневной смены выходные дни в шаблоне совмещать с календарными выходными"));
    auto *fs = new QFormLayout(GBShabl);
    fs->addRow(ComboSh);
    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("с"), GBShabl));
    range->addWidget(DE1);
    range->addWidget(new QLabel(QStringLiteral("по"), GBShabl));
    range->addWidget(DE2);
    fs->addRow(range);
    fs->addRow(ChWEnd);

    GBMode = new QGroupBox(this);
    GBMode->setObjectName(QStringLiteral("GBMode"));
    RBSmen = new QRadioButton(QStringLiteral("Смена"), GBMode);
    RBSmen->setObjectName(QStringLiteral("RBSmen"));
    // Checked before the toggled signal is connected, so modeChange does not run here; the call at
    // the end of the constructor sets the initial visibility.
    RBSmen->setChecked(true);
    ComboSmen = new QComboBox(GBMode);
    ComboSmen->setObjectName(QStringLiteral("ComboSmen"));
    RBRot = new QRadioButton(QStringLiteral("Использовать ротацию смен"), GBMode);
    RBRot->setObjectName(QStringLiteral("RBRot"));
    auto *fm = new QGridLayout(GBMode);
    fm->addWidget(RBSmen, 0, 0);
    fm->addWidget(ComboSmen, 0, 1);
    fm->addWidget(RBRot, 1, 0, 1, 2);

    GBRot = new QGroupBox(QStringLiteral("Ротация смен"), this);
    GBRot->setObjectName(QStringLiteral("GBRot"));
    SEDay = new QSpinBox(GBRot);
    SEDay->setObjectName(QStringLiteral("SEDay"));
    SEDay->setRange(0, 999);
    DERot = new QDateEdit(GBRot);
    DERot->setObjectName(QStringLiteral("DERot"));
    DERot->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DERot->setCalendarPopup(true);
    common::typeWholeDates(DERot);
    ComboFSmen = new QComboBox(GBRot);
    ComboFSmen->setObjectName(QStringLiteral("ComboFSmen"));
    LBSmen = new QListWidget(GBRot);
    LBSmen->setObjectName(QStringLiteral("LBSmen"));
    SBUp = tool(GBRot, QStringLiteral("SBUp"), QStringLiteral("Переместить выше"), QStyle::SP_ArrowUp);
    SBDown = tool(GBRot, QStringLiteral("SBDown"), QStringLiteral("Переместить ниже"), QStyle::SP_ArrowDown);
    auto *fr = new QGridLayout(GBRot);
    auto *cyc = new QHBoxLayout;
    cyc->addWidget(new QLabel(QStringLiteral("Цикличность:"), GBRot));
    cyc->addWidget(SEDay);
    cyc->addWidget(new QLabel(QStringLiteral("дней"), GBRot));
    cyc->addStretch(1);
    fr->addLayout(cyc, 0, 0, 1, 2);
    fr->addWidget(new QLabel(QStringLiteral("1-я ротация:"), GBRot), 1, 0);
    fr->addWidget(DERot, 1, 1);
    fr->addWidget(new QLabel(QStringLiteral("Начать с:"), GBRot), 2, 0);
    fr->addWidget(ComboFSmen, 2, 1);
    fr->addWidget(new QLabel(QStringLiteral("Порядок следования смен:"), GBRot), 3, 0, 1, 2);
    fr->addWidget(LBSmen, 4, 0, 2, 1);
    fr->addWidget(SBUp, 4, 1);
    fr->addWidget(SBDown, 5, 1);

    ChBHol = new QCheckBox(QStringLiteral("Нулевой график в праздник"), this);
    ChBHol->setObjectName(QStringLiteral("ChBHol"));
    // The last choice is remembered in the ini file. Any text other than the exact word "Да", or
    // having no ini file at all, leaves the box unchecked.
    ChBHol->setChecked(GIniFile && GIniFile->readString(kIniSection, kIniZero) == u"Да");
    ChFDin = new QCheckBox(QStringLiteral("\"Плавающий\" обед.перерыв"), this);
    ChFDin->setObjectName(QStringLiteral("ChFDin"));
    BBCreate = core::makeButton(this, QStringLiteral("BBCreate"), QStringLiteral("Создать график"));

    auto *left = new QWidget(this);
    auto *ll = new QVBoxLayout(left);
    ll->addWidget(GBShabl);
    ll->addWidget(GBMode);
    ll->addWidget(GBRot, 1);
    ll->addWidget(ChBHol);
    ll->addWidget(ChFDin);
    ll->addWidget(BBCreate);

    // --- day rows
    const QStringList gFields{kDat, kTimes[0], kTimes[1], QStringLiteral("TIME_OUT"), kTimes[2], kTimes[3],
                              QStringLiteral("DUR"), QStringLiteral("Smena"), QStringLiteral("P_IN"),
                              QStringLiteral("R_OUT"), QStringLiteral("MAX_AB")};
    DBGridG = gridkit::makeGrid(this, TBuf, gFields, false);
    DBGridG->setObjectName(QStringLiteral("DBGridG"));
    // Works out how a day looks from its row number. Qt counts Monday as 1, so a value of 6 or
    // more means Saturday or Sunday. Rows without a valid date are neither weekend nor holiday.
    auto look = [this](int row) {
        RowLook l;
        const QDate d = TBuf->fieldAt(row, kDat).toDate();
        l.weekend = d.isValid() && d.dayOfWeek() >= 6;
        l.holiday = d.isValid() && m_calendar.isHoliday(d);
        l.zero = dayTimesAt(*TBuf, row).isZero();
        return l;
    };
    auto dateOf = [this](int row) { return TBuf->fieldAt(row, kDat).toDate(); };
    QList<QPair<QString, QAbstractItemDelegate *>> gDelegates{
        {kDat, new DayDelegate(DayDelegate::Kind::Text, [look](int row) {
             // The date column keeps the weekend and holiday marks but drops the one for a zero
             // day, so a day without working time still has an ordinary date cell.
             RowLook l = look(row);
             l.zero = false;
             return l;
         }, nullptr)},
        {QStringLiteral("TIME_OUT"), new DayDelegate(DayDelegate::Kind::Time, look, nullptr)},
        {QStringLiteral("DUR"), new DayDelegate(DayDelegate::Kind::Duration, look, nullptr)},
        {QStringLiteral("Smena"), new DayDelegate(DayDelegate::Kind::Shift, look, nullptr)}};
    // The four stored time columns also receive dateOf, which gives the delegate the row's own
    // date; the calculated end and duration columns do without it.
    for (const QString &f : kTimes)
        gDelegates.append({f, new DayDelegate(DayDelegate::Kind::Time, look, nullptr, dateOf)});
    // The upper limit keeps a tolerance below one full day of minutes.
    for (const QString &f : {QStringLiteral("P_IN"), QStringLiteral("R_OUT"), QStringLiteral("MAX_AB")})
        gDelegates.append({f, new gridkit::NumberDelegate(0, kMinutesPerDay - 1, nullptr)});
    gridkit::showFields(DBGridG, TBuf, gFields, gDelegates, {{kDat, 90}, {QStringLiteral("Smena"), 120}});
    DBNavigator = new core::DbNavigator(TBuf, core::DbNavigator::Moves | core::DbNavigator::Insert
                                                  | core::DbNavigator::Edit | core::DbNavigator::Post
                                                  | core::DbNavigator::Cancel,
                                        this);
    SBSdvig = tool(this, QStringLiteral("SBSdvig"), QStringLiteral("Сдвинуть график"), QStyle::SP_MediaSeekForward);
    SBCopyS = tool(this, QStringLiteral("SBCopyS"), QStringLiteral("Скопировать строку графика"), QStyle::SP_DialogSaveButton);
    SBIns = tool(this, QStringLiteral("SBIns"), QStringLiteral("Вставить строку графика"), QStyle::SP_DialogOpenButton);
    SBCopy = tool(this, QStringLiteral("SBCopy"), QStringLiteral("Размножить строку графика"),
                  QStyle::SP_FileDialogDetailedView);
    SBSmena = tool(this, QStringLiteral("SBSmena"), QStringLiteral("Выбрать смену дня"), QStyle::SP_BrowserReload);
    BBSave = core::makeButton(this, QStringLiteral("BBSave"), QStringLiteral("Сохранить"), true);
    BBSave->setToolTip(QStringLiteral("Сохранить график"));
    BBClose = core::makeButton(this, QStringLiteral("BBClose"), QStringLiteral("Выход"));
    auto *tools = new QHBoxLayout;
    for (QToolButton *b : {SBSdvig, SBCopyS, SBIns, SBCopy, SBSmena})
        tools->addWidget(b);
    tools->addWidget(DBNavigator);
    tools->addStretch(1);
    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->addLayout(tools);
    rl->addWidget(DBGridG, 1);
    rl->addLayout(core::buttonRow({}, {BBSave, BBClose}));

    auto *menuBar = new QMenuBar(this);
    QMenu *act = menuBar->addMenu(QStringLiteral(" Действия "));
    // Every action is bound to the same slot as the matching button, so the menu and the tool
    // buttons cannot drift apart in behaviour. An empty key sequence means no shortcut.
    auto addAct = [&](const QString &name, const QString &text, const QKeySequence &key, void (TFNewGr::*slot)()) {
        QAction *a = act->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addAct(QStringLiteral("NCreate"), QStringLiteral("Создать график"), {}, &TFNewGr::BBCreateClick);
    addAct(QStringLiteral("NSave"), QStringLiteral("Сохранить график"), {}, &TFNewGr::BBSaveClick);
    addAct(QStringLiteral("NSdvig"), QStringLiteral("Сдвинуть график"), {}, &TFNewGr::BBSdvigClick);
    addAct(QStringLiteral("NCopy"), QStringLiteral("Скопировать строку графика"), QKeySequence(Qt::CTRL | Qt::Key_C),
           &TFNewGr::NCopyClick);
    addAct(QStringLiteral("NIns"), QStringLiteral("Вставить строку графика"), QKeySequence(Qt::CTRL | Qt::Key_V),
           &TFNewGr::NInsClick);
    addAct(QStringLiteral("NRepl"), QStringLiteral("Размножить строку графика"), QKeySequence(Qt::CTRL | Qt::Key_M),
           &TFNewGr::SBCopyClick);
    QAction *exitAct = menuBar->addAction(QStringLiteral(" Выход "));

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menuBar);
    lay->addWidget(split, 1);
    resize(1180, 720);
    setWindowState(windowState() | Qt::WindowMaximized);

    connect(ComboSh, &QComboBox::currentIndexChanged, this, &TFNewGr::ComboShChange);
    connect(ComboSmen, &QComboBox::currentIndexChanged, this, &TFNewGr::ComboSmenChange);
    // One connection covers both radio buttons: they share a parent, so they are exclusive and
    // RBSmen toggles whichever of the two is clicked.
    connect(RBSmen, &QRadioButton::toggled, this, &TFNewGr::modeChange);
    // The end just edited wins and the other follows it. With a range of the 1st to the 5th,
    // typing the 10th as the start moves the end to the 10th.
    connect(DE1, &QDateEdit::editingFinished, this, [this] {
        if (DE2->date() < DE1->date())
            DE2->setDate(DE1->date());
    });
    connect(DE2, &QDateEdit::editingFinished, this, [this] {
        if (DE1->date() > DE2->date())
            DE1->setDate(DE2->date());
    });
    connect(SBUp, &QToolButton::clicked, this, &TFNewGr::SBUpClick);
    connect(SBDown, &QToolButton::clicked, this, &TFNewGr::SBDownClick);
    connect(BBCreate, &QPushButton::clicked, this, &TFNewGr::BBCreateClick);
    connect(BBSave, &QPushButton::clicked, this, &TFNewGr::BBSaveClick);
    connect(BBClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(exitAct, &QAction::triggered, this, &QDialog::reject);
    connect(SBSdvig, &QToolButton::clicked, this, &TFNewGr::BBSdvigClick);
    connect(SBCopyS, &QToolButton::clicked, this, &TFNewGr::NCopyClick);
    connect(SBIns, &QToolButton::clicked, this, &TFNewGr::NInsClick);
    connect(SBCopy, &QToolButton::clicked, this, &TFNewGr::SBCopyClick);
    connect(SBSmena, &QToolButton::clicked, this, &TFNewGr::DBGridGColumns7EditButtonClick);
    // Model columns are numbered like the dataset's fields, so the check goes by field index and
    // does not depend on the order in which the columns are shown.
    connect(DBGridG, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() == TBuf->fieldIndex(QStringLiteral("Smena")))
            DBGridGColumns7EditButtonClick();
    });
    // F2 or Enter on a day's shift opens the choice, as a double click does.
    gridkit::onKeys(DBGridG, {Qt::Key_F2, Qt::Key_Return, Qt::Key_Enter}, [this](int) {
        if (DBGridG->currentIndex().column() != TBuf->fieldIndex(QStringLiteral("Smena")))
            return false;
        DBGridGColumns7EditButtonClick();
        return true;
    });

    // Templates.
    try {
        db::Query q(conn, MainDM->pFIBTrUrvSel, QStringLiteral("select CODE, NAIM_K from SHABL order by NAIM_K"));
        q.exec();
        // The first item added to an empty combo box becomes current and would emit a change.
        // Blocking the signal keeps ComboShChange from loading a template nobody chose, and the
        // index of -1 then leaves the box without a selection.
        const QSignalBlocker b(ComboSh);
        while (q.next())
            ComboSh->addItem(q.value(1).toString(), q.value(0).toInt());
        q.close();
        ComboSh->setCurrentIndex(-1);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // The connection above reacts to later toggles, so the starting state has to be applied once
    // by hand.
    modeChange();
}

TFNewGr::~TFNewGr()
{
    common::quietEnd(this);
}

// Selects a template by its code. Setting an index that is already current emits no signal, so the
// lists are then reloaded directly; otherwise the signal does it. An unknown code gives -1, which
// clears the selection and leaves the shift lists empty.
void TFNewGr::setTemplate(int code)
{
    const int i = ComboSh->findData(code);
    if (i == ComboSh->currentIndex())
        ComboShChange();
    else
        ComboSh->setCurrentIndex(i);
}

// Derives the period from NMes, NY and StartMon and presets the date inputs with it. Those three
// fields must be set beforehand, because m_prepared keeps this from running again on later shows.
void TFNewGr::preparePeriod()
{
    const Period p = schedulePeriod(NMes, NY, StartMon);
    DNPer = p.first;
    DKPer = p.last;
    MD = p.days();
    // The inputs accept dates up to a year outside the period; BBCreateClick cuts the range back
    // to the period when the rows are built.
    DE1->setDateRange(DNPer.addYears(-1), DKPer.addYears(1));
    DE2->setDateRange(DNPer.addYears(-1), DKPer.addYears(1));
    DE1->setDate(DNPer);
    DE2->setDate(DKPer);
    DERot->setDate(DNPer);
    try {
        m_calendar = store::loadCalendar(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, DNPer, DKPer);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // Set even when the calendar could not be loaded. Holidays are then missing from the grid
    // until BBCreateClick loads the calendar again.
    m_prepared = true;
}

// The period is prepared here rather than in the constructor so that the caller can fill in the
// fields between creating the window and showing it.
void TFNewGr::showEvent(QShowEvent *e)
{
    if (!m_prepared)
        preparePeriod();
    QDialog::showEvent(e);
}

// Tells whether closing would lose work, and has side effects: it deals with an open cell editor
// first and cancels a row in edit or insert state that nothing was typed into. The editor has to
// come first, or text still in it could be missed.
bool TFNewGr::hasUnsavedRows()
{
    gridkit::takeOpenEditor(DBGridG);
    auto pending = [this] {
        return TBuf->state() == db::DataSet::State::Edit || TBuf->state() == db::DataSet::State::Insert;
    };
    if (pending() && !gridkit::isTypedInto(TBuf))
        TBuf->cancel();   // nothing typed into it: nothing to keep
    return m_built || pending();
}

// Accept, reject and closing the window all arrive here. Returning without calling QDialog::done
// is what keeps the dialog open. An accepted result skips the question, since BBSaveClick accepts
// only after saveRows has succeeded.
void TFNewGr::done(int r)
{
    // Built rows are not dropped without a word: "Да" saves them (a refused save keeps the
    // builder open), "Нет" drops them, "Отмена" or Esc goes back to them.
    if (r != QDialog::Accepted && hasUnsavedRows()) {
        switch (core::askYesNoCancel(QStringLiteral("Сохранить изменения?"), this)) {
        case core::Answer::Cancel:
            return;
        case core::Answer::Yes:
            // Confirmation is turned off because the user has just answered the question about
            // saving.
            if (!saveRows(false))
                return;
            r = QDialog::Accepted;
            break;
        case core::Answer::No:
            if (TBuf->state() == db::DataSet::State::Edit || TBuf->state() == db::DataSet::State::Insert)
                TBuf->cancel();
            break;
        }
    }
    // The scratch rows live only as long as the builder.
    try {
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::TransactionGuard g(tr);
        store::deleteScratch(MainDM->pFIBdbUrv, tr, GSessionNo);
        g.commit();
    } catch (const std::exception &) {
        // a leftover is removed at the next start of a schedule
    }
    QDialog::done(r);
}

// Brings the grid in line with the table, whether TBuf is open or closed. A failure is reported
// but not passed on, so TBuf may still be closed afterwards; this is why the handlers test isOpen
// first.
void TFNewGr::openRows()
{
    try {
        if (TBuf->isOpen())
            TBuf->reopen();
        else
            TBuf->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Reopening loses the cursor, so the day is looked up again by its date at midnight. An invalid
// date just reopens the rows.
void TFNewGr::reopenAt(const QDate &d)
{
    openRows();
    if (d.isValid() && TBuf->isOpen())
        TBuf->locate(kDat, QDateTime(d, QTime(0, 0)));
}

QString TFNewGr::shiftName(int code) const
{
    return m_shiftNames.name(code);
}

// Reloads everything that depends on the template. The lists and m_shifts are emptied first, so no
// selection or a failed load leaves them empty rather than showing the shifts of the former
// template.
void TFNewGr::ComboShChange()
{
    LBSmen->clear();
    ComboSmen->clear();
    ComboFSmen->clear();
    m_shifts.clear();
    const int code = comboKey(ComboSh);
    if (code != 0) {
        try {
            const store::TemplateInfo t = store::loadTemplate(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, code);
            m_shifts = store::loadShifts(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, code);
            // The rotation cycle is preset from the template's period only when the template has
            // shifts; otherwise the value already in the box stays.
            if (!m_shifts.isEmpty())
                SEDay->setValue(t.period);
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    }
    // Filling the box and choosing its first entry would emit change signals, each costing a
    // query. They are blocked, and ComboSmenChange is called once at the end instead.
    const QSignalBlocker b(ComboSmen);
    for (const GenShift &s : m_shifts) {
        m_shiftNames.insert(s.code, s.name);
        // Constructing the item with LBSmen as its parent already adds it to the list. The code
        // kept under UserRole is what orderCodes reads back, so equal names do no harm.
        auto *it = new QListWidgetItem(s.name, LBSmen);
        it->setData(Qt::UserRole, s.code);
        ComboSmen->addItem(s.name, s.code);
        ComboFSmen->addItem(s.name, s.code);
    }
    ComboSmen->setMaxVisibleItems(int(m_shifts.size()) + 1);
    ComboFSmen->setMaxVisibleItems(int(m_shifts.size()) + 1);
    ComboSmen->setCurrentIndex(m_shifts.isEmpty() ? -1 : 0);
    ComboFSmen->setCurrentIndex(m_shifts.isEmpty() ? -1 : 0);
    ComboSmenChange();
}

// Takes the floating lunch setting from the chosen shift. With no shift selected the checkbox
// keeps its state; that also covers the signal sent when ComboShChange clears the box.
void TFNewGr::ComboSmenChange()
{
    const int code = ComboSmen->currentIndex() < 0 ? 0 : ComboSmen->currentData().toInt();
    if (code == 0)
        return;
    try {
        ChFDin->setChecked(store::shiftFloatDin(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, code) == 1);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFNewGr::modeChange()
{
    ComboSmen->setVisible(RBSmen->isChecked());
    GBRot->setVisible(RBRot->isChecked());
}

// Returns the shift codes from top to bottom as arranged with the up and down buttons, which is
// the rotation order handed to the generator.
QVector<int> TFNewGr::orderCodes() const
{
    QVector<int> out;
    for (int i = 0; i < LBSmen->count(); ++i)
        out.append(LBSmen->item(i)->data(Qt::UserRole).toInt());
    return out;
}

// Gives the first shift as loaded from the template, not the row selected in LBSmen nor the order
// arranged there. Zero means that the template has no shifts. BBSdvigClick passes it to
// moveSchedule.
int TFNewGr::currentShiftOfList() const
{
    return m_shifts.isEmpty() ? 0 : m_shifts.first().code;
}

void TFNewGr::SBUpClick()
{
    const int i = LBSmen->currentRow();
    // Covers both the top row and the case of no selection, where currentRow is -1.
    if (i < 1)
        return;
    // takeItem hands the item over to the caller, so it must be inserted again or it would leak.
    // The selection moves along with it, so repeated clicks carry the same shift further.
    QListWidgetItem *it = LBSmen->takeItem(i);
    LBSmen->insertItem(i - 1, it);
    LBSmen->setCurrentRow(i - 1);
}

void TFNewGr::SBDownClick()
{
    const int i = LBSmen->currentRow();
    // With four shifts the highest row that can move down is 2; row 3 is the last one and stays.
    if (i < 0 || i > LBSmen->count() - 2)
        return;
    QListWidgetItem *it = LBSmen->takeItem(i);
    LBSmen->insertItem(i + 1, it);
    LBSmen->setCurrentRow(i + 1);
}

void TFNewGr::setInputsEnabled(bool on)
{
    GBShabl->setEnabled(on);
    GBMode->setEnabled(on);
    GBRot->setEnabled(on);
    BBCreate->setEnabled(on);
}

// Collects the inputs, checks them and replaces the working rows with generated ones. Every early
// return comes before the inputs are disabled and TBuf is closed, so a refused request leaves the
// present rows on screen.
void TFNewGr::BBCreateClick()
{
    if (!m_prepared)
        preparePeriod();
    FNullHol = ChBHol->isChecked();
    // Stored before any check, so the choice is remembered even if generation is refused.
    if (GIniFile)
        GIniFile->writeString(kIniSection, kIniZero, FNullHol ? QStringLiteral("Да") : QStringLiteral("Нет"));
    // The range is cut to the period and written back to the inputs, so the user sees the dates
    // really used. With a period of the 1st to the 31st, an end on the 5th of the next month
    // becomes the 31st.
    const Range r = clampRange(DE1->date(), DE2->date(), {DNPer, DKPer});
    DE1->setDate(r.from);
    DE2->setDate(r.to);

    const int tmpl = comboKey(ComboSh);
    if (tmpl == 0) {
        core::showInformation(QStringLiteral("Выберите шаблон!"), this);
        return;
    }
    GenerationInput in;
    in.rotation = RBRot->isChecked();
    // Zero stands for no single shift: either rotation is on or nothing is selected.
    in.shift = in.rotation || ComboSmen->currentIndex() < 0 ? 0 : ComboSmen->currentData().toInt();
    in.startShift = ComboFSmen->currentIndex() < 0 ? 0 : ComboFSmen->currentData().toInt();
    in.cycle = SEDay->value();
    in.firstRotation = DERot->date();
    in.weekBinding = ChWEnd->isChecked();
    in.zeroOnDaysOff = FNullHol;
    in.from = r.from;
    in.to = r.to;
    in.periodDays = MD;
    in.calendar = m_calendar;
    try {
        const store::TemplateInfo t = store::loadTemplate(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, tmpl);
        in.period = t.period;
        in.tol = t.tol;
        const QVector<GenShift> shifts = store::loadShifts(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, tmpl);
        // The order comes from the list on screen and the shift data is read afresh from the
        // database. A shift that has since disappeared from the template finds no match and is
        // left out.
        for (int code : orderCodes()) {
            for (const GenShift &s : shifts) {
                if (s.code == code)
                    in.order.append(s);
            }
        }
        // Holidays are read again so that changes made while the window was open count. The same
        // copy goes into m_calendar, so the grid marks the days the generator worked with.
        in.calendar = store::loadCalendar(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, DNPer, DKPer);
        m_calendar = in.calendar;
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    // An empty text means that the input can be generated from; anything else is shown to the user
    // and nothing is written.
    const QString err = generationError(in);
    if (!err.isEmpty()) {
        core::showInformation(err, this);
        return;
    }

    setInputsEnabled(false);
    TBuf->close();
    // Whatever happens below, the inputs come back and the rows are shown again.
    const auto restore = qScopeGuard([this] {
        openRows();
        setInputsEnabled(true);
    });
    // Declared after the guard and therefore destroyed before it runs, so the progress window is
    // gone by the time the rows are reopened.
    TFProgress wait(this);
    wait.setWindowTitle(QStringLiteral("Ждите! Идет построение графика..."));
    // Both ends count: from the 1st to the 31st is 30 days apart, hence 31 steps.
    wait.PBar->setMaximum(int(r.from.daysTo(r.to)) + 1);
    wait.show();
    try {
        store::writeGeneration(MainDM->pFIBdbUrv, GSessionNo, {DNPer, DKPer}, in, [&wait] { wait.StepIt(); });
        // Reached only if writing succeeded, so a failed generation does not by itself make the
        // builder ask about saving.
        m_built = true;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при создании графика:"), e), this);
    }
}

// Writes the shift's standard times for that day straight into BUFER, not through TBuf, so
// beforePost and afterPost do not run again. If the shift has no standard times the row keeps its
// own.
void TFNewGr::applyShiftTimes(const QDate &d, int shiftCode)
{
    try {
        const std::optional<DayTimes> t = store::standardTimes(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, shiftCode, d);
        if (t) {
            db::Transaction tr(MainDM->pFIBdbUrv);
            db::TransactionGuard g(tr);
            db::Query q(MainDM->pFIBdbUrv, tr,
                        QStringLiteral("update BUFER set TIME_I = :pti, TIME_ALL = :pta, TIME_DIN1 = :ptd1, "
                                       "TIME_DIN2 = :ptd2 where UID = :pUID and DAT = :pdat"));
            q.setParam(QStringLiteral("pti"), atMinute(d, t->start));
            q.setParam(QStringLiteral("pta"), atMinute(d, t->length));
            q.setParam(QStringLiteral("ptd1"), atMinute(d, t->lunchStart));
            q.setParam(QStringLiteral("ptd2"), atMinute(d, t->lunchEnd));
            q.setParam(QStringLiteral("pUID"), GSessionNo);
            q.setParam(QStringLiteral("pdat"), d);
            q.exec();
            g.commit();
        }
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // TBuf knows nothing of the direct update, so it is reopened and put back on the same day.
    // This happens after a failure as well, which keeps the grid showing what is stored.
    reopenAt(d);
}

// Lets the user pick a shift for the current day from those of the chosen template. Posting the
// code is enough: afterPost sees the change and fills in the times. Picking the shift the day
// already has leaves its times as they are.
void TFNewGr::DBGridGColumns7EditButtonClick()
{
    if (!TBuf->isOpen() || TBuf->isEmpty() || TBuf->currentRow() < 0)
        return;
    TFChSmen dlg(this);
    for (const GenShift &s : m_shifts)
        dlg.addShift(s.name, s.code);
    dlg.move(DBGridG->mapToGlobal(QPoint(0, 0)));
    if (dlg.exec() != QDialog::Accepted || dlg.CS <= 0)
        return;
    try {
        TBuf->setField(kSmen, dlg.CS);
        TBuf->post();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Keeps the row inside the dialog in m_copy, not on the system clipboard. The copy is a snapshot,
// so later edits to the source row do not affect it.
void TFNewGr::NCopyClick()
{
    if (!TBuf->isOpen() || TBuf->isEmpty() || TBuf->currentRow() < 0 || !TBuf->field(kDat).toDate().isValid())
        return;
    m_copy = currentRow(*TBuf);
    m_copied = true;
}

// Writes the copied shift, times and tolerances to the current day, keeping that day's own date.
// Because it ends in post, a pasted shift that differs from the day's former one also triggers the
// loading of standard times in afterPost.
void TFNewGr::NInsClick()
{
    if (!m_copied || !TBuf->isOpen() || TBuf->isEmpty() || TBuf->currentRow() < 0)
        return;
    const QDate d = TBuf->field(kDat).toDate();
    if (!d.isValid())
        return;
    try {
        TBuf->edit();
        TBuf->setField(kSmen, m_copy.codSmen);
        TBuf->setField(kTimes[0], atMinute(d, m_copy.times.start));
        TBuf->setField(kTimes[1], atMinute(d, m_copy.times.length));
        TBuf->setField(kTimes[2], atMinute(d, m_copy.times.lunchStart));
        TBuf->setField(kTimes[3], atMinute(d, m_copy.times.lunchEnd));
        const int tol[] = {m_copy.tol.rIn, m_copy.tol.pIn, m_copy.tol.rOut, m_copy.tol.pOut, m_copy.tol.maxAb};
        for (int i = 0; i < 5; ++i)
            TBuf->setField(kTol[i], tol[i]);
        TBuf->post();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// Repeats the current day over the days that follow it, replacing what they held. The rows go
// directly to BUFER, so times and tolerances are taken over unchanged and no standard times are
// loaded.
void TFNewGr::SBCopyClick()
{
    if (!TBuf->isOpen() || TBuf->isEmpty() || TBuf->currentRow() < 0)
        return;
    try {
        // A row still being edited is posted first, so that the copy is taken from checked values.
        // If the post is refused the row stays as typed and nothing is copied.
        if (TBuf->state() != db::DataSet::State::Browse && !TBuf->post())
            return;
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    const DayRow src = currentRow(*TBuf);
    if (!src.dat.isValid())
        return;
    TFCopySh dlg(this);
    dlg.setWindowTitle(QStringLiteral("Размножить строку графика"));
    if (dlg.exec() != QDialog::Accepted || dlg.CESdv->value() <= 0)
        return;
    QDate e = src.dat.addDays(dlg.CESdv->value());
    // Copies stop at the end of the period. From the 29th with 5 days asked and a period ending on
    // the 31st, only the 30th and 31st are written; from the 31st itself the list stays empty.
    if (e > DKPer)
        e = DKPer;
    DayRows rows;
    for (QDate d = src.dat.addDays(1); d <= e; d = d.addDays(1)) {
        DayRow r = src;
        r.dat = d;
        rows.append(r);
    }
    TBuf->close();
    try {
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::TransactionGuard g(tr);
        if (!rows.isEmpty()) {
            // The old rows of these days have to go first, otherwise a date would appear twice.
            // Deleting and inserting share one transaction, so they are committed together.
            store::deleteScratchRange(MainDM->pFIBdbUrv, tr, GSessionNo, rows.first().dat, rows.last().dat);
            store::insertScratch(MainDM->pFIBdbUrv, tr, GSessionNo, rows);
        }
        g.commit();
        m_built = true;
    } catch (const std::exception &ex) {
        core::showError(core::withReason(QStringLiteral("Ошибка при копировании строки:"), ex), this);
    }
    reopenAt(src.dat);
}

// Moves the whole schedule by a number of days. The rows are read, rearranged in memory by
// moveSchedule, and then replace the old ones within a single transaction, which leaves no
// committed state with the rows missing.
void TFNewGr::BBSdvigClick()
{
    if (!TBuf->isOpen())
        return;
    // A row being typed is saved first; one that cannot be saved stays as typed, and nothing moves.
    try {
        if (TBuf->state() != db::DataSet::State::Browse && !TBuf->post())
            return;
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    TFSdvig dlg(this);
    if (dlg.exec() != QDialog::Accepted || dlg.CESdv->value() <= 0)
        return;
    const int n = dlg.CESdv->value();
    // The second entry of the direction box means backward; any other index, including no
    // selection, means forward.
    const bool forward = dlg.CBNapr->currentIndex() != 1;
    try {
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::TransactionGuard g(tr);
        const DayRows rows = store::readScratch(MainDM->pFIBdbUrv, tr, GSessionNo);
        const DayRows moved = moveSchedule(rows, {DNPer, DKPer}, n, forward, currentShiftOfList());
        store::deleteScratch(MainDM->pFIBdbUrv, tr, GSessionNo);
        store::insertScratch(MainDM->pFIBdbUrv, tr, GSessionNo, moved);
        g.commit();
        m_built = true;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Ошибка при сдвиге графика:"), e), this);
    }
    openRows();
}

void TFNewGr::BBSaveClick()
{
    if (saveRows(true))
        accept();
}

// Checks the working rows and stores them as schedules. True tells the caller that the window may
// close; false leaves it open with its rows. With confirm false the question is skipped, as done
// needs it.
bool TFNewGr::saveRows(bool confirm)
{
    if (!m_prepared)
        preparePeriod();
    const int tmpl = comboKey(ComboSh);
    if (tmpl == 0) {
        core::showInformation(QStringLiteral("Не указан шаблон!"), this);
        return false;
    }
    const QString caption = windowTitle();
    // Reuses the part of the window title starting at " на" in the question. A title such as
    // "График на май" gives "Сохранить график на май ?".
    const int at = caption.indexOf(QStringLiteral(" на"));
    const QString what = at >= 0 ? caption.mid(at) : caption;
    if (confirm && !core::askYesNo(QStringLiteral("Сохранить график") + what + QStringLiteral(" ?"), this))
        return false;
    if (!TBuf->isOpen())
        return true;
    try {
        // The row being typed has to reach the table first, because the check that follows reads
        // BUFER rather than TBuf.
        if (TBuf->state() != db::DataSet::State::Browse && !TBuf->post())
            return false;
        // Returns the days of the period that have no row. The grid is reopened before the result
        // is looked at, so it shows the table as the check left it even when saving is refused.
        const QList<QDate> missing = save::normaliseScratch(MainDM->pFIBdbUrv, GSessionNo, {DNPer, DKPer});
        openRows();
        if (!missing.isEmpty()) {
            core::showInformation(QStringLiteral("Сохранение невозможно! Не создан график за")
                                      + save::missingDatesText(missing) + QStringLiteral("."),
                                  this);
            return false;
        }
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }

    save::Request req;
    req.session = GSessionNo;
    req.nMes = NMes;
    req.year = NY;
    req.startMon = StartMon;
    req.editGr = EditGr;
    req.templateCode = tmpl;
    req.floatDin = ChFDin->isChecked();
    req.target = {CdCli, CdDep, Brig, CdGr, FIn};
    TFProgress wait(this);
    wait.setWindowTitle(QStringLiteral("Ждите! Идет сохранение графиков..."));
    wait.show();
    try {
        // The second setValue puts the bar back on the real count, whatever StepIt did to it in
        // between.
        CodGraf = save::saveSchedules(MainDM->pFIBdbUrv, req, [&wait](int done, int total) {
            wait.PBar->setMaximum(total);
            wait.PBar->setValue(done);
            wait.StepIt();
            wait.PBar->setValue(done);
        });
    } catch (const save::Refused &e) {
        wait.close();
        core::showWarning(QStringLiteral("Ошибка при сохранении графика:\n") + e.text(), this);
        return false;   // the builder stays open with its rows
    } catch (const std::exception &e) {
        wait.close();
        core::showError(core::withReason(QStringLiteral("Ошибка при сохранении графика:"), e), this);
        return false;
    }
    wait.close();
    // The rows now match what is stored, so hasUnsavedRows no longer reports them until the next
    // change.
    m_built = false;
    return true;
}
