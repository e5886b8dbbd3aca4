/*
 * Shows the leave passes of one employee within a period, lets the number, kind and reason be
 * edited in the grid, and writes the current pass to a spreadsheet form. The constructor builds
 * the data set first, then the commands, grid and menu that use it, and opens the period last,
 * when everything is connected. Browser supplies the employee, the department and the period,
 * while QLPass supplies the pass itself. The month shown is read from the ini file on opening and
 * written back on destruction.
 */
#include "schedules/TFLPass.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/WorkbookFiles.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/Rights.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "schedules/DepTreePanel.h"
#include "schedules/DeviationBrowser.h"
#include "common/widgets/GridKit.h"
#include "schedules/LeavePassForm.h"
#include "schedules/LeavePassRecords.h"
#include "schedules/PeriodBar.h"
#include "schedules/TFEdLPass.h"
#include "schedules/WindowBits.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using schedules::deviations::BrowserKind;

namespace {
const QString kCode = QStringLiteral("CODE");
const QString kSection = QStringLiteral("TFLPass");
}

TFLPass::TFLPass(QWidget *parent)
    : DayRecordList({BrowserKind::LeavePasses, QStringLiteral("FLPass"), QStringLiteral("Увольнительные записки"), 130, u'L'},
                    parent)
    , pTrLPass(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    QLPass = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QLPass->setObjectName(QStringLiteral("QLPass"));
    // Selects passes that overlap the period, not just those that begin in it. With pD1 = 1
    // February and pD2 = 28 February, a pass from 30 January to 2 February is listed, because it
    // ends after pD1 and begins before pD2.
    QLPass->setSelectSql(QStringLiteral("select CODE, USER_ID, NDOC, TYPEPASS, DATBEG, DATEND, REASON from LEAVEPASS\n"
                                        "where USER_ID = :pID and DATEND >= :pD1 and DATBEG <= :pD2\n"
                                        "order by DATBEG"));
    // Only the number, the kind and the reason are edited in the list.
    QLPass->setUpdateSql(QStringLiteral("update LEAVEPASS set NDOC = :NDOC, TYPEPASS = :TYPEPASS, REASON = :REASON\n"
                                        "where CODE = :OLD_CODE"));
    QLPass->setDeleteSql(QStringLiteral("delete from LEAVEPASS where CODE = :OLD_CODE"));
    QLPass->setKeyField(kCode);
    // Changes go through pTrLPass, while reading uses the shared select transaction of MainDM.
    QLPass->setUpdateTransaction(&pTrLPass, true);
    // m_canEdit comes from the base class, whose constructor has already run; the grid below gets
    // the same right, inverted into a read-only flag.
    QLPass->setReadOnly(!m_canEdit);
    QLPass->setDisplayLabel(QStringLiteral("NDOC"), QStringLiteral("№ док."));
    QLPass->setDisplayLabel(QStringLiteral("TYPEPASS"), QStringLiteral("Тип"));
    QLPass->setDisplayLabel(QStringLiteral("DATBEG"), QStringLiteral("с"));
    QLPass->setDisplayLabel(QStringLiteral("DATEND"), QStringLiteral("по"));
    QLPass->setDisplayLabel(QStringLiteral("REASON"), QStringLiteral("Причина"));
    QLPass->beforePost = [this](db::DataSet &ds) { return schedules::deviations::checkLeavePassRow(ds, this); };
    // The user's answer is the handler's result, so the question is asked for each deletion
    // however it was started.
    QLPass->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };

    auto *records = new QWidget(this);
    makeCommands(records, QLPass, QStringLiteral("DATBEG"), QStringLiteral("Добавить увольнительную"),
                 QStringLiteral("Редактировать увольнительную"));
    SBPrint = core::makeButton(records, QStringLiteral("SBPrint"), QStringLiteral("Создать отчет ") + core::inSpreadsheet());
    auto *exitButton = core::makeButton(records, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    // Spans are changed in the day dialog alone.
    DBGridEh2 = schedules::deviations::leavePassGrid(records, QLPass, !m_canEdit, true);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    auto *recLay = new QVBoxLayout(records);
    recLay->setContentsMargins(0, 0, 0, 0);
    // Two rows of commands: in one row their captions need more width than a 1024-pixel screen has.
    recLay->addLayout(core::buttonRow({DBNavigator1, SBInsert, SBEdit, DBNavigator2, DBNavigator3}, {}));
    recLay->addLayout(core::buttonRow({SBPrint}, {exitButton}));
    recLay->addWidget(DBGridEh2, 1);

    QMenuBar *menu = startListMenu(QStringLiteral("Добавить увольнительную записку"), QStringLiteral("Удалить увольнительную записку"));
    // Added between the two menu calls so that the report entry is in the bar before finishFrame
    // completes it.
    QAction *n2 = menu->addAction(QStringLiteral("Отчет "));
    QMenu *mFind = finishFrame(menu, records, exitButton, QLPass, DBGridEh2);
    addMonthSearch(mFind, QStringLiteral("Найти увольнительные сотрудника"), QStringLiteral("Поиск увольнительных сотрудника"),
                   QStringLiteral("Найти увольнительные"));
    setDayDialog<TFEdLPass>(QStringLiteral("Увольнительные записки сотрудника "));

    connect(SBPrint, &QPushButton::clicked, this, &TFLPass::SBPrintClick);
    connect(n2, &QAction::triggered, this, &TFLPass::SBPrintClick);

    // The start month and year are kept between openings.
    QDate kept;
    // The default 0 lies outside both ranges below, so a missing entry leaves kept invalid, as
    // does a month such as 13. Stored values 3 and 2024 give 1 March 2024.
    if (GIniFile) {
        const int m = GIniFile->readInteger(kSection, QStringLiteral("Месяц"), 0);
        const int y = GIniFile->readInteger(kSection, QStringLiteral("Год"), 0);
        if (m >= 1 && m <= 12 && y >= 2000 && y <= 3000)
            kept = QDate(y, m, 1);
    }
    // Gets today's date as well as the kept month, since kept is an invalid date when nothing
    // usable was stored.
    Browser->openPeriod(common::now().date(), kept);
}

TFLPass::~TFLPass()
{
    // An invalid period start is not written, so the month stored earlier survives.
    if (GIniFile && Browser->Period->first().isValid()) {
        GIniFile->writeInteger(kSection, QStringLiteral("Месяц"), Browser->Period->first().month());
        GIniFile->writeInteger(kSection, QStringLiteral("Год"), Browser->Period->first().year());
    }
    // Closed here because QLPass is a child object, deleted only by the QObject base destructor.
    // By then the member pTrLPass, which it uses for updates, is already gone.
    QLPass->close();
}

QString TFLPass::writeForm()
{
    // An empty path means there is nothing to print: no department, a closed list or no current
    // row. SBPrintClick then ends without a message; failures arrive there as exceptions instead.
    if (Browser->CdDep() == 0 || !QLPass->isOpen() || QLPass->currentRow() < 0)
        return {};
    schedules::leavepass::Form f;
    f.ndoc = QLPass->field(QStringLiteral("NDOC")).toString();
    // Compared as text: exactly "1" marks the pass as unpaid, and any other value, null included,
    // does not.
    f.unpaid = QLPass->field(QStringLiteral("TYPEPASS")).toString() == QLatin1String("1");
    f.fio = Browser->currentFio();
    f.tabn = Browser->QSotr->field(QStringLiteral("TABN")).toString();
    f.department = Browser->Tree->depName();
    f.begin = QLPass->field(QStringLiteral("DATBEG")).toDateTime();
    f.end = QLPass->field(QStringLiteral("DATEND")).toDateTime();
    f.reason = QLPass->field(QStringLiteral("REASON")).toString();
    // Static, so one object hands out the names for every call and every window of this class
    // during the run.
    static common::ReportFileNames names;
    // The employee's name becomes part of the file name, so it goes through DelForbidSimbol first.
    // The form itself gets the name unchanged.
    const QString path = names.claim(GReportsPath + QStringLiteral("Увольнительная записка ")
                                     + TMainDM::DelForbidSimbol(f.fio) + QStringLiteral(".xlsx"));
    schedules::leavepass::write(path, f);
    return path;
}

void TFLPass::SBPrintClick()
{
    QString path;
    try {
        // Override cursors form a stack, so each set needs one restore. Both the normal path and
        // the handler have one, and the handler restores before its message appears, so the user
        // does not face a wait cursor there.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        path = writeForm();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        // The form could not be made: say so instead of stopping without a word.
        QApplication::restoreOverrideCursor();
        core::showError(core::withReason(QStringLiteral("Не удалось создать бланк увольнительной записки:"), e), this);
        return;
    }
    // The form is already on disk at this point; the text passed along covers the case where it
    // was saved but could not be opened.
    if (!path.isEmpty())
        core::openReport(path, core::savedNotOpened(QStringLiteral("Бланк"), path), core::MessageKind::Information, this);
}
