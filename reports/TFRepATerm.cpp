/*
 * Shows the archive of passes at the registration terminals, filtered and sorted, with the photo
 * and the stop-frame of the current row, and exports the selection to a workbook or an HTML page.
 * BBFiltrClick turns the condition fields into lines and parameters of QLog's select, and openLog
 * runs it and arranges the grid. A click on a column title changes the order line and reopens the
 * log. The exports run the same select through a query of their own, so they follow the last
 * selection made, not later edits in the fields. SFiltr and STime carry that selection's
 * description to the exports.
 */
#include "reports/TFRepATerm.h"

#include "common/widgets/WholeDates.h"
#include "reports/ReportForm.h"

#include "common/widgets/GridKit.h"
#include "common/Clock.h"
#include "common/Workbook.h"
#include "common/WorkbookFiles.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TMainDM.h"
#include "db/ServerWait.h"
#include "core/TFReportRun.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Decides which columns are visible, their order from left to right, and which fields a title
// click may sort by.
const QStringList kGridFields{QStringLiteral("DT"),     QStringLiteral("EV_TEXT"), QStringLiteral("CLI_TEXT"),
                              QStringLiteral("NUMBER_"), QStringLiteral("NUM_KD"),  QStringLiteral("POBJ_TEXT")};

// Stands for a cleared date, since QDateEdit cannot be empty. It is the minimum of both editors,
// BBClearClick sets it and BBFiltrClick turns it back into a null date, so these places must share
// one value.
QDate noDate()
{
    return QDate(1900, 1, 1);
}

} // namespace

TFRepATerm::TFRepATerm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FRepATerm"));
    setWindowTitle(QStringLiteral("Просмотр архива событий на терминале регистрации"));

    auto *box = new QGroupBox(QStringLiteral("Условия выборки данных"), this);
    auto *g = new QGridLayout(box);
    auto dateEdit = [this](const QString &name) {
        auto *d = new QDateEdit(this);
        d->setObjectName(name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // QDateEdit shows the special text only at its minimum date. With the minimum at noDate(),
        // a cleared field therefore looks blank.
        d->setMinimumDate(noDate());
        d->setSpecialValueText(QStringLiteral(" "));   // a cleared date
        common::typeWholeDates(d);
        return d;
    };
    auto timeEdit = [this](const QString &name, const QString &text) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setInputMask(QStringLiteral("99:99;_"));
        e->setText(text);
        common::typeWholeTimes(e);
        e->setMaximumWidth(60);
        return e;
    };
    ChDat = new QCheckBox(QStringLiteral("По дате:   с"), this);
    ChDat->setChecked(true);
    DEStart = dateEdit(QStringLiteral("DEStart"));
    MEStart = timeEdit(QStringLiteral("MEStart"), QStringLiteral("00:00"));
    DEEnd = dateEdit(QStringLiteral("DEEnd"));
    MEEnd = timeEdit(QStringLiteral("MEEnd"), QStringLiteral("23:59"));
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(DEStart);
    dateRow->addWidget(MEStart);
    dateRow->addWidget(new QLabel(QStringLiteral("по"), this));
    dateRow->addWidget(DEEnd);
    dateRow->addWidget(MEEnd);
    dateRow->addStretch(1);
    g->addWidget(ChDat, 0, 0);
    g->addLayout(dateRow, 0, 1);

    ChTerm = new QCheckBox(QStringLiteral("По терминалу:"), this);
    ComboTerm = new QComboBox(this);
    ComboTerm->setObjectName(QStringLiteral("ComboTerm"));
    g->addWidget(ChTerm, 1, 0);
    g->addWidget(ComboTerm, 1, 1);
    // The two pointers are taken by reference because the widgets are created here and must end up
    // in the class members.
    auto textRow = [&](QCheckBox *&ch, QLineEdit *&e, const QString &caption, const QString &name, int row) {
        ch = new QCheckBox(caption, this);
        e = new QLineEdit(this);
        e->setObjectName(name);
        g->addWidget(ch, row, 0);
        g->addWidget(e, row, 1);
    };
    textRow(ChFio, EFio, QStringLiteral("По фамилии:"), QStringLiteral("EFio"), 2);
    textRow(ChNum, ENum, QStringLiteral("По таб. номеру:"), QStringLiteral("ENum"), 3);
    textRow(ChHex, EHex, QStringLiteral("По hex-коду карты:"), QStringLiteral("EHex"), 4);
    EHex->setMaxLength(8);
    core::hexCodeField(EHex, 8);

    auto *rg = new QGroupBox(QStringLiteral("Выбирать"), this);
    auto *rgl = new QVBoxLayout(rg);
    RGvv = new QButtonGroup(this);
    const QStringList kinds{QStringLiteral("вход и выход"), QStringLiteral("только вход"), QStringLiteral("только выход")};
    // The button id is the position in kinds, and BBFiltrClick casts it to archive::Kind. The
    // captions must therefore keep the order of that enum.
    for (int i = 0; i < kinds.size(); ++i) {
        auto *r = new QRadioButton(kinds[i], rg);
        RGvv->addButton(r, i);
        rgl->addWidget(r);
    }
    RGvv->button(0)->setChecked(true);
    chPictToRep = new QCheckBox(QStringLiteral("Выводить в отчет фотографии и стоп-кадры"), this);
    chPictToRep->setChecked(true);
    g->addWidget(rg, 0, 2, 4, 1);
    g->addWidget(chPictToRep, 4, 2);

    BBFiltr = core::makeButton(this, QStringLiteral("BBFiltr"), QStringLiteral("Выбрать события"), true);
    BBRep = core::makeButton(this, QStringLiteral("BBRep"), QStringLiteral("Вывести в HTML"));
    BBExcel = core::makeButton(this, QStringLiteral("BBExcel"), QStringLiteral("Вывести в Excel"));
    BBClear = core::makeButton(this, QStringLiteral("BBClear"), QStringLiteral("Очистить условия"));
    BBClear->setToolTip(QStringLiteral("Очистить условия фильтра"));
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));

    QTerm = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QTerm->setSelectSql(QStringLiteral("select CODE, NAIM, SNS_N, COMP from KORV_TERMINAL\norder by NAIM"));
    QTerm->setReadOnly(true);

    QLog = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QLog->setObjectName(QStringLiteral("QLog"));
    // BBFiltrClick replaces lines of this text by number and a title click replaces its last line,
    // so the line layout of baseSelect() is part of the contract.
    QLog->setSelectSql(reports::archive::baseSelect());
    QLog->setReadOnly(true);
    // Hundreds of thousands of passes: rows are read as the grid scrolls (the order is the
    // select's own), and the exports read the rest.
    QLog->setFetchOnDemand(true);
    QLog->setKeyField(QStringLiteral("N"));
    QLog->setDisplayLabel(QStringLiteral("DT"), QStringLiteral("Дата и время события"));
    QLog->setDisplayLabel(QStringLiteral("EV_TEXT"), QStringLiteral("Событие"));
    QLog->setDisplayLabel(QStringLiteral("CLI_TEXT"), QStringLiteral("Сотрудник"));
    QLog->setDisplayLabel(QStringLiteral("NUMBER_"), QStringLiteral("Табельный номер"));
    QLog->setDisplayLabel(QStringLiteral("NUM_KD"), QStringLiteral("Код карты (hex)"));
    QLog->setDisplayLabel(QStringLiteral("POBJ_TEXT"), QStringLiteral("На терминале"));
    // The pictures follow the current row: each scroll lands in QLogAfterScroll, which reads them
    // anew.
    QLog->afterScroll = [this](db::DataSet &) { QLogAfterScroll(); };
    DBGridEh1 = gridkit::makeGrid(this, QLog, kGridFields, true);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->horizontalHeader()->setSectionsClickable(true);

    ImageF = new QLabel(this);
    ImageV = new QLabel(this);
    for (QLabel *l : {ImageF, ImageV}) {
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumSize(240, 180);
        l->setFrameShape(QFrame::Box);
    }
    ImageF->setObjectName(QStringLiteral("ImageF"));
    ImageV->setObjectName(QStringLiteral("ImageV"));
    auto *pics = new QHBoxLayout;
    auto pane = [&](const QString &title, QLabel *img) {
        auto *gb = new QGroupBox(title, this);
        auto *l = new QVBoxLayout(gb);
        l->addWidget(img);
        pics->addWidget(gb);
    };
    pane(QStringLiteral("Фотография"), ImageF);
    pane(QStringLiteral("Видео-захват"), ImageV);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(core::buttonRow({BBFiltr, BBRep, BBExcel, BBClear}, {BBExit}));
    lay->addWidget(DBGridEh1, 3);
    lay->addLayout(pics, 2);

    connect(BBFiltr, &QPushButton::clicked, this, &TFRepATerm::BBFiltrClick);
    connect(BBClear, &QPushButton::clicked, this, &TFRepATerm::BBClearClick);
    connect(BBExcel, &QPushButton::clicked, this, [this] { BBExcelClick(); });
    connect(BBRep, &QPushButton::clicked, this, [this] { BBRepClick(); });
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFRepATerm::DBGridEh1TitleBtnClick);
    // Typing a condition switches it on and emptying it switches it off; spaces alone count as
    // empty. The box can still be unchecked by hand with the text left in place, and BBFiltrClick
    // then ignores the text.
    auto autoCheck = [](QLineEdit *e, QCheckBox *ch) {
        QObject::connect(e, &QLineEdit::textChanged, ch,
                         [ch](const QString &t) { ch->setChecked(!t.trimmed().isEmpty()); });
    };
    autoCheck(EFio, ChFio);
    autoCheck(ENum, ChNum);
    autoCheck(EHex, ChHex);
    // With index -1 the current text is empty, so removing the choice of terminal also switches
    // its condition off.
    connect(ComboTerm, &QComboBox::currentIndexChanged, this,
            [this] { ChTerm->setChecked(!ComboTerm->currentText().isEmpty()); });

    // Opening: yesterday to today, the terminals listed.
    const QDate today = common::now().date();
    // With the default times this covers yesterday 00:00 to today 23:59.
    DEStart->setDate(today.addDays(-1));
    DEEnd->setDate(today);
    try {
        const std::unique_ptr<db::ServerWait> wait = TFReportRun::openingWait(this);
        QTerm->open();
        // The first item added to an empty combo becomes current and would check ChTerm through
        // the connection above. Signals stay blocked until the index is back at -1, so the window
        // opens with no terminal condition.
        const QSignalBlocker block(ComboTerm);
        for (int r = 0; r < QTerm->recordCount(); ++r)
            ComboTerm->addItem(QTerm->fieldAt(r, QStringLiteral("NAIM")).toString(), QTerm->fieldAt(r, QStringLiteral("CODE")));
        ComboTerm->setCurrentIndex(-1);
    } catch (const std::exception &e) {
        // The window stays usable without the list; only the terminal condition cannot be chosen.
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать список терминалов"), e), this);
    }
    resize(1100, 760);   // where the desktop does not maximize dialogs
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFRepATerm::~TFRepATerm() = default;

// Opens QLog with the select and parameters already set; callers close it beforehand. The window
// is disabled under a wait cursor meanwhile, and both are undone before a failure is passed on, so
// the caller can show its message in a working window.
void TFRepATerm::openLog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    try {
        QLog->open();
    } catch (...) {
        setEnabled(true);
        QApplication::restoreOverrideCursor();
        throw;
    }
    // Field names are known only once the select is open, so hiding and ordering are done after
    // every opening. Fields outside kGridFields, such as N and USER_ID, stay in the dataset for
    // the pictures but are hidden.
    const QStringList names = QLog->fieldNames();
    for (int c = 0; c < names.size(); ++c)
        DBGridEh1->setColumnHidden(c, !kGridFields.contains(names.at(c), Qt::CaseInsensitive));
    // The columns in the order of the grid, whatever the order of the table's columns.
    QHeaderView *h = DBGridEh1->horizontalHeader();
    // Filling positions from the left leaves the columns already placed where they are. From N,
    // DT, EV_TEXT, DT moves to 0 and pushes N to 1, then EV_TEXT moves to 1 and pushes N to 2.
    for (int i = 0; i < kGridFields.size(); ++i) {
        const int logical = QLog->fieldIndex(kGridFields[i]);
        if (logical >= 0)
            h->moveSection(h->visualIndex(logical), i);
    }
    DBGridEh1->resizeColumnsToContents();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
}

// Collects the checked conditions, has buildSelection turn them into SQL pieces, and reopens the
// log with them. Any refusal or error on the way leaves the log closed.
void TFRepATerm::BBFiltrClick()
{
    // Closed and emptied first, so after a refused filter the grid does not show rows of the
    // previous one and the exports return at once.
    QLog->close();
    SFiltr.clear();
    STime.clear();
    reports::archive::Filter f;
    f.byDate = ChDat->isChecked();
    f.fromDate = DEStart->date() == noDate() ? QDate() : DEStart->date();
    f.toDate = DEEnd->date() == noDate() ? QDate() : DEEnd->date();
    f.fromTime = MEStart->text();
    f.toTime = MEEnd->text();
    // checkedId() is -1 with no button checked; the clamp makes that 0, entry and exit together.
    f.kind = static_cast<reports::archive::Kind>(std::max(0, RGvv->checkedId()));
    // A checked box without a chosen terminal adds no condition.
    if (ChTerm->isChecked() && ComboTerm->currentIndex() >= 0) {
        f.terminal = ComboTerm->currentData().toInt();
        f.terminalName = ComboTerm->currentText();
    }
    // The text of an unchecked condition is not passed on, and its field in the filter keeps its
    // initial value.
    if (ChFio->isChecked())
        f.fio = EFio->text();
    if (ChNum->isChecked())
        f.num = ENum->text();
    if (ChHex->isChecked())
        f.hex = EHex->text();
    // The selection's statements offer to stop when the server stops answering.
    const std::unique_ptr<db::ServerWait> wait = TFReportRun::serverWait(this);
    reports::archive::Selection s;
    try {
        // departmentReach() queries the database, so it is called inside the try: its failures are
        // reported like those of the selection itself.
        s = reports::archive::buildSelection(f, GWorkDeps, common::now(), departmentReach());
    } catch (const reports::archive::BadFilter &bad) {
        // A period refused as too far gets a warning box, other bad conditions an information box.
        bad.farPeriod ? core::showWarning(bad.message, this) : core::showInformation(bad.message, this);
        return;
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось выбрать события:"), e), this);
        return;
    }
    // When the selection reports a time as reset, the field is brought in line, so the window
    // shows the bounds 00:00 and 23:59 instead of the rejected text.
    if (s.fromTimeReset)
        MEStart->setText(QStringLiteral("00:00"));
    if (s.toTimeReset)
        MEEnd->setText(QStringLiteral("23:59"));
    // Kept as they were at this selection: the exports use them for the file name and the
    // description even if the fields are edited afterwards.
    SFiltr = s.sFiltr;
    STime = s.sTime;
    // The numbers count lines from 0 in the text of baseSelect(), so moving a line there means
    // changing them here.
    QLog->setSelectSqlLine(0, s.fromLine);
    QLog->setSelectSqlLine(1, s.conditionLine);
    QLog->setSelectSqlLine(3, s.planLine);
    // All four are set to null before the new values go in; otherwise a condition that is now
    // switched off would keep its value from the previous selection.
    for (const QString &p : {QStringLiteral("pTerm"), QStringLiteral("pFio"), QStringLiteral("pNum"), QStringLiteral("pHex")})
        QLog->setParam(p, QVariant());
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
        QLog->setParam(it.key(), it.value());
    try {
        openLog();
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось выбрать события:"), e), this);
    }
}

// The header reports the logical index, which matches the order of fieldNames() even though
// openLog has moved the columns on screen.
void TFRepATerm::DBGridEh1TitleBtnClick(int column)
{
    const QStringList names = QLog->fieldNames();
    if (column < 0 || column >= names.size())
        return;
    const QString field = names.at(column);
    // Only the grid's own columns, so the order line is always one of ours.
    if (!kGridFields.contains(field, Qt::CaseInsensitive))
        return;
    // A second key settles equal values: rows of one moment go by N, and other columns by time. A
    // click on CLI_TEXT gives "order by CLI_TEXT, DT".
    QLog->setLastSelectSqlLine(field.compare(QStringLiteral("DT"), Qt::CaseInsensitive) == 0
                                   ? QStringLiteral("order by DT, N")
                                   : QStringLiteral("order by ") + field.toUpper() + QStringLiteral(", DT"));
    // With the log closed the new order is only stored in the select; there are no rows to read
    // again.
    if (!QLog->isOpen())
        return;
    // Sorting is left to the server, as the dataset may hold only part of the rows. The select is
    // therefore run again.
    QLog->close();
    try {
        openLog();
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось выбрать события:"), e), this);
    }
}

// Returns the conditions to blank and closes the log. The dates become empty rather than going
// back to yesterday and today.
void TFRepATerm::BBClearClick()
{
    QLog->close();
    DEStart->setDate(noDate());
    DEEnd->setDate(noDate());
    MEStart->setText(QStringLiteral("00:00"));
    MEEnd->setText(QStringLiteral("23:59"));
    RGvv->button(0)->setChecked(true);
    ComboTerm->setCurrentIndex(-1);
    EFio->clear();
    ENum->clear();
    EHex->clear();
    // Emptying a field unchecks its box only if the text really changed, and ChDat is tied to no
    // field. Setting all five here covers a box checked by hand beside an empty field.
    for (QCheckBox *c : {ChDat, ChTerm, ChFio, ChNum, ChHex})
        c->setChecked(false);
    ImageF->clear();
    ImageV->clear();
}

// Supplies buildSelection with the reach of the operator's departments, worked out from how many
// employees each one has.
reports::archive::DepartmentReach TFRepATerm::departmentReach()
{
    // With no department codes there is nothing to weigh, so the headcount query is skipped.
    const QList<int> deps = reports::archive::departmentCodes(GWorkDeps);
    if (deps.isEmpty())
        return reports::archive::DepartmentReach::TimeOrder;
    QHash<int, int> staff;
    db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel,
                QStringLiteral("select DEPARTMENT_ID, count(*) from PERSONNEL group by DEPARTMENT_ID"));
    q.exec();
    // A department without employees returns no row and is therefore absent from the map.
    while (q.next())
        staff.insert(q.value(0).toInt(), q.value(1).toInt());
    return reports::archive::departmentReach(deps, staff);
}

// A pass without an employee has a null USER_ID; it gives an empty picture without asking the
// database.
QByteArray TFRepATerm::photoOf(const QVariant &userId)
{
    if (userId.isNull())
        return {};
    db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel,
                QStringLiteral("select PHOTO from PERSONNEL_PHOTOS where USER_ID = :pUID"));
    q.setParam(QStringLiteral("pUID"), userId);
    return q.scalar().toByteArray();
}

// The log's N is matched with NLOG of ARC_IN_OUT, so QLogAfterScroll can pass the value of the
// current row directly.
QByteArray TFRepATerm::stopFrameOf(qint64 n)
{
    db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel,
                QStringLiteral("select PHOTO from ARC_IN_OUT where NLOG = :pN"));
    q.setParam(QStringLiteral("pN"), n);
    return q.scalar().toByteArray();
}

// Empty or undecodable bytes clear the label. Otherwise the picture is fitted to the label's
// present size with its proportions kept: 300 by 400 in a label of 240 by 180 becomes 135 by 180.
void TFRepATerm::showPicture(QLabel *label, const QByteArray &bytes)
{
    QPixmap pm;
    if (bytes.isEmpty() || !pm.loadFromData(bytes)) {
        label->clear();
        return;
    }
    label->setPixmap(pm.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFRepATerm::QLogAfterScroll()
{
    // Cleared before the test, so pictures of the row left behind do not remain when the log is
    // closed or has no current row.
    ImageF->clear();
    ImageV->clear();
    if (!QLog->isOpen() || QLog->currentRow() < 0)
        return;
    // A picture that cannot be read leaves its pane empty.
    try {
        // Each picture has its own try, so a failed photo does not keep the stop-frame from being
        // read.
        showPicture(ImageF, photoOf(QLog->field(QStringLiteral("USER_ID"))));
    } catch (const std::exception &) {
    }
    try {
        showPicture(ImageV, stopFrameOf(QLog->field(QStringLiteral("N")).toLongLong()));
    } catch (const std::exception &) {
    }
}

QList<reports::archive::Event> TFRepATerm::events()
{
    // Its own cursor over the grid's select: the grid's dataset keeps only what was shown.
    db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, QLog->selectSql());
    // The parameters are copied from the grid's dataset, so the export covers the same selection
    // as the grid, in the same order.
    for (const QString &name : q.paramNames())
        q.setParam(name, QLog->param(name));
    return reports::archive::readEvents(q);
}

// Common to both exports: reads the events, decides where pictures come from and leaves the format
// to write. Exceptions pass through to the caller.
void TFRepATerm::exportEvents(const std::function<void(const QList<reports::archive::Event> &,
                                                       const reports::archive::PictureSource &)> &write)
{
    const QList<reports::archive::Event> list = events();
    if (!chPictToRep->isChecked()) {
        // An empty picture source goes with the unchecked option, and no pictures are prepared.
        write(list, {});
        return;
    }
    // The source below refers to this local object, so write must finish with it before returning
    // and must not store it.
    reports::archive::ArchivePictures pictures(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, list);
    write(list, [&pictures](const reports::archive::Event &e, bool stopFrame) { return pictures.picture(e, stopFrame); });
}

// Returns the result of saveWorkbookReport, or an empty string when no selection is open.
QString TFRepATerm::BBExcelClick()
{
    if (!QLog->isOpen())
        return {};
    QLog->first();
    // The parts are simply joined, so GReportsPath has to end with a separator.
    const QString path = GReportsPath + reports::archive::reportBaseName(STime) + QStringLiteral(".xlsx");
    const std::unique_ptr<db::ServerWait> wait = TFReportRun::serverWait(this);
    return core::saveWorkbookReport(
        path,
        [&](const QString &p) {
            // Writes to the path handed in as p, not to the one composed above, so
            // saveWorkbookReport decides where the file goes.
            exportEvents([&](const QList<reports::archive::Event> &list, const reports::archive::PictureSource &source) {
                reports::archive::writeWorkbook(p, list, STime, SFiltr, chPictToRep->isChecked(), source);
            });
        },
        this);
}

// Writes the page first and opens it afterwards. An empty result means that no selection was open
// or that writing failed.
QString TFRepATerm::BBRepClick()
{
    if (!QLog->isOpen())
        return {};
    QLog->first();
    QString path;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Belongs to the try block, so it is already gone when the error box is shown or the page
        // is opened.
        const std::unique_ptr<db::ServerWait> wait = TFReportRun::serverWait(this);
        exportEvents([&](const QList<reports::archive::Event> &list, const reports::archive::PictureSource &source) {
            path = reports::archive::writeHtml(GReportsPath, reports::archive::reportBaseName(STime), list, STime, SFiltr,
                                               chPictToRep->isChecked(), source);
        });
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        // The wait cursor is removed before the message, so the box does not appear under it.
        QApplication::restoreOverrideCursor();
        core::showError(core::withReason(QStringLiteral("Ошибка ввода/вывода при записи страницы отчета."), e), this);
        return {};
    }
    // The page is on disk by now. If it cannot be opened, the message names the file, and the path
    // is returned either way.
    core::openReport(path, QStringLiteral("Не удалось открыть страницу отчета. Она сохранена в файле ")
                               + QDir::toNativeSeparators(path),
                     core::MessageKind::Information, this);
    return path;
}
