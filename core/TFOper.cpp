/*
 * Shows the operators from the shared data set MainDM->QOperator and leads adding and editing to
 * TFAttrOper and deletion to core::operators::remove. The grid itself is not where changes are
 * made: each successful change is followed by reread(), which loads the list afresh. The data set
 * is opened here if needed and closed with the window.
 */
#include "core/TFOper.h"

#include "common/widgets/GridKit.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/Operators.h"
#include "core/TFAttrOper.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kCode = QStringLiteral("CODE");
}

TFOper::TFOper(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FOper"));
    setWindowTitle(QStringLiteral("Операторы"));
    core::setHelpContext(this, 11);

    db::DataSet *q = MainDM->QOperator;
    q->setDisplayLabel(QStringLiteral("FIO"), QStringLiteral("ФИО"));
    q->setDisplayLabel(QStringLiteral("NICKNAME"), QStringLiteral("Имя в системе"));
    // The data set belongs to MainDM and may already be open; it is then shown as it stands,
    // without a new read.
    if (!q->isOpen())
        q->open();

    DBGrid = gridkit::makeGrid(this, q, {QStringLiteral("FIO"), QStringLiteral("NICKNAME")}, true);
    DBGrid->setColumnWidth(q->fieldIndex(QStringLiteral("FIO")), 300);
    DBNavigator = new core::DbNavigator(q, core::DbNavigator::Moves, this);
    BBAdd = core::makeButton(this, QStringLiteral("BBAdd"), QStringLiteral("Добавить"));
    BBDel = core::makeButton(this, QStringLiteral("BBDel"), QStringLiteral("Удалить"));
    BBEdit = core::makeButton(this, QStringLiteral("BBEdit"), QStringLiteral("Изменить"));
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));

    QHBoxLayout *buttons = core::buttonRow({DBNavigator}, {BBAdd, BBEdit, BBDel, BBExit});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBGrid, 1);
    lay->addLayout(buttons);
    resize(560, 400);

    connect(BBAdd, &QPushButton::clicked, this, &TFOper::BBAddClick);
    connect(BBEdit, &QPushButton::clicked, this, &TFOper::BBEditClick);
    connect(BBDel, &QPushButton::clicked, this, &TFOper::BBDelClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
    gridkit::opensRow(DBGrid, [this] { BBEditClick(); });
}

TFOper::~TFOper()
{
    // MainDM is tested because the window may be destroyed after the data module has gone.
    if (MainDM)
        MainDM->QOperator->close();
}

// Closing and reopening runs the query again, which loses the current row. A code above 0 is
// looked up to restore it; callers pass 0 when there is no row to return to, as after a deletion.
void TFOper::reread(int code)
{
    db::DataSet *q = MainDM->QOperator;
    q->close();
    q->open();
    if (code > 0)
        q->locateKey(code);
}

void TFOper::BBAddClick()
{
    TFAttrOper dlg(this);
    dlg.InsMod = true;
    if (dlg.exec() == QDialog::Accepted)
        reread(dlg.CdOper);
}

void TFOper::BBEditClick()
{
    db::DataSet *q = MainDM->QOperator;
    if (q->isEmpty() || q->currentRow() < 0)
        return;
    // Taken before the dialog runs, so that the same operator is found again after the re-read.
    const int code = q->field(kCode).toInt();
    TFAttrOper dlg(this);
    try {
        // If the operator cannot be loaded, the list on screen no longer matches the database: it
        // is read again and no dialog is shown.
        if (!dlg.loadOperator(code)) {
            reread(0);
            return;
        }
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    if (dlg.exec() == QDialog::Accepted)
        reread(code);
}

void TFOper::BBDelClick()
{
    db::DataSet *q = MainDM->QOperator;
    if (q->isEmpty() || q->currentRow() < 0)
        return;
    const int code = q->field(kCode).toInt();
    // The operator with code 1 is refused before the question is asked, so remove() is not called
    // for it from here.
    if (code == 1) {
        core::showInformation(QStringLiteral("Старший табельщик не может быть удалён!"), this);
        return;
    }
    if (!core::askYesNo(QStringLiteral("Удалить табельщика?"), this))
        return;
    try {
        core::operators::remove(MainDM->pFIBdbUrv, code);
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    reread(0);
}
