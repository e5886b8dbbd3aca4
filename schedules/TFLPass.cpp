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
    : QDialog(parent)
    , pTrLPass(MainDM->pFIBdbUrv, db::TransactionParams::update())
{
    setObjectName(QStringLiteral("FLPass"));
    setWindowTitle(QStringLiteral("Увольнительные записки"));
    core::setHelpContext(this, 130);
    m_canEdit = core::rights::operatorMay(u'L');

    Browser = new DeviationBrowser(BrowserKind::LeavePasses, this);

    QLPass = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QLPass->setObjectName(QStringLiteral("QLPass"));
    QLPass->setSelectSql(QStringLiteral("select CODE, USER_ID, NDOC, TYPEPASS, DATBEG, DATEND, REASON from LEAVEPASS\n"
                                        "where USER_ID = :pID and DATEND >= :pD1 and DATBEG <= :pD2\n"
                                        "order by DATBEG"));
    // Only the number, the kind and the reason are edited in the list.
    QLPass->setUpdateSql(QStringLiteral("update LEAVEPASS set NDOC = :NDOC, TYPEPASS = :TYPEPASS, REASON = :REASON\n"
                                        "where CODE = :OLD_CODE"));
    QLPass->setDeleteSql(QStringLiteral("delete from LEAVEPASS where CODE = :OLD_CODE"));
    QLPass->setKeyField(kCode);
    QLPass->setUpdateTransaction(&pTrLPass, true);
    QLPass->setReadOnly(!m_canEdit);
    QLPass->setDisplayLabel(QStringLiteral("NDOC"), QStringLiteral("№ док."));
    QLPass->setDisplayLabel(QStringLiteral("TYPEPASS"), QStringLiteral("Тип"));
    QLPass->setDisplayLabel(QStringLiteral("DATBEG"), QStringLiteral("с"));
    QLPass->setDisplayLabel(QStringLiteral("DATEND"), QStringLiteral("по"));
    QLPass->setDisplayLabel(QStringLiteral("REASON"), QStringLiteral("Причина"));
    QLPass->beforePost = [this](db::DataSet &ds) {
        const QString refusal = schedules::deviations::leavePassRefusal(ds.field(QStringLiteral("DATBEG")).toDateTime(),
                                                                        ds.field(QStringLiteral("DATEND")).toDateTime());
        if (!refusal.isEmpty()) {
            core::showInformation(refusal, this);
            return false;
        }
        for (const auto &[name, len] : {std::pair{QStringLiteral("NDOC"), 10}, std::pair{QStringLiteral("REASON"), 255}}) {
            const QString v = ds.field(name).toString().trimmed().left(len);
            ds.setField(name, v.isEmpty() ? QVariant() : QVariant(v));
        }
        return true;
    };
    QLPass->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };

    auto *records = new QWidget(this);
    DBNavigator1 = new core::DbNavigator(QLPass, core::DbNavigator::First | core::DbNavigator::Last, records);
    DBNavigator2 = new core::DbNavigator(QLPass, core::DbNavigator::Delete, records);
    DBNavigator3 = new core::DbNavigator(QLPass, core::DbNavigator::Post | core::DbNavigator::Cancel, records);
    DBNavigator2->setReadOnly(!m_canEdit);
    DBNavigator3->setReadOnly(!m_canEdit);
    SBInsert = core::makeButton(records, QStringLiteral("SBInsert"), QStringLiteral("Добавить увольнительную"));
    SBEdit = core::makeButton(records, QStringLiteral("SBEdit"), QStringLiteral("Редактировать увольнительную"));
    SBPrint = core::makeButton(records, QStringLiteral("SBPrint"), QStringLiteral("Создать отчет в формате MSExcel"));
    SBInsert->setEnabled(m_canEdit);
    SBEdit->setEnabled(m_canEdit);
    auto *exitButton = core::makeButton(records, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    DBGridEh2 = gridkit::makeGrid(records, QLPass, {QStringLiteral("NDOC"), QStringLiteral("TYPEPASS"), QStringLiteral("DATBEG"),
                                                      QStringLiteral("DATEND"), QStringLiteral("REASON")},
                                    !m_canEdit);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridkit::setFieldDelegate(DBGridEh2, QLPass, QStringLiteral("NDOC"), new gridkit::TextDelegate(10, DBGridEh2));
    gridkit::setFieldDelegate(DBGridEh2, QLPass, QStringLiteral("REASON"), new gridkit::TextDelegate(255, DBGridEh2));
    gridkit::setFieldDelegate(DBGridEh2, QLPass, QStringLiteral("TYPEPASS"),
                                new gridkit::LookupDelegate({{QStringLiteral("0"), QStringLiteral("оплачиваемая")},
                                                    {QStringLiteral("1"), QStringLiteral("не оплачиваемая")}},
                                                   DBGridEh2));
    for (const QString &f : {QStringLiteral("DATBEG"), QStringLiteral("DATEND")}) {
        auto *del = new gridkit::DateDelegate(gridkit::DateDelegate::Format::ShortDateTime, DBGridEh2);
        del->setReadOnly(true);
        gridkit::setFieldDelegate(DBGridEh2, QLPass, f, del);
    }
    auto *recLay = new QVBoxLayout(records);
    recLay->setContentsMargins(0, 0, 0, 0);
    // Two rows of commands: in one row their captions need more width than a 1024-pixel screen has.
    recLay->addLayout(core::buttonRow({DBNavigator1, SBInsert, SBEdit, DBNavigator2, DBNavigator3}, {}));
    recLay->addLayout(core::buttonRow({SBPrint}, {exitButton}));
    recLay->addWidget(DBGridEh2, 1);
    Browser->setRecordsWidget(records);

    auto *menu = new QMenuBar(this);
    QMenu *mAct = menu->addMenu(QStringLiteral("Действия "));
    NAdd = mAct->addAction(QStringLiteral("Добавить увольнительную записку"));
    NDel = mAct->addAction(QStringLiteral("Удалить увольнительную записку"));
    NAdd->setEnabled(m_canEdit);
    NDel->setEnabled(m_canEdit);
    QAction *n2 = menu->addAction(QStringLiteral("Отчет "));
    QMenu *mFind = Browser->addTreeMenus(menu);
    QAction *nFUv = mFind->addAction(QStringLiteral("Найти увольнительные сотрудника"));
    nFUv->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    QAction *nExit = menu->addAction(QStringLiteral("Выход "));

    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addWidget(Browser, 1);
    resize(1100, 640);
    setWindowState(windowState() | Qt::WindowMaximized);

    connect(SBInsert, &QPushButton::clicked, this, &TFLPass::SBInsertClick);
    connect(NAdd, &QAction::triggered, this, &TFLPass::SBInsertClick);
    connect(SBEdit, &QPushButton::clicked, this, &TFLPass::SBEditClick);
    connect(NDel, &QAction::triggered, this, [this] {
        if (m_canEdit && QLPass->isOpen() && !QLPass->isEmpty())
            DBNavigator2->doDelete();
    });
    connect(SBPrint, &QPushButton::clicked, this, &TFLPass::SBPrintClick);
    connect(n2, &QAction::triggered, this, &TFLPass::SBPrintClick);
    connect(nFUv, &QAction::triggered, this, &TFLPass::NFUvClick);
    connect(nExit, &QAction::triggered, this, &QDialog::reject);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Browser, &DeviationBrowser::employeeChanged, this, &TFLPass::readRecords);
    connect(Browser, &DeviationBrowser::focusRecords, DBGridEh2, [this] { DBGridEh2->setFocus(); });

    // The start month and year are kept between openings.
    QDate kept;
    if (GIniFile) {
        const int m = GIniFile->readInteger(kSection, QStringLiteral("Месяц"), 0);
        const int y = GIniFile->readInteger(kSection, QStringLiteral("Год"), 0);
        if (m >= 1 && m <= 12 && y >= 2000 && y <= 3000)
            kept = QDate(y, m, 1);
    }
    Browser->openPeriod(common::now().date(), kept);
}

TFLPass::~TFLPass()
{
    if (GIniFile && Browser->Period->first().isValid()) {
        GIniFile->writeInteger(kSection, QStringLiteral("Месяц"), Browser->Period->first().month());
        GIniFile->writeInteger(kSection, QStringLiteral("Год"), Browser->Period->first().year());
    }
    QLPass->close();
}

void TFLPass::readRecords(int userId)
{
    Browser->readRecords(QLPass, userId);
}

void TFLPass::openDialog(const QDate &date, int code)
{
    TFEdLPass dlg(this);
    dlg.setWindowTitle(QStringLiteral("Увольнительные записки сотрудника ") + Browser->currentFio());
    dlg.setEmployee(Browser->currentUserId());
    if (date.isValid())
        dlg.loadDate(date);
    dlg.exec();
    readRecords(Browser->currentUserId());
    if (code != 0)
        QLPass->locateKey(code);
}

void TFLPass::SBInsertClick()
{
    if (!m_canEdit || Browser->currentUserId() == 0)
        return;
    openDialog({}, 0);
}

void TFLPass::SBEditClick()
{
    if (!m_canEdit || Browser->currentUserId() == 0 || !QLPass->isOpen() || QLPass->currentRow() < 0)
        return;
    openDialog(QLPass->field(QStringLiteral("DATBEG")).toDateTime().date(), QLPass->field(kCode).toInt());
}

QString TFLPass::writeForm()
{
    if (Browser->CdDep() == 0 || !QLPass->isOpen() || QLPass->currentRow() < 0)
        return {};
    schedules::leavepass::Form f;
    f.ndoc = QLPass->field(QStringLiteral("NDOC")).toString();
    f.unpaid = QLPass->field(QStringLiteral("TYPEPASS")).toString() == QLatin1String("1");
    f.fio = Browser->currentFio();
    f.tabn = Browser->QSotr->field(QStringLiteral("TABN")).toString();
    f.department = Browser->Tree->depName();
    f.begin = QLPass->field(QStringLiteral("DATBEG")).toDateTime();
    f.end = QLPass->field(QStringLiteral("DATEND")).toDateTime();
    f.reason = QLPass->field(QStringLiteral("REASON")).toString();
    static common::ReportFileNames names;
    const QString path = names.claim(GReportsPath + QStringLiteral("Увольнительная записка ")
                                     + TMainDM::DelForbidSimbol(f.fio) + QStringLiteral(".xlsx"));
    schedules::leavepass::write(path, f);
    return path;
}

void TFLPass::SBPrintClick()
{
    QString path;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        path = writeForm();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        // The form could not be made: say so instead of stopping without a word.
        QApplication::restoreOverrideCursor();
        core::showError(core::withReason(QStringLiteral("Не удалось создать бланк увольнительной записки:"), e), this);
        return;
    }
    if (!path.isEmpty())
        core::openReport(path,
                         QStringLiteral("Не удается вызвать MS Excel! Бланк сохранен в файле ") + QDir::toNativeSeparators(path),
                         core::MessageKind::Information, this);
}

void TFLPass::NFUvClick()
{
    QDate month;
    if (!Browser->findMonth(QStringLiteral("Поиск увольнительных сотрудника"), QStringLiteral("Найти увольнительные"), &month))
        return;
    const QDateTime first = month.startOfDay();
    const QDateTime last = QDateTime(QDate(month.year(), month.month(), month.daysInMonth()), QTime(23, 59, 59));
    for (int i = 0; QLPass->isOpen() && i < QLPass->recordCount(); ++i)
        if (QLPass->fieldAt(i, QStringLiteral("DATEND")).toDateTime() >= first
            && QLPass->fieldAt(i, QStringLiteral("DATBEG")).toDateTime() <= last) {
            QLPass->setCurrentRow(i);
            break;
        }
}

void TFLPass::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}
