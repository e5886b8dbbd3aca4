#include "core/TFOper.h"

#include "core/DbNavigator.h"
#include "core/ErrorReport.h"
#include "core/Help.h"
#include "core/Messages.h"
#include "core/Operators.h"
#include "core/TFAttrOper.h"
#include "core/TMainDM.h"

#include <QHBoxLayout>
#include <QHeaderView>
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
    if (!q->isOpen())
        q->open();

    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(q);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->hide();
    for (int c = 0; c < q->columnCount(); ++c) {
        const QString name = q->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        DBGrid->setColumnHidden(c, name != QStringLiteral("ФИО") && name != QStringLiteral("Имя в системе"));
    }
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    DBGrid->setColumnWidth(q->fieldIndex(QStringLiteral("FIO")), 300);
    core::bindCurrentRow(DBGrid, q);

    DBNavigator = new core::DbNavigator(q, core::DbNavigator::Moves, this);
    BBAdd = new QPushButton(QStringLiteral("Добавить"), this);
    BBAdd->setObjectName(QStringLiteral("BBAdd"));
    BBDel = new QPushButton(QStringLiteral("Удалить"), this);
    BBDel->setObjectName(QStringLiteral("BBDel"));
    BBEdit = new QPushButton(QStringLiteral("Изменить"), this);
    BBEdit->setObjectName(QStringLiteral("BBEdit"));
    BBExit = new QPushButton(QStringLiteral("Выход"), this);
    BBExit->setObjectName(QStringLiteral("BBExit"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DBNavigator);
    buttons->addStretch(1);
    buttons->addWidget(BBAdd);
    buttons->addWidget(BBEdit);
    buttons->addWidget(BBDel);
    buttons->addWidget(BBExit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBGrid, 1);
    lay->addLayout(buttons);
    resize(560, 400);

    connect(BBAdd, &QPushButton::clicked, this, &TFOper::BBAddClick);
    connect(BBEdit, &QPushButton::clicked, this, &TFOper::BBEditClick);
    connect(BBDel, &QPushButton::clicked, this, &TFOper::BBDelClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid, &QTableView::doubleClicked, this, &TFOper::BBEditClick);
}

TFOper::~TFOper()
{
    if (MainDM)
        MainDM->QOperator->close();
}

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
    const int code = q->field(kCode).toInt();
    TFAttrOper dlg(this);
    try {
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
