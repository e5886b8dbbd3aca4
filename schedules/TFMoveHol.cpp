/*
 * Asks for two dates and, after confirmation, has maintenance::swapDays exchange the schedules of
 * those days. Input is checked in a fixed order: blank, invalid, equal, then the question. A wait
 * window covers the work, and the result is reported as a count, followed by a list of the
 * employees whose schedules failed, if there were any.
 */
#include "schedules/TFMoveHol.h"

#include "core/DateEdit.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFErrList.h"
#include "core/TFWait.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/Maintenance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace schedules;

TFMoveHol::TFMoveHol(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FMoveHol"));
    setWindowTitle(QStringLiteral("Перенос выходных"));
    core::setHelpContext(this, 125);
    // Both dates start empty: the timekeeper types the two days that trade places.
    DE1 = new core::DateEdit(this);
    DE1->setObjectName(QStringLiteral("DE1"));
    DE2 = new core::DateEdit(this);
    DE2->setObjectName(QStringLiteral("DE2"));
    BBDoIt = core::makeButton(this, QStringLiteral("BBDoIt"), QStringLiteral("Выполнить"), true);
    BBStop = core::makeButton(this, QStringLiteral("BBStop"), QStringLiteral("Выход"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Поменять местами графики за"), this));
    row->addWidget(DE1);
    row->addWidget(new QLabel(QStringLiteral("и"), this));
    row->addWidget(DE2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(row);
    lay->addLayout(core::buttonRow({}, {BBDoIt, BBStop}));
    connect(BBDoIt, &QPushButton::clicked, this, &TFMoveHol::BBDoItClick);
    connect(BBStop, &QPushButton::clicked, this, &QDialog::reject);
}

void TFMoveHol::BBDoItClick()
{
    const QDate d1 = DE1->date();
    const QDate d2 = DE2->date();
    // Blank fields are handled before validity, so an untouched field gets a plain request for
    // dates instead of a fault text.
    if (DE1->isBlank() || DE2->isBlank()) {
        core::showError(QStringLiteral("Укажите даты"), this);
        return;
    }
    // Stops at the first bad field, shows that field's own fault and puts the focus there.
    for (core::DateEdit *e : {DE1, DE2}) {
        if (!e->date().isValid()) {
            core::showError(e->fault(), this);
            e->setFocus();
            return;
        }
    }
    // Must follow the validity check, because two invalid QDate values can compare equal and would
    // bring up the wrong message.
    if (d1 == d2) {
        core::showError(QStringLiteral("Укажите две разные даты!"), this);
        return;
    }
    if (!core::askYesNo(QStringLiteral("Выполнить перенос графиков?"), this))
        return;
    // Declared outside the block so that the result outlives the wait window, which is destroyed
    // at the closing brace before any result is shown.
    maintenance::SwapResult r;
    {
        TFWait wait(this);
        wait.setWindowTitle(QStringLiteral("Перенос выходных"));
        wait.show();
        try {
            r = maintenance::swapDays(MainDM->pFIBdbUrv, d1, d2);
        } catch (const std::exception &e) {
            // Closed by hand because the message below opens while wait is still in scope.
            wait.close();
            core::showError(core::withReason(QStringLiteral("Перенос выходных не выполнен!"), e), this);
            return;
        }
    }
    core::showInformation(QStringLiteral("Изменены ") + QString::number(r.swapped) + QStringLiteral(" графиков."), this);
    // Failures for some employees do not suppress the count: with 40 swapped and 2 failed, the
    // user sees 40 first and then a list with the 2 entries.
    if (!r.failed.isEmpty()) {
        TFErrList list(this);
        list.addLine(QStringLiteral("Список сотрудников, в графиках которых возникли ошибки при переносе выходных"));
        list.addLine(d1.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") + d2.toString(QStringLiteral("dd.MM.yyyy")));
        list.addLine(QString());
        for (const QString &who : r.failed)
            list.addLine(who);
        list.exec();
    }
}
