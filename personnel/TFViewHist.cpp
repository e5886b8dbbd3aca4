#include "personnel/TFViewHist.h"

#include "core/Globals.h"
#include "core/ErrorReport.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFViewHist::TFViewHist(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FViewHist"));
    setWindowTitle(QStringLiteral("История карт сотрудника"));
    QViewHist = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QViewHist->setSelectSql(QStringLiteral(
        "select h.HIST_ID, h.CLI_N, coalesce(c.CODE, 0) as CODE, coalesce(c.NUM_KD, '') as NUM_KD,\n"
        "case h.CARD_STS when 0 then 'не выдан' when 1 then 'выдан' when 2 then 'заблокирован'\n"
        " when 3 then 'заблокирован с отсрочкой' else '' end as STS,\n"
        "h.DATE_START, h.DATE_END,\n"
        "case h.REASON when '0' then 'неисправность' when '1' then 'утеря' else '' end as REASON,\n"
        "h.FIO_OPER, h.FIO_OPER_END\n"
        "from HIST_PCARD h left join CLITAB c on c.N = h.CLI_N\n"
        "where h.USER_ID = :pID\n"
        "order by h.DATE_START"));
    QViewHist->setKeyField(QStringLiteral("HIST_ID"));
    QViewHist->setReadOnly(true);
    const QStringList fields{QStringLiteral("CLI_N"),      QStringLiteral("CODE"),     QStringLiteral("NUM_KD"),
                             QStringLiteral("STS"),        QStringLiteral("DATE_START"), QStringLiteral("DATE_END"),
                             QStringLiteral("REASON"),     QStringLiteral("FIO_OPER"), QStringLiteral("FIO_OPER_END")};
    const QStringList titles{QStringLiteral("ID карты"),  QStringLiteral("Код карты (dec)"),
                             QStringLiteral("Код карты (hex)"), QStringLiteral("Состояние"),
                             QStringLiteral("с"),         QStringLiteral("по"),
                             QStringLiteral("Причина замены"), QStringLiteral("Выполнил оператор"),
                             QStringLiteral("Завершил оператор")};
    for (int i = 0; i < fields.size(); ++i)
        QViewHist->setDisplayLabel(fields[i], titles[i]);
    DBGrid1 = core::makeGrid(this, QViewHist, fields, true);
    auto *exit = core::makeButton(this, QStringLiteral("SBExit"), QStringLiteral("Выход"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBGrid1, 1);
    lay->addLayout(core::buttonRow({}, {exit}));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 320);
}

void TFViewHist::openFor(int userId)
{
    UID = userId;
    try {
        QViewHist->close();
        QViewHist->setParam(QStringLiteral("pID"), userId);
        QViewHist->open();
        DBGrid1->resizeColumnsToContents();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}
