/*
 * Lets the user pick one department and hands its code and name back to the caller. The
 * constructor fills the list from the shared department dataset, and BBCheckClick checks the
 * choice against CPar, which must be set before the window runs.
 */
#include "personnel/TFNewLevel.h"

#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TFNewLevel::TFNewLevel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FNewLevel"));
    setWindowTitle(QStringLiteral("Новый уровень"));
    core::setHelpContext(this, 121);

    GB = new QGroupBox(QStringLiteral("Выберите подразделение"), this);
    ComboDep = new QComboBox(GB);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    ComboDep->setMaxVisibleItems(18);
    db::DataSet *deps = MainDM->QDep;
    if (!deps->isOpen())
        deps->open();
    // The name is what the user sees; the code travels as the item's data and is read back in
    // BBCheckClick.
    for (int r = 0; r < deps->recordCount(); ++r)
        ComboDep->addItem(deps->fieldAt(r, QStringLiteral("NAME")).toString(), deps->fieldAt(r, QStringLiteral("CODE")));
    // Nothing is preselected, so saving without a deliberate choice is refused.
    ComboDep->setCurrentIndex(-1);
    auto *gl = new QVBoxLayout(GB);
    gl->addWidget(ComboDep);

    BBCheck = core::makeButton(this, QStringLiteral("BBCheck"), QStringLiteral("Записать"), true);
    BBStop = core::makeButton(this, QStringLiteral("BBStop"), QStringLiteral("Отмена"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(GB);
    lay->addLayout(core::buttonRow({}, {BBCheck, BBStop}));
    resize(420, 130);

    connect(BBCheck, &QPushButton::clicked, this, &TFNewLevel::BBCheckClick);
    connect(BBStop, &QPushButton::clicked, this, &QDialog::reject);
}

void TFNewLevel::BBCheckClick()
{
    if (ComboDep->currentIndex() < 0) {
        core::showError(QStringLiteral("Подразделение не выбрано!"), this);
        return;
    }
    const int code = ComboDep->currentData().toInt();
    if (code == CPar) {
        core::showError(QStringLiteral("Подразделение уже есть в дереве!"), this);
        return;
    }
    // The results are set only after both checks, so cancelling leaves CDp and NDp as they were.
    CDp = code;
    NDp = ComboDep->currentText();
    accept();
}
