// The pass side of the employee card: issue, replacement, lost card, annulment, block and
// unblock, the history, and the reader.
#include "personnel/TFUserCard.h"

#include "common/CardCode.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "db/Conflict.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "core/DateEdit.h"
#include "personnel/PassOps.h"
#include "personnel/ReaderPolling.h"
#include "personnel/TFGetCard.h"
#include "personnel/TFViewHist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace personnel;

namespace {

// Turns an exception into the text shown to the operator, trying the most telling source first: a
// refusal brings its own text, then a database error, then what() for the rest. A write conflict
// gets ChangedMeanwhile on the first line and the database's own message under it. The casts are
// made on pointers, so a type that does not match gives null and the next test is tried.
QString errorText(const std::exception &e)
{
    if (const auto *r = dynamic_cast<const passes::Refused *>(&e))
        return r->text();
    if (const auto *dbe = dynamic_cast<const db::Error *>(&e)) {
        // Another operator changes the same card or employee at this moment.
        if (db::isWriteConflict(*dbe))
            return passes::ChangedMeanwhile + QLatin1Char('\n') + dbe->message();
        return dbe->userText();
    }
    return QString::fromUtf8(e.what());
}

// The section of the settings file that holds the "Manual" flag. The two texts after it wrap the
// result of errorText(): kNotDone starts with a line break, so it is appended directly, without a
// separator.
const QString kSection = QStringLiteral("TFUserCard");
const QString kFailed = QStringLiteral("Ошибка: ");
const QString kNotDone = QStringLiteral("\nОперация не выполнена!");

} // namespace

// Wires the pass buttons and prepares the reader. The handlers and the history button are set for
// everyone; the rest needs the right tested below. Without that right no reader is created here,
// and issueOrReplace() stops quietly when there is none.
void TFUserCard::setupPass()
{
    connect(BBGet, &QPushButton::clicked, this, &TFUserCard::BBGetClick);
    connect(BBChange, &QPushButton::clicked, this, &TFUserCard::BBChangeClick);
    connect(BBBreak, &QPushButton::clicked, this, &TFUserCard::BBBreakClick);
    connect(BBAnnul, &QPushButton::clicked, this, &TFUserCard::BBAnnulClick);
    connect(BBBlock, &QPushButton::clicked, this, &TFUserCard::BBBlockClick);
    connect(BBHist, &QPushButton::clicked, this, &TFUserCard::BBHistClick);
    BBHist->setEnabled(true);
    m_passRights = core::rights::operatorMay(u'Y');
    StatusChange();
    if (!m_passRights)
        return;
    // Done after StatusChange(), so for an operator with the right these four buttons end up
    // enabled whatever that call made of them.
    for (QWidget *w : std::initializer_list<QWidget *>{BBGet, BBChange, BBAnnul, BBBreak})
        w->setEnabled(true);
    Reader = new ReaderPolling(ReaderPolling::Window::UserCard, EHex, EDec, this);
    Reader->setCheckMutex([this] { return MainDM->CheckMutex(this); });
    ChManual->setVisible(GManualEntry);
    ChManual->setEnabled(GManualEntry);
    if (!GIniFile)
        return;
    if (GManualEntry) {
        // The reader's settings are read before the saved mode is applied, and ChManualClick() is
        // called by hand because setChecked() does not emit clicked.
        Reader->ReadSettings(*GIniFile);
        const bool manual = GIniFile->readBool(kSection, QStringLiteral("Manual"), false);
        ChManual->setChecked(manual);
        Reader->ChManualClick(manual);
        // The signal is clicked and not toggled, so putting the box back with setChecked() does
        // not call this handler again.
        connect(ChManual, &QCheckBox::clicked, this, [this](bool on) {
            // A false result means the reader did not take the new mode: the box returns to its
            // former state and nothing is written to the settings file.
            if (!Reader->ChManualClick(on)) {
                ChManual->setChecked(!on);
                return;
            }
            if (GIniFile)
                GIniFile->writeBool(kSection, QStringLiteral("Manual"), on);
        });
    } else {
        Reader->StartReading(*GIniFile);
    }
}

// Tells whether the card may go to this employee: true when cardHolder() finds no holder to ask
// about, or when the operator agrees to the transfer. The holder agreed to is left in
// m_vCardHolder, which issueOrReplace() passes on as takenFrom, so this must run before the
// arguments are filled.
bool TFUserCard::CheckVCard(int cliN)
{
    // Cleared first, so a holder found for an earlier card is not carried into this issue.
    m_vCardHolder = 0;
    const auto holder = passes::cardHolder(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, cliN, UID);
    if (!holder)
        return true;
    if (!core::askYesNo(QStringLiteral("Эта карта числится выданной сотруднику ") + holder->fio + QStringLiteral(".\n")
                            + QStringLiteral("Передать карту новому сотруднику?"),
                        this))
        return false;
    m_vCardHolder = holder->userId;
    return true;
}

// Loads the pass fields from the database, replacing what the form shows. passOperation() calls it
// after success and failure alike, which is how values put into the form ahead of a failed write
// disappear again.
void TFUserCard::rereadPass()
{
    try {
        // The transaction is shared with the pass operations; one still open is dropped so that
        // the read starts afresh.
        if (pFIBTrCard->isActive())
            pFIBTrCard->rollback();
        // Left joins keep the employee's row when there is no card or no expiry record; the
        // columns of the absent table then come as NULL, and each is tested or converted below.
        db::Query q(MainDM->pFIBdbUrv, *pFIBTrCard,
                    QStringLiteral("select p.CLI_N, p.CARD_STS, p.GETTINGDATE, p.LOST_KD, c.NUM_KD, c.CODE, c.LEVEL_KD, "
                                   "e.EXPDATETIME from PERSONNEL p left join CLITAB c on c.N = p.CLI_N "
                                   "left join CLI_EXPIRE e on e.CLI_N = p.CLI_N where p.USER_ID = :pU"));
        pFIBTrCard->start();
        q.setParam(QStringLiteral("pU"), UID);
        q.exec();
        const bool found = q.next();
        CliN = found && !q.isNull(0) ? q.value(0).toInt() : 0;
        // The stored status is used as the index of the list, so it is held within 0 to 3: a
        // stored 7 shows as 3, and NULL converts to 0.
        ComboStatus->setCurrentIndex(found ? qBound(0, q.value(1).toInt(), 3) : 0);
        const QDateTime get = found ? q.value(2).toDateTime() : QDateTime();
        // Dates up to and including 1 January 2000 count as no date and leave the field empty; 2
        // January 2000 is the first one shown.
        DEGet->setDate(get.isValid() && get.date() > QDate(2000, 1, 1) ? get.date() : QDate());
        // LOST_KD is read as text and trimmed before conversion; a text that is not a number gives
        // 0.
        SpinLost->setValue(found ? q.value(3).toString().trimmed().toInt() : 0);
        ECHex->setText(CliN > 0 ? q.value(4).toString() : QString());
        ECDec->setText(CliN > 0 && !q.isNull(5) ? QString::number(q.value(5).toLongLong()) : QString());
        // Without a card, or with no level stored for it, the field shows 1.
        SpinLevel->setValue(CliN > 0 && !q.isNull(6) ? q.value(6).toInt() : 1);
        const QDateTime exp = CliN > 0 ? q.value(7).toDateTime() : QDateTime();
        DEExp->setDate(exp.isValid() ? exp.date() : QDate());
        METime->setText(exp.isValid() ? exp.time().toString(QStringLiteral("hh:mm")) : QString());
        q.close();
        pFIBTrCard->commit();
    } catch (const std::exception &) {
        pFIBTrCard->rollback();
    }
    // Reset after the setters above, so whatever these left in the flags does not outlast the
    // reread.
    FExp = FLevel = false;
    StatusChange();
}

void TFUserCard::BBGetClick()
{
    issueOrReplace(false);
}

void TFUserCard::BBChangeClick()
{
    issueOrReplace(true);
}

// The common path of issue and replacement. Checks that need only the form come first, then the
// confirmation, then the lookup of the card and its holder. Only after these is the form filled
// with the new values and everything written in one transaction. A return before that point leaves
// the pass fields and CliN as they were.
void TFUserCard::issueOrReplace(bool replacing)
{
    if (FBlack) {
        core::showWarning(replacing ? QStringLiteral("Пользователь в чёрном списке! Замена карты запрещена.")
                                    : QStringLiteral("Пользователь в чёрном списке! Выдача карты запрещена."),
                          this);
        return;
    }
    if (replacing) {
        if (ECHex->text().isEmpty() || CliN == 0) {
            core::showWarning(QStringLiteral("Данному пользователю не выдана карта! Для выдачи используйте кнопку "
                                             "\"Выдать карту\"."),
                              this);
            return;
        }
        // The codes are compared as the hexadecimal texts shown: the employee's card against the
        // one on the reader.
        if (ECHex->text() == EHex->text()) {
            core::showWarning(QStringLiteral("Данному пользователю уже выдана эта карта!"), this);
            return;
        }
    } else if (NewCard || UID == 0) {
        core::showWarning(QStringLiteral("Запишите данные о сотруднике перед выдачей карты!"), this);
        return;
    }
    if (chosenKind() == 0) {
        core::showWarning(QStringLiteral("Тип пользователя не определен! Запись не возможна."), this);
        return;
    }
    const bool manual = ChManual->isChecked();
    // A port is needed only when the code comes from the reader; with manual entry the check is
    // passed over.
    if (Reader && Reader->Prt.isEmpty() && !manual) {
        core::showWarning(QStringLiteral("Порт считывателя не определен! Выполните настройки."), this);
        return;
    }
    if (!Reader || (!Reader->FStart && !manual))
        return;
    if (!replacing && !ECHex->text().isEmpty()) {
        core::showWarning(QStringLiteral("Данному пользователю уже выдана карта с кодом ") + ECHex->text()
                              + QStringLiteral(" (hex), ") + ECDec->text()
                              + QStringLiteral(" (dec)! Для замены используйте кнопку \"Замена карты\"."),
                          this);
        return;
    }
    // The shown code: the decimal field as a 32-bit number, which must agree with the
    // hexadecimal one (a typed pair that does not is no card).
    const std::optional<qint32> dec = common::DecimalCode(EDec->text());
    const qint64 code = dec.value_or(0);
    // Zero has to be refused by itself: with both fields empty each side becomes 0, and the
    // comparison alone would take them for a matching pair.
    if (code == 0 || passes::codeFromHex(EHex->text()).value_or(0) != code) {
        core::showWarning(QStringLiteral("Нет карты! Положите карту на считыватель или введите код вручную."), this);
        return;
    }

    TFGetCard dlg(this);
    if (replacing) {
        dlg.setWindowTitle(QStringLiteral("Замена карты"));
        core::setHelpContext(&dlg, 125);
        dlg.LRes->setVisible(true);
        dlg.ComboRes->setVisible(true);
    }
    // The default level is offered only when it is positive; a GDefLevel of 0 gives 1.
    dlg.SpinLevel->setValue(GDefLevel > 0 ? GDefLevel : 1);
    dlg.DEDat->setEnabled(false);
    dlg.Label1->setText(QStringLiteral("Выдать пользователю ") + EF_Name->text().trimmed() + QLatin1Char(' ')
                        + ES_Name->text().trimmed() + QLatin1Char(' ') + EM_Name->text().trimmed()
                        + QStringLiteral(" (подразделение: ") + ComboDep->currentText() + QStringLiteral(", должность: ")
                        + ComboJob->currentText() + QStringLiteral(")") + QStringLiteral(" карту с кодом ")
                        + EHex->text() + QStringLiteral(" (hex), ") + QString::number(code) + QStringLiteral(" (dec)?"));
    if (dlg.exec() != QDialog::Accepted)
        return;

    std::optional<passes::CardRow> card;
    try {
        card = passes::findCard(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, code);
    } catch (const std::exception &e) {
        core::showError(kFailed + errorText(e) + kNotDone, this);
        return;
    }
    if (!card) {
        core::showWarning(QStringLiteral("Такой карты в системе нет! Используйте процедуру регистрации карт доступа."),
                          this);
        return;
    }
    if (card->fName == passes::LostCardName) {
        core::showWarning(QStringLiteral("Карта числится как утерянная (неисправная)! Выдача карты запрещена."), this);
        return;
    }
    // Must follow findCard(), since it needs the card's key and not its code. A refused transfer
    // ends here, with the form still untouched.
    if (!CheckVCard(card->n))
        return;

    // One moment serves the whole operation, so the time of the expiry and the time passed in the
    // arguments cannot differ.
    const QDateTime now = common::now();
    // Kept before CliN is overwritten: the operation needs the key of the card held until now,
    // both as heldBefore and as the card being replaced.
    const int oldCli = CliN;
    // The form as it is to be stored: the employee's row is written from it in the same
    // transaction as the card.
    CliN = card->n;
    ComboStatus->setCurrentIndex(passes::Issued);
    ECHex->setText(EHex->text());
    ECDec->setText(QString::number(code));
    DEGet->setDate(dlg.DEDat->date());
    // A replacement adds one to the counter shown, so 2 becomes 3; a first issue starts again from
    // 0.
    SpinLost->setValue(replacing ? SpinLost->value() + 1 : 0);
    SpinLevel->setValue(dlg.SpinLevel->value());
    // The expiry takes its date from yearAfter() and its time from now, cut to the minute:
    // 14:35:50 becomes 14:35. METime shows hours and minutes only, so the form and the argument
    // agree.
    const QDateTime expiry(passes::yearAfter(QDateTime(dlg.DEDat->date(), now.time())).date(),
                           QTime(now.time().hour(), now.time().minute()));
    DEExp->setDate(expiry.date());
    METime->setText(expiry.time().toString(QStringLiteral("hh:mm")));
    StatusChange();

    passes::IssueArgs a;
    a.userId = UID;
    a.cliN = CliN;
    a.heldBefore = oldCli;
    a.takenFrom = m_vCardHolder;
    a.holder = holder();
    a.level = SpinLevel->value();
    a.expiry = expiry;
    a.now = now;
    a.oper = GOperShortName;
    personnel::employee::Person stored;
    // The fields handed to both showStoredPerson() and takeStored(), so a failure and a success
    // treat the same ones as pending.
    const QList<int> pending{personnel::employee::FieldDep, personnel::employee::FieldJob, personnel::employee::FieldKind};
    if (!passOperation(kFailed, kNotDone, [&](db::Transaction &tr) {
            if (replacing)
                passes::replace(MainDM->pFIBdbUrv, tr, a, oldCli, QString::number(dlg.ComboRes->currentIndex()));
            else
                passes::issue(MainDM->pFIBdbUrv, tr, a);
            // The photo and the person are saved inside the callback, before the commit; an
            // exception from either one also undoes the card's change.
            if (FPhoto)
                SavePhoto();
            stored = UpdateUserData();
        })) {
        // passOperation() has already reread the pass fields; what remains is to show the person
        // as stored.
        showStoredPerson(pending);
        return;
    }
    // Cleared only after the commit; a failed attempt returns above and leaves FPhoto set, so the
    // photo is saved with the next one.
    FPhoto = FExp = FLevel = false;
    // Another operator's change of the person kept by the write shows now; a department, job or
    // kind typed here stays for "Записать".
    takeStored(stored, pending);
    if (!replacing)
        core::showInformation(QStringLiteral("Карта выдана."), this);
}

// Runs one piece of work on the card's transaction and commits it. An exception from the start,
// the work or the commit rolls everything back and is shown between the two given texts. The
// result is true only after a commit, and callers use it to decide whether their own state may be
// updated.
bool TFUserCard::passOperation(const QString &failed, const QString &notDone,
                               const std::function<void(db::Transaction &)> &work)
{
    db::Transaction &tr = *pFIBTrCard;
    bool done = false;
    try {
        startCardWork();
        work(tr);
        tr.commit();
        done = true;
    } catch (const std::exception &e) {
        // Rolled back before the message opens, so the transaction does not stay open while the
        // box waits for the operator.
        tr.rollback();
        // A refusal (the card or the person changed meanwhile) is the box of every refusal.
        if (dynamic_cast<const passes::Refused *>(&e))
            core::showWarning(failed + errorText(e) + notDone, this);
        else
            core::showError(failed + errorText(e) + notDone, this);
    }
    // Runs after the commit or rollback, because it uses the same transaction for its own read.
    rereadPass();
    return done;
}

void TFUserCard::BBBreakClick()
{
    if (!core::askYesNo(QStringLiteral("Оформить утерю карты?"), this) || CliN <= 0)
        return;
    // The leading text ends in a line break and there is no closing text, so the reason stands
    // alone on the second line.
    passOperation(QStringLiteral("Ошибка при оформлении утери карты:\n"), {}, [this](db::Transaction &tr) {
        passes::reportLost(MainDM->pFIBdbUrv, tr, UID, CliN, chosenKind(), ComboTip->currentText(), DEGet->date(),
                           common::now(), GOperShortName);
    });
}

void TFUserCard::BBAnnulClick()
{
    if (!core::askYesNo(QStringLiteral("Аннулировать карту?"), this) || CliN <= 0)
        return;
    passOperation(kFailed, kNotDone, [this](db::Transaction &tr) {
        passes::annul(MainDM->pFIBdbUrv, tr, UID, CliN, chosenKind(), ComboTip->currentText(), common::now(),
                      GOperShortName);
    });
}
// One button serves both directions. The status chooses between blocking and unblocking; with a
// delayed block it takes the caption as well.
void TFUserCard::BBBlockClick()
{
    const int sts = ComboStatus->currentIndex();
    if (CliN == 0 || sts <= 0)
        return;
    // With BlockedDelay the caption decides: "Заблокировать" means the pass can be blocked now,
    // another caption leads to the message below.
    const bool blocking =
        sts == passes::Issued || (sts == passes::BlockedDelay && BBBlock->text() == QStringLiteral("Заблокировать"));
    const bool unblocking = sts == passes::Blocked;
    if (!blocking && !unblocking) {
        // A dismissed employee's pass whose validity has ended: nothing to unblock; the
        // expiry sweep blocks it.
        core::showInformation(QStringLiteral("Срок действия пропуска уволенного сотрудника истёк. Пропуск будет "
                                             "заблокирован при следующем запуске программы."),
                              this);
        return;
    }
    if (!core::askYesNo(blocking ? QStringLiteral("Заблокировать пропуск?") : QStringLiteral("Снять блокировку пропуска?"),
                        this))
        return;
    // The direction is captured by value, so the work follows what the operator confirmed.
    passOperation(kFailed, kNotDone, [this, blocking](db::Transaction &tr) {
        const QDateTime now = common::now();
        if (blocking)
            passes::block(MainDM->pFIBdbUrv, tr, UID, CliN, now, GOperShortName);
        else
            passes::unblock(MainDM->pFIBdbUrv, tr, UID, CliN, now, GOperShortName, GOperShortName);
    });
}

// An employee with no key yet has no history to show. The rows are loaded by openFor() before
// exec() starts the modal window.
void TFUserCard::BBHistClick()
{
    if (UID == 0)
        return;
    TFViewHist dlg(this);
    dlg.openFor(UID);
    dlg.exec();
}
