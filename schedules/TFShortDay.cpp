/*
 * Shortens the working schedules of one day by a chosen time, either all of them or only those
 * with a given start and end. The dialog checks the input, asks for confirmation and leaves the
 * change itself to maintenance::shortenDay, showing a wait window meanwhile. The start and end
 * times are kept in the ini file from one use to the next. The dialog stays open after a run, so
 * another day can follow.
 */
#include "schedules/TFShortDay.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "core/Globals.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TFWait.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "schedules/Maintenance.h"
#include "common/widgets/WholeDates.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace schedules;

namespace {
const QString kIni = QStringLiteral("FShortDay");

// Minutes since midnight, the unit the maintenance functions are given here: 09:30 becomes 9 * 60
// + 30 = 570.
int minutesOf(const QTimeEdit *e)
{
    return e->time().hour() * 60 + e->time().minute();
}
}

TFShortDay::TFShortDay(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FShortDay"));
    setWindowTitle(QStringLiteral("Сокращение графиков в предпраздничные дни"));
    core::setHelpContext(this, 126);
    DESDay = new QDateEdit(common::now().date(), this);
    DESDay->setObjectName(QStringLiteral("DESDay"));
    DESDay->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DESDay->setCalendarPopup(true);
    common::typeWholeDates(DESDay);
    TE = new QTimeEdit(QTime(1, 0), this);
    TE->setObjectName(QStringLiteral("TE"));
    TE->setDisplayFormat(QStringLiteral("HH:mm"));
    common::typeWholeTimes(TE);
    auto *rAll = new QRadioButton(QStringLiteral("все рабочие графики"), this);
    auto *rOne = new QRadioButton(QStringLiteral("графики, начинающиеся с"), this);
    rAll->setChecked(true);
    RGGr = new QButtonGroup(this);
    // BBDoItClick tests these ids: 1 limits the work to schedules with the given start and end, 0
    // takes them all.
    RGGr->addButton(rAll, 0);
    RGGr->addButton(rOne, 1);
    TimeIn = new QTimeEdit(this);
    TimeIn->setObjectName(QStringLiteral("TimeIn"));
    TimeOut = new QTimeEdit(this);
    TimeOut->setObjectName(QStringLiteral("TimeOut"));
    for (QTimeEdit *e : {TimeIn, TimeOut}) {
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        common::typeWholeTimes(e);
    }
    // GIniFile may be null, and then the built-in 09:00 and 18:00 are used, as they are when the
    // key is missing.
    const QString in = GIniFile ? GIniFile->readString(kIni, QStringLiteral("TimeIn"), QStringLiteral("09:00"))
                                : QStringLiteral("09:00");
    const QString out = GIniFile ? GIniFile->readString(kIni, QStringLiteral("TimeOut"), QStringLiteral("18:00"))
                                 : QStringLiteral("18:00");
    // The ini file can hold any text, so a value that does not parse falls back to the default. A
    // stored "25:00", for example, gives an invalid QTime, and the field shows 09:00.
    TimeIn->setTime(QTime::fromString(in, QStringLiteral("HH:mm")).isValid() ? QTime::fromString(in, QStringLiteral("HH:mm"))
                                                                               : QTime(9, 0));
    TimeOut->setTime(QTime::fromString(out, QStringLiteral("HH:mm")).isValid()
                         ? QTime::fromString(out, QStringLiteral("HH:mm"))
                         : QTime(18, 0));
    BBDoIt = core::makeButton(this, QStringLiteral("BBDoIt"), QStringLiteral("Выполнить"), true);
    BBStop = core::makeButton(this, QStringLiteral("BBStop"), QStringLiteral("Выход"));
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("За"), this), 0, 0);
    g->addWidget(DESDay, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("число сократить на"), this), 0, 2);
    g->addWidget(TE, 0, 3);
    g->addWidget(rAll, 1, 0, 1, 4);
    g->addWidget(rOne, 2, 0, 1, 2);
    g->addWidget(TimeIn, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("и заканчивающиеся в"), this), 3, 1);
    g->addWidget(TimeOut, 3, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(g);
    lay->addLayout(core::buttonRow({}, {BBDoIt, BBStop}));
    // Running the command neither accepts nor rejects the dialog; only the other button closes it.
    connect(BBDoIt, &QPushButton::clicked, this, &TFShortDay::BBDoItClick);
    connect(BBStop, &QPushButton::clicked, this, &QDialog::reject);
}

// Saves the two times however the dialog was left, even if nothing was run. The date, the cut and
// the choice between the two modes are not kept and start from their defaults.
TFShortDay::~TFShortDay()
{
    if (GIniFile) {
        GIniFile->writeString(kIni, QStringLiteral("TimeIn"), TimeIn->time().toString(QStringLiteral("HH:mm")));
        GIniFile->writeString(kIni, QStringLiteral("TimeOut"), TimeOut->time().toString(QStringLiteral("HH:mm")));
    }
}

// Nothing is written until the user has answered yes; each earlier check returns with the dialog
// unchanged, so the input can be corrected.
void TFShortDay::BBDoItClick()
{
    const QDate date = DESDay->date();
    if (!date.isValid()) {
        core::showError(QStringLiteral("Укажите дату!"), this);
        return;
    }
    const bool one = RGGr->checkedId() == 1;
    const int start = minutesOf(TimeIn);
    // A schedule is selected by its start and its working time, not by its end, so the two fields
    // are turned into that pair. The result is used only when the second choice is checked.
    const int w = maintenance::workingTime(start, minutesOf(TimeOut));
    const int cut = minutesOf(TE);
    // The comparison is strict, so a cut exactly equal to the limit is allowed.
    if (cut > maintenance::kMaxCut) {
        core::showError(QStringLiteral("Нельзя сократить графики больше, чем на 4 часа!"), this);
        return;
    }
    const QString dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    const QString cutText = TE->time().toString(QStringLiteral("HH:mm"));
    // The question repeats the values that will be used, including the start and end when they
    // narrow the selection, so a wrong date or mode can be noticed before the change.
    const QString question = one
        ? QString(QStringLiteral("Выполнить сокращение графиков, начинающихся в ") + TimeIn->time().toString(QStringLiteral("HH:mm"))
            + QStringLiteral(" и заканчивающихся в ") + TimeOut->time().toString(QStringLiteral("HH:mm"))
            + QStringLiteral(", за ") + dateText + QStringLiteral(" на ") + cutText + QStringLiteral(" ?"))
        : QString(QStringLiteral("Выполнить сокращение всех графиков за ") + dateText + QStringLiteral(" на ") + cutText
            + QStringLiteral(" ?"));
    if (!core::askYesNo(question, this))
        return;
    int count = 0;
    {
        // The surrounding block ends the life of the wait window before the result is announced,
        // so the two never overlap.
        TFWait wait(this);
        wait.setWindowTitle(QStringLiteral("Ждите! Идет сокращение графиков ..."));
        wait.show();
        try {
            // The call without a start and working time applies to every schedule of the day.
            count = one ? maintenance::shortenDay(MainDM->pFIBdbUrv, date, cut, start, w)
                        : maintenance::shortenDay(MainDM->pFIBdbUrv, date, cut);
        } catch (const std::exception &e) {
            // The wait window is still alive inside the handler, so it has to be closed by hand
            // before the error box appears.
            wait.close();
            core::showError(QStringLiteral("Сокращение графиков не выпонено! Ошибка: \r") + core::reasonOf(e), this);
            return;
        }
    }
    // Reached only when shortenDay did not throw. The number is the one it returned, and a result
    // of 0 is announced in the same words.
    core::showInformation(QStringLiteral("Сокращение выполнено. Изменены ") + QString::number(count)
                              + QStringLiteral(" графиков."),
                          this);
}
