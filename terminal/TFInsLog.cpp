/*
 * Registers one pass: shows the person, takes the choice of entry or exit and writes the record
 * through TMainDM. The caller sets the identifying fields and pictures; saving is then started by
 * the button, by the countdown on Timer1 or by a confirming card polled on Timer2. All three meet
 * in RegUser, and the dialog is accepted only when it returns true. m_result keeps the outcome for
 * the caller, while SetBlocked shuts off every way of saving.
 */
#include "terminal/TFInsLog.h"

#include "common/CardCode.h"
#include "common/Clock.h"
#include "common/ReaderLine.h"
#include "common/ReaderSettings.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "terminal/PassTrace.h"
#include "terminal/TermGlobals.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace term {

namespace {
QLineEdit *readOnlyEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setMaxLength(maxLength);
    return e;
}

QLabel *pictureBox(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumSize(240, 240);
    l->setScaledContents(false);
    return l;
}

void showPicture(QLabel *box, const QImage &img)
{
    if (img.isNull()) {
        box->clear();
        return;
    }
    // The size comes from the label's fixed minimum and not from its current size, which is not
    // laid out before the dialog is shown. A 640 by 480 frame becomes 240 by 180.
    box->setPixmap(QPixmap::fromImage(img).scaled(box->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
} // namespace

TFInsLog::TFInsLog(TMainDM &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FInsLog"));
    setWindowTitle(QStringLiteral("Регистрация события"));

    auto *gPhoto = new QGroupBox(QStringLiteral("Фотография"), this);
    ImageF = pictureBox(gPhoto, "ImageF");
    (new QVBoxLayout(gPhoto))->addWidget(ImageF);
    auto *gVideo = new QGroupBox(QStringLiteral("Видео-захват"), this);
    IFoto = pictureBox(gVideo, "IFoto");
    (new QVBoxLayout(gVideo))->addWidget(IFoto);
    auto *pictures = new QHBoxLayout;
    pictures->addWidget(gPhoto);
    pictures->addWidget(gVideo);

    auto *gData = new QGroupBox(this);
    // These limits also bound the record, since RegUser takes the number, department and job from
    // the edits: a department of 70 characters goes in as its first 64.
    ETip = readOnlyEdit(gData, "ETip", 32);
    ETabN = readOnlyEdit(gData, "ETabN", 32);
    EFio = readOnlyEdit(gData, "EFio", 64);
    EDep = readOnlyEdit(gData, "EDep", 64);
    EJob = readOnlyEdit(gData, "EJob", 64);
    DTEdit = new QDateTimeEdit(gData);
    DTEdit->setObjectName(QStringLiteral("DT"));
    DTEdit->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    DTEdit->setReadOnly(true);
    DTEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    auto *form = new QFormLayout(gData);
    form->addRow(QStringLiteral("Тип пользователя:"), ETip);
    form->addRow(QStringLiteral("Таб.номер:"), ETabN);
    form->addRow(QStringLiteral("ФИО:"), EFio);
    form->addRow(QStringLiteral("Подразделение:"), EDep);
    form->addRow(QStringLiteral("Должность:"), EJob);
    form->addRow(QStringLiteral("Дата / время:"), DTEdit);

    auto *gEvent = new QGroupBox(QStringLiteral("Регистрируем событие:"), this);
    SBStart = new QToolButton(gEvent);
    SBStart->setObjectName(QStringLiteral("SBStart"));
    SBStart->setText(QStringLiteral("Начало работы"));
    SBStop = new QToolButton(gEvent);
    SBStop->setObjectName(QStringLiteral("SBStop"));
    SBStop->setText(QStringLiteral("Окончание работы"));
    // The two buttons are independent, so both may be up, which means that no event is chosen.
    // Their click handlers see to it that both are not down at once.
    for (QToolButton *b : {SBStart, SBStop}) {
        b->setCheckable(true);
        b->setMinimumSize(200, 48);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    // The pressed event stands out in its own colour; the other stays plain.
    SBStart->setStyleSheet(QStringLiteral("QToolButton:checked { background: #1b8a2e; color: white; font-weight: bold;"
                                          " border: 3px solid #0b4d17; }"));
    SBStop->setStyleSheet(QStringLiteral("QToolButton:checked { background: #8b1a1a; color: white; font-weight: bold;"
                                         " border: 3px solid #4d0b0b; }"));
    LL = new QLabel(gEvent);
    LL->setObjectName(QStringLiteral("LL"));
    QFont big = LL->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    LL->setFont(big);
    auto *ev = new QHBoxLayout(gEvent);
    ev->addWidget(SBStart);
    ev->addWidget(SBStop);
    ev->addWidget(LL, 1);

    auto *bottom = new QWidget(this);
    PanelBot = new QLabel(bottom);
    PanelBot->setObjectName(QStringLiteral("PanelBot"));
    LBlock = new QLabel(BlockedCardText, bottom);
    LBlock->setObjectName(QStringLiteral("LBlock"));
    // The refusal is the first thing the guard must see: as large as the event's name, in red.
    LBlock->setFont(big);
    LBlock->setStyleSheet(QStringLiteral("color: red;"));
    LBlock->setVisible(false);
    // Save sits in a panel of its own so that it can be hidden in confirmation mode or for a
    // refused card while Cancel stays in reach.
    PSave = new QWidget(bottom);
    PSave->setObjectName(QStringLiteral("PSave"));
    bbSave = new QPushButton(QStringLiteral("Сохранить"), PSave);
    bbSave->setObjectName(QStringLiteral("bbSave"));
    (new QHBoxLayout(PSave))->addWidget(bbSave);
    PCancel = new QWidget(bottom);
    PCancel->setObjectName(QStringLiteral("PCancel"));
    bbCancel = new QPushButton(QStringLiteral("Отмена"), PCancel);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    (new QHBoxLayout(PCancel))->addWidget(bbCancel);
    auto *bot = new QHBoxLayout(bottom);
    bot->addWidget(PanelBot, 1);
    bot->addWidget(LBlock);
    bot->addWidget(PSave);
    bot->addWidget(PCancel);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(pictures);
    lay->addWidget(gData);
    lay->addWidget(gEvent);
    lay->addWidget(bottom);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);

    connect(SBStart, &QToolButton::clicked, this, &TFInsLog::SBStartClick);
    connect(SBStop, &QToolButton::clicked, this, &TFInsLog::SBStopClick);
    connect(bbSave, &QPushButton::clicked, this, &TFInsLog::bbSaveClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TFInsLog::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TFInsLog::Timer2Timer);

    // Creation: the moment of the card, and the mode of saving.
    DT = common::now();
    DTEdit->setDateTime(DT);
    FStop = false;
    // Confirmation mode takes precedence over automatic saving: when both are set, Timer1 is not
    // started and the save button is hidden, so the pass waits for a confirming card.
    if (GConfirmMode) {
        PSave->hide();
        const common::ReaderSettings rs = common::readReaderSettings(*GIniFile, 1000);
        Timer2->setInterval(rs.pollIntervalMs());
        Timer2->start();
    } else if (GIniFile->readBool(ini::Reg, ini::RegAuto, false)) {
        int n = GIniFile->readInteger(ini::Reg, ini::RegTimeOut, 10);
        // A timeout below 2, zero and negative ones included, is raised to 2 and written back, so
        // the file shows the value in use.
        if (n < 2) {
            n = 2;
            GIniFile->writeInteger(ini::Reg, ini::RegTimeOut, 2);
        }
        PanelBot->setText(QStringLiteral("    %1 сек. до автоматического сохранения").arg(n));
        TStart = common::now();
        // The end is kept as a moment and not as a count of ticks, so late or missed ticks do not
        // lengthen the wait.
        TSave = TStart.addSecs(n);
        Timer1->start();
    }
    bbSave->setDefault(true);
    for (QWidget *w : {static_cast<QWidget *>(ETip), static_cast<QWidget *>(ETabN), static_cast<QWidget *>(EFio),
                       static_cast<QWidget *>(EDep), static_cast<QWidget *>(EJob), static_cast<QWidget *>(DTEdit)})
        w->setFocusPolicy(Qt::NoFocus);
    resize(720, 620);
}

TFInsLog::~TFInsLog() = default;

void TFInsLog::showEvent(QShowEvent *e)
{
    core::setHelpContext(this, GConfirmMode ? 108 : 109);
    QDialog::showEvent(e);
}

void TFInsLog::setPhoto(const QByteArray &jpeg)
{
    QImage img;
    // Empty or unreadable data leaves the box as it is, whereas setStopFrame clears its box when
    // the frame is null.
    if (!jpeg.isEmpty() && img.loadFromData(jpeg))
        showPicture(ImageF, img);
}

void TFInsLog::setStopFrame(const QImage &frame, const QByteArray &jpeg)
{
    // The frame is for the screen and the JPEG bytes are for the record. With empty bytes FStop is
    // false and the pass is saved without a picture, even if a frame is shown.
    showPicture(IFoto, frame);
    StopFrame = jpeg;
    FStop = !jpeg.isEmpty();
}

void TFInsLog::setCardTime(const QDateTime &at)
{
    if (!at.isValid())
        return;
    DT = at;
    DTEdit->setDateTime(DT);
}

void TFInsLog::SetBlocked(const QString &text)
{
    // Nothing in the dialog lifts this again. RegUser tests it first, so a save that still arrives
    // writes nothing.
    m_blocked = true;
    LBlock->setText(text);
    LBlock->setVisible(true);
    // No event can be registered: none is shown as chosen, named or offered.
    LL->clear();
    SBStart->setChecked(false);
    SBStop->setChecked(false);
    SBStart->setEnabled(false);
    SBStop->setEnabled(false);
    PSave->hide();
    Timer1->stop();
    Timer2->stop();
    PanelBot->setText(QStringLiteral("  "));
}

int TFInsLog::chosenEvent() const
{
    if (SBStart->isChecked())
        return EventEntry;
    if (SBStop->isChecked())
        return EventExit;
    return 0;
}

void TFInsLog::SBStartClick()
{
    // The click arrives after the button has changed state. Pressing a chosen button a second time
    // releases it and leaves no event chosen.
    if (SBStart->isChecked())
        SBStop->setChecked(false);
    SetLL();
}

void TFInsLog::SBStopClick()
{
    if (SBStop->isChecked())
        SBStart->setChecked(false);
    SetLL();
}

void TFInsLog::SetLL()
{
    LL->clear();
    if (m_blocked)
        return;
    if (SBStart->isChecked()) {
        LL->setText(QStringLiteral("ВХОД"));
        LL->setStyleSheet(QStringLiteral("color: green;"));
    } else if (SBStop->isChecked()) {
        LL->setText(QStringLiteral("ВЫХОД"));
        LL->setStyleSheet(QStringLiteral("color: maroon;"));
    }
    // Paints at once, so the name of the event is on the screen even if a slow database call
    // follows.
    LL->repaint();
}

// Probes the connection and returns true if it answers. Otherwise it records the loss, tells the
// guard to repeat the registration and closes the dialog as rejected.
bool TFInsLog::CheckCon()
{
    if (m_dm.probe())
        return true;
    m_result.connectionLost = true;
    // The box runs the event loop: should the dialog be closed and freed meanwhile (the
    // program ending), nothing of it is touched afterwards.
    const QPointer<TFInsLog> self(this);
    qCInfo(lcPass, "registration: connection lost, the guard is told");
    // Emitted before the message box, which blocks until it is closed, so listeners can act while
    // it is still open.
    Q_EMIT saveLost();
    core::showError(lostText(), this);
    if (self)
        reject();
    return false;
}

// Reads this person's card again and returns the reason to refuse it, or an empty string when
// there is none. A row whose n differs from CliN counts as not registered. Database errors are
// left to the caller.
QString TFInsLog::cardRefusalNow(const QDateTime &now)
{
    const std::optional<CardRow> card = isCardText(NHex) ? m_dm.findCard(common::Hex2Dec(NHex)) : std::nullopt;
    if (!card || card->n != CliN)
        return QStringLiteral("Карта не зарегистрирована в системе!");
    if (card->fName == LostCardName)
        return QStringLiteral("Эта карта числится как утерянная (неисправная)!");
    if (card->level == NoAccessLevel)
        return BlockedCardText;
    if (cardExpired(card->expires, now))
        return ExpiredCardText;
    return QString();
}

QString TFInsLog::who() const
{
    return CliText + QStringLiteral(", карта ") + NHex;
}

QString TFInsLog::lostText() const
{
    return QStringLiteral("Потеряна связь с БД! Повторите регистрацию сотрудника ") + who()
        + QStringLiteral(" после восстановления связи.");
}

// Writes the pass and returns true only when it is recorded. On false the dialog either stays open
// for another attempt or has been rejected, because the connection was lost or the outcome is
// unknown; m_result tells these apart once a write was tried.
bool TFInsLog::RegUser()
{
    // The message boxes below run the event loop, so another save can arrive; a pass already
    // recorded is not written twice.
    if (m_blocked || m_result.kind == PassResult::Recorded)
        return false;
    const int ev = chosenEvent();
    try {
        if (ev == EventEntry) {
            // No probe of its own first: a lost connection fails this query, and the handler
            // below tells the guard as the probe would.
            const std::optional<OtherPresence> other = m_dm.otherPresence(UID, GTermID);
            // The limit is midnight two days back. On 10 March at any hour, an entry elsewhere
            // after 8 March 00:00 raises the question, while one at that moment or earlier does
            // not. An exit is not checked.
            if (other && other->dataReg > QDateTime(common::now().date().addDays(-2), QTime(0, 0))) {
                const QString text = QStringLiteral("Сотрудник ") + CliText + QStringLiteral(" уже зарегистрирован на терминале ")
                    + other->terminalName + QStringLiteral(". Дата регистрации: ")
                    + other->dataReg.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral(".\r")
                    + QStringLiteral("Продолжить регистрацию на этом терминале?");
                if (!core::askYesNo(text, this))
                    return false;
            }
        }
    } catch (const db::Error &e) {
        if (e.isConnectionLost()) {
            CheckCon();
            return false;
        }
        core::showError(core::withReason(QStringLiteral("Регистрация не выполнена!"), e), this);
        return false;
    }
    if (ev == 0) {
        QApplication::beep();
        core::showWarning(QStringLiteral("Не выбрано регистрируемое событие!"), this);
        return false;
    }
    // The pass's own transaction finds a lost connection as a probe would (nothing is written
    // then, and the guard is told to repeat it): one round trip less on the guard's path.

    PassRecord rec;
    rec.cliN = CliN;
    rec.evN = ev;
    rec.userId = UID;
    rec.numKd = NHex;
    rec.tabN = ETabN->text();
    rec.cliText = passClientText(CliText, EDep->text(), EJob->text());
    // The time of the card and the time of saving are kept apart: a card shown at 08:00 and saved
    // at 08:03 gives dt 08:00 and dtNow 08:03.
    rec.dt = DT;
    rec.dtNow = common::now();
    rec.termId = GTermID;
    rec.termName = GTermName;
    if (FStop)
        rec.stopFrame = StopFrame;
    // Kept before the write, so what was attempted is still at hand whatever the outcome.
    m_record = rec;
    qCInfo(lcPass, "save: card %s, event %d", qPrintable(NHex), ev);
    m_result = m_dm.writePass(rec);
    qCInfo(lcPass, "save: card %s, pass %d %s", qPrintable(NHex), m_result.n,
           m_result.kind == PassResult::Recorded ? "committed"
           : m_result.kind == PassResult::Unknown ? "outcome unknown"
                                                  : "not written");
    // An unknown outcome is announced as well, since the pass may be in the database. It is sent
    // before the dialog closes.
    if (m_result.kind != PassResult::Failed)
        Q_EMIT passWritten(m_result);
    switch (m_result.kind) {
    case PassResult::Recorded:
        return true;
    case PassResult::Unknown:
        // The main window finds out once the connection is back and tells the guard.
        reject();
        return false;
    case PassResult::Failed:
        break;
    }
    if (m_result.connectionLost) {
        const QPointer<TFInsLog> self(this);
        qCInfo(lcPass, "registration: connection lost, the guard is told");
        Q_EMIT saveLost();
        core::showError(lostText(), this);
        if (self)
            reject();
    } else {
        // The connection still works here, so the dialog stays open and the guard may try again.
        core::showError(QStringLiteral("Регистрация не выполнена!\n") + m_result.error, this);
    }
    return false;
}

void TFInsLog::bbSaveClick()
{
    // Stopped first, or the countdown could start a second save while a message box of RegUser is
    // open. It is not started again: after a failure the guard saves by hand.
    Timer1->stop();
    if (RegUser())
        accept();
}

void TFInsLog::Timer1Timer()
{
    const QDateTime now = common::now();
    if (now >= TSave) {
        // Stopped before the warning, or a tick each second would open another box on top of it.
        Timer1->stop();
        if (chosenEvent() == 0) {
            QApplication::beep();
            core::showWarning(QStringLiteral("Не выбрано регистрируемое событие!"), this);
            return;
        }
        bbSaveClick();
        return;
    }
    // With ten seconds set at 12:00:00, the tick at 12:00:03 shows 7.
    PanelBot->setText(QStringLiteral("     %1 сек. до автоматического сохранения").arg(now.secsTo(TSave)));
    PanelBot->repaint();
}

// One tick of waiting for the confirming card: takes at most one card from the reader's queue,
// checks it against the database and either saves the pass, refuses it or says why the card does
// not confirm.
void TFInsLog::Timer2Timer()
{
    if (m_dm.waitingForServer())
        return;   // a check of the connection is still waiting for the server
    // Leaves before the queue is read, so cards shown too early wait there until an event is
    // chosen.
    if (chosenEvent() == 0) {
        PanelBot->setText(QStringLiteral("  Событие не выбрано"));
        return;
    }
    const QDateTime now = common::now();
    // The message about the last card stays up for GHoldTime milliseconds after it was read; then
    // the prompt comes back.
    if (!DInp.isValid() || DInp.msecsTo(now) > GHoldTime)
        PanelBot->setText(QStringLiteral("  Ждем подтверждения корвантиса"));
    // Lines wait in the order they came; a reader's own reply is no card.
    QList<common::ReadLine> cards;
    for (const common::ReadLine &l : common::ReaderLine::takeQueued())
        if (!l.text.startsWith(QLatin1Char('T')))
            cards << l;
    if (cards.isEmpty())
        return;
    if (!CheckCon()) {
        // The cards go back to the queue, so they are not lost with the closing dialog.
        common::ReaderLine::putBack(cards);
        return;
    }
    const common::ReadLine line = cards.takeFirst();
    common::ReaderLine::putBack(cards);   // one card a tick
    // Checking and saving can open message boxes, under which further ticks would take more cards.
    // Polling resumes only where the dialog goes on waiting for a card.
    Timer2->stop();
    // A line that cannot be decoded becomes an empty text, fails isCardText and is treated as no
    // confirming card, without a query.
    const QString text = common::DecodeReaderLine(line.text, GReaderType, GReaderHID).value_or(QString()).toUpper();
    DInp = now;
    // The card's state as it is now: a card blocked, written off or ended since the terminal
    // started no longer confirms.
    Confirmation c = Confirmation::NotConfirmer;
    QString refusal;
    if (isCardText(text)) {
        try {
            c = m_dm.confirmation(text, now);
            // This person's card as it is now too: one blocked in the office while he waited
            // lets him no further.
            if (c == Confirmation::Accepted)
                refusal = cardRefusalNow(now);
        } catch (const db::Error &e) {
            if (e.isConnectionLost()) {
                // This card was not judged, so it returns to the queue as well.
                common::ReaderLine::putBack({line});
                CheckCon();
                return;
            }
            // With the connection alive the card is not put back: it has to be shown again once
            // the guard has read the message.
            PanelBot->setText(QStringLiteral("  Карта не проверена: ") + e.userText());
            Timer2->start();
            return;
        }
    }
    switch (c) {
    case Confirmation::Accepted:
        // Kept before the refusal is looked at, so the confirming card is known even when the pass
        // is refused.
        m_confirmedBy = line;
        if (!refusal.isEmpty()) {
            qCInfo(lcPass, "confirm: card %s refused at its confirmation", qPrintable(NHex));
            SetBlocked(refusal);
            return;
        }
        PanelBot->setText(QStringLiteral("  Подтверждение получено"));
        if (RegUser()) {
            accept();
            return;
        }
        // In both cases RegUser has already closed the dialog, so polling stays off. After another
        // failure, or a "no" to the question about the other terminal, it resumes and a card can
        // confirm again.
        if (result().kind == PassResult::Unknown || result().connectionLost)
            return;
        break;
    case Confirmation::NotConfirmer:
        PanelBot->setText(QStringLiteral("  Это не карта корвантиса"));
        // Another person's card is his own pass, shown after this one; this person's card
        // again is no new pass.
        if (text != NHex)
            m_passedOver << line;
        break;
    case Confirmation::Lost:
        PanelBot->setText(QStringLiteral("  Эта карта числится как утерянная (неисправная)!"));
        break;
    case Confirmation::Blocked:
        PanelBot->setText(QStringLiteral("  ") + BlockedCardText + QStringLiteral(" Подтверждение не принято"));
        break;
    case Confirmation::Expired:
        PanelBot->setText(QStringLiteral("  ") + ExpiredCardText + QStringLiteral(" Подтверждение не принято"));
        break;
    }
    Timer2->start();
}

} // namespace term
