/*
 * Shows and edits one person's card together with the pass, and saves the person with the pending
 * photo, expiry and level in one request. The constructor builds the fields and fills the lists;
 * for a stored person loadEmployee comes next and then ManualCreate, which needs the UID and CliN
 * set by it. person() reads the fields back in one normal form, and m_base keeps the stored row
 * beside that form of it, so comparing the two tells what the operator has typed. FExp, FLevel and
 * FPhoto mark pending changes outside that comparison, and m_loading keeps the program's own
 * filling from setting the first two. BBSaveClick checks, asks and then saves; done() offers the
 * same save when the window closes with unsaved edits.
 */
#include "personnel/TFUserCard.h"

#include "common/widgets/QuietEnd.h"
#include "common/TypedDate.h"
#include "common/widgets/WholeDates.h"
#include "common/Clock.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/FieldLimit.h"
#include "common/widgets/FormPlacement.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "common/widgets/Messages.h"
#include "core/TFFindDep.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "personnel/CatalogueWindow.h"
#include "core/DateEdit.h"
#include "personnel/EmployeeSave.h"
#include "personnel/EmployeeWindows.h"
#include "personnel/PassOps.h"
#include "personnel/TFFireDT.h"
#include "personnel/TFLPhoto.h"
#include "db/FullName.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace passes = personnel::passes;

namespace {

// An issue date not later than this moment counts as no date, and loadEmployee leaves the field
// empty for it.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// The limit also cuts text set by the program: a stored value of 14 characters put in a field of
// 10 shows only its first 10. takeStored allows for this by reading the fields back after filling
// them.
QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    common::sayLengthLimit(e);
    return e;
}

// A QPlainTextEdit has no length limit of its own, so checkInput measures these fields before a
// save. Tab moves on to the next field and does not enter a tab character. The height is three
// text lines plus 12 pixels.
QPlainTextEdit *textEdit(QWidget *parent, const QString &name)
{
    auto *e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setTabChangesFocus(true);
    e->setMaximumHeight(e->fontMetrics().height() * 3 + 12);
    return e;
}

} // namespace

// Builds both halves of the card and connects them. The pass buttons and the reader fields start
// disabled, so they stay unusable unless something later enables them.
TFUserCard::TFUserCard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FUserCard"));
    setWindowTitle(QStringLiteral("Личная карточка пользователя"));
    // The card's own transaction, kept apart from the shared pFIBTrUrvSel that the reads here use,
    // so that pass changes can be committed or rolled back without touching it.
    pFIBTrCard = std::make_unique<db::Transaction>(MainDM->pFIBdbUrv);

    // --- person side
    ComboTip = new QComboBox(this);
    ComboTip->setObjectName(QStringLiteral("ComboTip"));
    ETabN = lineEdit(this, QStringLiteral("ETabN"), 32);
    EF_Name = lineEdit(this, QStringLiteral("EF_Name"), 64);
    ES_Name = lineEdit(this, QStringLiteral("ES_Name"), 64);
    EM_Name = lineEdit(this, QStringLiteral("EM_Name"), 64);
    DEBrs = new core::DateEdit(this);
    DEBrs->setNotAfterToday(true);
    DEBrs->setMayBeEmpty(true);
    DEBrs->setObjectName(QStringLiteral("DEBrs"));
    ComboDep = new QComboBox(this);
    ComboDep->setObjectName(QStringLiteral("ComboDep"));
    ComboDep->setMaxVisibleItems(14);
    SBFindDep = new QToolButton(this);
    SBFindDep->setObjectName(QStringLiteral("SBFindDep"));
    SBFindDep->setText(QStringLiteral("..."));
    SBFindDep->setToolTip(QStringLiteral("Поиск в структуре предприятия"));
    ComboJob = new QComboBox(this);
    ComboJob->setObjectName(QStringLiteral("ComboJob"));
    ComboJob->setMaxVisibleItems(14);
    SBFindJob = new QToolButton(this);
    SBFindJob->setObjectName(QStringLiteral("SBFindJob"));
    SBFindJob->setText(QStringLiteral("..."));
    SBFindJob->setToolTip(QStringLiteral("Поиск в справочнике должностей"));
    REAddr = textEdit(this, QStringLiteral("REAddr"));
    EDt = lineEdit(this, QStringLiteral("EDt"), 10);
    ERt = lineEdit(this, QStringLiteral("ERt"), 10);
    EMt = lineEdit(this, QStringLiteral("EMt"), 20);
    ESerNum = lineEdit(this, QStringLiteral("ESerNum"), 50);
    DEIsDat = new core::DateEdit(this);
    DEIsDat->setObjectName(QStringLiteral("DEIsDat"));
    DEIsDat->setMayBeEmpty(true);
    REIssued = textEdit(this, QStringLiteral("REIssued"));
    REReg = textEdit(this, QStringLiteral("REReg"));
    ChVIP = new QCheckBox(QStringLiteral("VIP - персона"), this);
    ChVIP->setObjectName(QStringLiteral("ChVIP"));

    auto withButton = [](QWidget *w, QWidget *b) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(w, 1);
        row->addWidget(b);
        return row;
    };
    auto *person = new QFormLayout;
    person->addRow(QStringLiteral("Тип пользователя:"), ComboTip);
    person->addRow(QStringLiteral("Табельный номер:"), ETabN);
    person->addRow(QStringLiteral("Фамилия:"), EF_Name);
    person->addRow(QStringLiteral("Имя:"), ES_Name);
    person->addRow(QStringLiteral("Отчество:"), EM_Name);
    person->addRow(QStringLiteral("Дата рождения:"), DEBrs);
    person->addRow(QStringLiteral("Подразделение:"), withButton(ComboDep, SBFindDep));
    person->addRow(QStringLiteral("Должность:"), withButton(ComboJob, SBFindJob));
    person->addRow(QStringLiteral("Домашний адрес:"), REAddr);
    person->addRow(QStringLiteral("Домашний телефон:"), EDt);
    person->addRow(QStringLiteral("Рабочий телефон:"), ERt);
    person->addRow(QStringLiteral("Сотовый телефон:"), EMt);
    auto *passport = new QGroupBox(QStringLiteral("Паспорт"), this);
    auto *pf = new QFormLayout(passport);
    pf->addRow(QStringLiteral("Серия / номер:"), ESerNum);
    pf->addRow(QStringLiteral("Дата выдачи:"), DEIsDat);
    pf->addRow(QStringLiteral("Кем выдан:"), REIssued);
    pf->addRow(QStringLiteral("Регистрация:"), REReg);

    ImageF = new QLabel(this);
    ImageF->setObjectName(QStringLiteral("ImageF"));
    ImageF->setFixedSize(150, 190);
    ImageF->setFrameShape(QFrame::Box);
    ImageF->setAlignment(Qt::AlignCenter);
    ImageF->setText(QStringLiteral("Нет фото"));
    BBPhoto = core::makeButton(this, QStringLiteral("BBPhoto"), QStringLiteral("Назначить фото"));

    // --- pass side
    GBPass = new QGroupBox(QStringLiteral("Пропуск"), this);
    ComboStatus = new QComboBox(GBPass);
    ComboStatus->setObjectName(QStringLiteral("ComboStatus"));
    // The position in this list is the status code itself: loadEmployee sets the index from
    // CARD_STS, person() returns the index as cardSts, and StatusChange compares it with the
    // passes constants. The entries must therefore keep their order. The box is disabled since the
    // status is changed by the program, not picked by hand.
    ComboStatus->addItems({QStringLiteral("Не выдан"), QStringLiteral("Выдан"), QStringLiteral("Заблокирован"),
                           QStringLiteral("Заблокирован с отсрочкой")});
    ComboStatus->setEnabled(false);
    ECHex = lineEdit(GBPass, QStringLiteral("ECHex"), 8);
    ECHex->setReadOnly(true);
    ECDec = lineEdit(GBPass, QStringLiteral("ECDec"), 11);
    ECDec->setReadOnly(true);
    DEGet = new core::DateEdit(GBPass);
    DEGet->setObjectName(QStringLiteral("DEGet"));
    DEGet->setMayBeEmpty(true);   // no card issued
    SpinLost = new QSpinBox(GBPass);
    SpinLost->setObjectName(QStringLiteral("SpinLost"));
    SpinLost->setRange(0, 99);
    SpinLost->setReadOnly(true);
    SpinLost->setButtonSymbols(QAbstractSpinBox::NoButtons);
    SpinLevel = new QSpinBox(GBPass);
    SpinLevel->setObjectName(QStringLiteral("SpinLevel"));
    SpinLevel->setRange(1, 32);
    DEExp = new core::DateEdit(GBPass);
    DEExp->setObjectName(QStringLiteral("DEExp"));
    METime = new QLineEdit(GBPass);
    METime->setObjectName(QStringLiteral("METime"));
    // With this mask an empty field displays "__:__", and digits not typed yet stay as
    // underscores. checkInput looks at that displayed form to find a time typed in part.
    METime->setInputMask(QStringLiteral("99:99;_"));
    common::typeWholeTimes(METime);
    METime->setMaximumWidth(60);
    BBHist = core::makeButton(GBPass, QStringLiteral("BBHist"), QStringLiteral("История"));
    BBBlock = core::makeButton(GBPass, QStringLiteral("BBBlock"), QStringLiteral("Заблокировать"));
    auto *lostRow = new QHBoxLayout;
    lostRow->addWidget(SpinLost);
    lostRow->addWidget(new QLabel(QStringLiteral("раз"), GBPass));
    lostRow->addStretch(1);
    auto *expRow = new QHBoxLayout;
    expRow->addWidget(DEExp);
    expRow->addWidget(METime);
    expRow->addStretch(1);
    auto *passForm = new QFormLayout(GBPass);
    passForm->addRow(QStringLiteral("Статус:"), ComboStatus);
    passForm->addRow(QStringLiteral("Код карты, hex:"), ECHex);
    passForm->addRow(QStringLiteral("Код карты, dec:"), ECDec);
    passForm->addRow(QStringLiteral("Дата выдачи:"), DEGet);
    passForm->addRow(QStringLiteral("Замена карты:"), lostRow);
    passForm->addRow(QStringLiteral("Уровень доступа:"), SpinLevel);
    passForm->addRow(QStringLiteral("Действителен до:"), expRow);
    passForm->addRow(core::buttonRow({BBHist}, {BBBlock}));

    GBReader = new QGroupBox(QStringLiteral("Считыватель"), this);
    EHex = lineEdit(GBReader, QStringLiteral("EHex"), 8);
    EHex->setPlaceholderText(QStringLiteral("Нет карты"));
    EDec = lineEdit(GBReader, QStringLiteral("EDec"), 11);
    ChManual = new QCheckBox(QStringLiteral("Ручной ввод"), GBReader);
    ChManual->setObjectName(QStringLiteral("ChManual"));
    auto *readerLay = new QVBoxLayout(GBReader);
    readerLay->addWidget(EHex);
    readerLay->addWidget(EDec);
    readerLay->addWidget(ChManual);
    BBGet = core::makeButton(this, QStringLiteral("BBGet"), QStringLiteral("Выдать карту"));
    BBChange = core::makeButton(this, QStringLiteral("BBChange"), QStringLiteral("Заменить карту"));
    BBAnnul = core::makeButton(this, QStringLiteral("BBAnnul"), QStringLiteral("Аннулировать"));
    BBBreak = core::makeButton(this, QStringLiteral("BBBreak"), QStringLiteral("Утеря карты"));
    // Enabled by setupPass for operators who may issue passes.
    for (QWidget *w : std::initializer_list<QWidget *>{BBGet, BBChange, BBAnnul, BBBreak, BBBlock, EHex, EDec,
                                                       ChManual})
        w->setEnabled(false);

    BitBtn1 = core::makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("Перемещения по службе"));
    BBSave = core::makeButton(this, QStringLiteral("BBSave"), QStringLiteral("Записать"));
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));

    auto *left = new QVBoxLayout;
    left->addLayout(person);
    left->addWidget(passport);
    left->addWidget(ChVIP);
    left->addStretch(1);
    auto *photoCol = new QVBoxLayout;
    photoCol->addWidget(ImageF, 0, Qt::AlignHCenter);
    photoCol->addWidget(BBPhoto);
    photoCol->addWidget(GBReader);
    auto *passButtons = new QGridLayout;
    passButtons->addWidget(BBGet, 0, 0);
    passButtons->addWidget(BBChange, 0, 1);
    passButtons->addWidget(BBAnnul, 1, 0);
    passButtons->addWidget(BBBreak, 1, 1);
    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addLayout(photoCol);
    top->addWidget(GBPass, 1);
    right->addLayout(top);
    right->addLayout(passButtons);
    right->addStretch(1);
    auto *cols = new QHBoxLayout;
    cols->addLayout(left, 3);
    cols->addLayout(right, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(cols, 1);
    lay->addLayout(core::buttonRow({BitBtn1}, {BBSave, BBExit}));

    connect(BBSave, &QPushButton::clicked, this, &TFUserCard::BBSaveClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBPhoto, &QPushButton::clicked, this, &TFUserCard::BBPhotoClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFUserCard::BitBtn1Click);
    connect(SBFindDep, &QToolButton::clicked, this, &TFUserCard::SBFindDepClick);
    connect(SBFindJob, &QToolButton::clicked, this, &TFUserCard::SBFindJobClick);
    for (QLineEdit *e : {EF_Name, ES_Name, EM_Name})
        connect(e, &QLineEdit::editingFinished, this, &TFUserCard::EF_NameExit);
    connect(DEIsDat, &QLineEdit::editingFinished, this, [this] { DEBrsExit(); });
    // These signals also fire when the program fills the fields, so the handlers test m_loading
    // before they mark anything as changed.
    connect(DEExp, &QLineEdit::textChanged, this, &TFUserCard::DEExpChange);
    connect(METime, &QLineEdit::textChanged, this, &TFUserCard::DEExpChange);
    connect(SpinLevel, &QSpinBox::valueChanged, this, &TFUserCard::SpinLevelChange);

    // The order matters: the lists and defaults come first, then the pass side, and the snapshot
    // of the empty card last. hasUnsavedEdits compares a new person with that snapshot; taken
    // earlier, it would make the preselected kind look like something the operator had typed.
    FormCreate();
    setupPass();
    m_blank = this->person();
}

TFUserCard::~TFUserCard()
{
    if (GIniFile)
        core::savePlacement(this, GIniFile, QStringLiteral("TFUserCard"));
    // Every change of the card committed itself: what is left is unfinished and goes.
    pFIBTrCard->rollback();
    common::quietEnd(this);
}

// Fills the three lists and sets the defaults of an empty card, under m_loading so that nothing
// here counts as an edit. The two change flags are cleared at the end as well.
void TFUserCard::FormCreate()
{
    m_loading = true;
    core::restorePlacement(this, GIniFile, QStringLiteral("TFUserCard"));
    QCliTp = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QCliTp->setSelectSql(QStringLiteral("select CLI_KIND, KIND_OPIS from CLITYPES where INDICATION = '1'\n"
                                        "order by CLI_KIND"));
    // A failed read is reported and the window still opens, with whatever the lists hold. QDep and
    // QJob belong to MainDM and are shared, so they are opened only when closed and are left open
    // here.
    try {
        QCliTp->open();
        if (!MainDM->QDep->isOpen())
            MainDM->QDep->open();
        if (!MainDM->QJob->isOpen())
            MainDM->QJob->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    for (int r = 0; r < QCliTp->recordCount(); ++r)
        ComboTip->addItem(QCliTp->fieldAt(r, QStringLiteral("KIND_OPIS")).toString(),
                          QCliTp->fieldAt(r, QStringLiteral("CLI_KIND")));
    // Kind 1 is preselected. If the list has no such kind, findData gives -1, nothing is selected,
    // chosenKind() returns 0 and checkInput refuses the save.
    ComboTip->setCurrentIndex(ComboTip->findData(1));
    db::DataSet *deps = MainDM->QDep;
    for (int r = 0; r < deps->recordCount(); ++r)
        ComboDep->addItem(deps->fieldAt(r, QStringLiteral("NAME")).toString(), deps->fieldAt(r, QStringLiteral("CODE")));
    // No department is preselected, so one has to be chosen before checkInput lets the card
    // through.
    ComboDep->setCurrentIndex(-1);
    // The blank first entry with code 0 means "no job". chosenJob() and showPerson rely on its
    // being at index 0.
    ComboJob->addItem(QString(), 0);
    db::DataSet *jobs = MainDM->QJob;
    for (int r = 0; r < jobs->recordCount(); ++r)
        ComboJob->addItem(jobs->fieldAt(r, QStringLiteral("NAME")).toString(),
                          jobs->fieldAt(r, QStringLiteral("PROFESSION_ID")));
    ComboJob->setCurrentIndex(0);
    // Long department and job names do not widen the card past a 1024-pixel screen: the boxes
    // keep a modest width and their lists open wide enough to read every name whole.
    for (QComboBox *c : {ComboTip, ComboDep, ComboJob}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(18);
        // The popup is as wide as its longest name plus 24 pixels of room.
        c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
    }
    // The birth date and the passport's issue date stay empty until someone types them.
    DEBrs->setDate(QDate());
    DEIsDat->setDate(QDate());
    ComboStatus->setCurrentIndex(0);
    // This right decides two things: whether the job catalogue button is shown, and which window
    // SBFindDepClick opens.
    Fdj = core::rights::operatorMay(u'J');
    SBFindJob->setVisible(Fdj);
    StatusChange();
    m_loading = false;
    FExp = FLevel = false;
}

// ------------------------------------------------------------------ loading

bool TFUserCard::loadEmployee(int userId)
{
    // Both reads are finished before any field changes, so a person who is not found leaves the
    // card as it was and the result is false.
    const std::optional<personnel::employee::Person> stored =
        personnel::employee::readStored(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, userId, false);
    if (!stored)
        return false;
    // The left join keeps the row of a person without a card; the card columns are then null and
    // are replaced by defaults below.
    db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel,
                QStringLiteral("select p.CLI_N, p.CARD_STS, p.GETTINGDATE, p.LOST_KD, p.BLACK_LIST, c.NUM_KD, "
                               "c.CODE as CARD_CODE, c.LEVEL_KD as CARD_LEVEL "
                               "from PERSONNEL p left join CLITAB c on c.N = p.CLI_N where p.USER_ID = :pID"));
    q.setParam(QStringLiteral("pID"), userId);
    q.exec();
    if (!q.next())
        return false;
    m_loading = true;
    NewCard = false;
    UID = userId;
    // Without a baseline takeStored treats nothing on the card as typed, so every stored value is
    // shown. With the previous person's baseline left in place, text typed for that person could
    // be carried over to this one.
    m_base.reset();
    takeStored(*stored, {});
    auto v = [&q](const char *name) { return q.value(QLatin1String(name)); };
    CliN = v("CLI_N").isNull() ? 0 : v("CLI_N").toInt();
    // A null status leaves the box as it is, and a code outside the list is brought to its nearest
    // end: 7 becomes 3, -1 becomes 0.
    if (!v("CARD_STS").isNull())
        ComboStatus->setCurrentIndex(qBound(0, v("CARD_STS").toInt(), 3));
    ECHex->setText(v("NUM_KD").toString());
    // Read as a 64-bit number, so a code above 2147483647 is shown whole.
    ECDec->setText(v("CARD_CODE").isNull() ? QString() : QString::number(v("CARD_CODE").toLongLong()));
    const QDateTime get = v("GETTINGDATE").toDateTime();
    DEGet->setDate(get.isValid() && get > kZeroDate ? get.date() : QDate());
    // A level is taken only from an existing card; without one the field shows 1, the lowest value
    // it accepts.
    SpinLevel->setValue(CliN > 0 && !v("CARD_LEVEL").isNull() ? v("CARD_LEVEL").toInt() : 1);
    // The counter is read as text, and an empty or unreadable value becomes 0.
    SpinLost->setValue(v("LOST_KD").toString().trimmed().toInt());
    FBlack = v("BLACK_LIST").toString() == QStringLiteral("1");
    q.close();
    m_loading = false;
    FExp = FLevel = false;
    return true;
}

// Finds the entry of a kind and adds one when the list lacks it, so a repeated call finds the
// entry added before. Kind 0 is never added: it gives -1, which means no selection.
int TFUserCard::kindIndex(int kind)
{
    int i = ComboTip->findData(kind);
    if (i >= 0 || kind == 0)
        return i;
    // A kind outside the staff kinds (the dismissed kind, for one) is still shown.
    QString name;
    try {
        db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel,
                    QStringLiteral("select KIND_OPIS from CLITYPES where CLI_KIND = :pK"));
        q.setParam(QStringLiteral("pK"), kind);
        name = q.scalar().toString();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // The entry is added even when no name could be read, since its code is what person() returns
    // and a save must not lose it. Only the dismissed kind has a ready name to fall back on.
    ComboTip->addItem(name.isEmpty() && kind == GFireKind ? GFireKindName : name, kind);
    return ComboTip->count() - 1;
}

// Puts a person into the fields and nothing more; the baseline is the caller's concern. The
// status, the card number, the issue date and the lost counter in p are not shown from here.
void TFUserCard::showPerson(const personnel::employee::Person &p)
{
    // The earlier state is put back at the end and not simply set to false, because loadEmployee
    // reaches this code in the middle of its own loading.
    const bool loading = m_loading;
    m_loading = true;
    ComboTip->setCurrentIndex(kindIndex(p.kind));
    ETabN->setText(p.tabn);
    EF_Name->setText(p.fName);
    ES_Name->setText(p.sName);
    EM_Name->setText(p.mName);
    DEBrs->setDate(p.birth);
    // A department missing from the list leaves the box unselected, which reads back as 0. A job
    // missing from it falls on the blank first entry.
    ComboDep->setCurrentIndex(ComboDep->findData(p.dep));
    ComboJob->setCurrentIndex(qMax(0, ComboJob->findData(p.job)));
    REAddr->setPlainText(p.hAddr);
    EDt->setText(p.hPhone);
    ERt->setText(p.wPhone);
    EMt->setText(p.mPhone);
    ESerNum->setText(p.passNo);
    DEIsDat->setDate(p.issueDay);
    REIssued->setPlainText(p.issued);
    REReg->setPlainText(p.registration);
    ChVIP->setChecked(p.vip);
    m_loading = loading;
}

// Brings the stored row onto the card while keeping what was typed. The numbers in pending are
// positions in personFields(). For a person not loaded or saved yet there is nothing to read, and
// a failed read leaves the card and its baseline untouched.
void TFUserCard::showStoredPerson(const QList<int> &pending)
{
    if (!m_base || UID == 0)
        return;
    std::optional<personnel::employee::Person> stored;
    try {
        stored = personnel::employee::readStored(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, UID, false);
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    if (!stored)
        return;
    // The pass side is read again only when the card number or the status in the database differs
    // from what the window holds.
    if (stored->cliN != CliN || stored->cardSts != ComboStatus->currentIndex())
        rereadPass();
    takeStored(*stored, pending);
}

// Merges a freshly stored row with the operator's typing, field by field. Say a phone was shown as
// A and the row now holds C. Untouched, the field shows C. Typed over as B, it keeps B, and C
// becomes the value it is compared with, so B still counts as an edit. If the field is listed in
// pending, A stays the value for comparison.
void TFUserCard::takeStored(const personnel::employee::Person &stored, const QList<int> &pending)
{
    namespace emp = personnel::employee;
    const emp::Person typed = person();
    const emp::Person before = m_base ? m_base->shown : typed;
    showPerson(stored);
    // The fields may cut, trim or capitalize what they are given, so the comparison value is read
    // back from them and not taken from the row. A stored surname "иванов " comes back as
    // "Иванов"; compared with the raw row, it would look edited though no one touched it.
    emp::Person shown = person();   // the stored row as the fields give it back
    emp::Person keep = shown;
    const QList<emp::PersonField> &fields = emp::personFields();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).value(typed) == fields.at(i).value(before))
            continue;
        fields.at(i).copy(keep, typed);
        if (pending.contains(i))
            fields.at(i).copy(shown, before);
    }
    // The fields are filled a second time, now with the typed values back in place, since the
    // first filling had replaced them with the stored ones.
    showPerson(keep);
    m_base = emp::Baseline{stored, shown};
    // From here on these three mean the department, job and kind as the database has them, not the
    // choice in the boxes.
    CDep = shown.dep;
    CJob = shown.job;
    Kind = shown.kind;
}

// Loads the photo and the pass expiry for the person already on the card, so UID and CliN must be
// set beforehand. A failure is reported and the rest of the card stays usable.
void TFUserCard::ManualCreate()
{
    m_loading = true;
    try {
        db::DataSet *ph = MainDM->QPPhoto;
        ph->close();
        ph->setParam(QStringLiteral("pID"), UID);
        ph->open();
        if (!ph->isEmpty()) {
            QImage img;
            // Bytes that do not decode as an image leave "Нет фото" or the earlier picture in
            // place, and m_photo unchanged.
            if (img.loadFromData(ph->field(QStringLiteral("PHOTO")).toByteArray())) {
                m_photo = img;
                ImageF->setPixmap(QPixmap::fromImage(img).scaled(ImageF->size(), Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation));
            }
        }
        ph->close();
        if (CliN > 0) {
            db::DataSet *ex = MainDM->QExpire;
            ex->close();
            ex->setParam(QStringLiteral("pCLI_N"), CliN);
            ex->open();
            if (!ex->isEmpty()) {
                const QDateTime exp = ex->field(QStringLiteral("EXPDATETIME")).toDateTime();
                DEExp->setDate(exp.date());
                METime->setText(exp.time().toString(QStringLiteral("hh:mm")));
            }
            ex->close();
        }
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // Comes after the expiry fields are filled, because the button's caption for a delayed block
    // depends on them.
    StatusChange();
    m_loading = false;
    FExp = FLevel = false;
}

// ------------------------------------------------------------------ small handlers

QString TFUserCard::capitalized(const QString &s)
{
    // Only the first letter is raised and the rest is left as typed: " иванов-петров" becomes
    // "Иванов-петров". A blank string comes back empty, with no first character to touch.
    QString t = s.trimmed();
    if (!t.isEmpty())
        t[0] = t[0].toUpper();
    return t;
}

// One handler serves all three name fields and goes over all of them whichever was left.
// checkInput calls it too, for a save started before a field lost the focus.
void TFUserCard::EF_NameExit()
{
    for (QLineEdit *e : {EF_Name, ES_Name, EM_Name})
        if (!e->text().trimmed().isEmpty())
            e->setText(capitalized(e->text()));
}

bool TFUserCard::DEBrsExit()
{
    // The date checked is the passport's issue date. An unreadable one is reported and the focus
    // goes back to the field; an empty one passes.
    if (DEIsDat->isValidOrBlank())
        return true;
    core::showError(DEIsDat->fault(), this);
    DEIsDat->setFocus();
    return false;
}

void TFUserCard::DEExpChange()
{
    if (!m_loading)
        FExp = true;
}

void TFUserCard::SpinLevelChange()
{
    if (!m_loading)
        FLevel = true;
}

int TFUserCard::chosenKind() const
{
    // 0 means nothing is selected, and checkInput tests for that value. chosenDep() follows the
    // same rule.
    return ComboTip->currentIndex() < 0 ? 0 : ComboTip->currentData().toInt();
}

int TFUserCard::chosenDep() const
{
    return ComboDep->currentIndex() < 0 ? 0 : ComboDep->currentData().toInt();
}

int TFUserCard::chosenJob() const
{
    // Index 0 is the blank entry, so it counts as no job just like an empty selection.
    return ComboJob->currentIndex() <= 0 ? 0 : ComboJob->currentData().toInt();
}

QString TFUserCard::depName(int code) const
{
    const int i = ComboDep->findData(code);
    return i < 0 ? QString() : ComboDep->itemText(i);
}

void TFUserCard::SBFindDepClick()
{
    int code = 0;
    // With the right held in Fdj the department catalogue opens, otherwise the search window. Both
    // hand back a code in CdDep, and a cancelled dialog leaves the box alone.
    if (Fdj) {
        TFSprDep dlg(this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        code = dlg.CdDep;
        // The catalogue may have added the department: the list follows it.
        if (ComboDep->findData(code) < 0) {
            const QString name = MainDM->FindDep(code);
            if (!name.isEmpty())
                ComboDep->addItem(name, code);
        }
    } else {
        TFFindDep dlg(this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        code = dlg.CdDep;
    }
    // A code that is still not in the list changes nothing.
    const int i = ComboDep->findData(code);
    if (i >= 0)
        ComboDep->setCurrentIndex(i);
}

void TFUserCard::SBFindJobClick()
{
    // The button is hidden without the right; the test keeps the same rule for a direct call.
    if (!Fdj)
        return;
    TFSprJob dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (ComboJob->findData(dlg.CdJob) < 0) {
        const QString name = MainDM->FindJob(dlg.CdJob);
        if (!name.isEmpty())
            ComboJob->addItem(name, dlg.CdJob);
    }
    const int i = ComboJob->findData(dlg.CdJob);
    if (i >= 0)
        ComboJob->setCurrentIndex(i);
}

void TFUserCard::BitBtn1Click()
{
    // The history window is given the department and job as stored, not a choice still waiting in
    // the boxes, while the kind comes from the box. What it returns is compared with the stored
    // values further down.
    personnel::HistoryArgs a;
    a.userId = UID;
    a.dep = CDep;
    a.job = CJob;
    a.kind = chosenKind();
    a.cliN = qMax(0, CliN);
    a.fio = EF_Name->text() + QLatin1Char(' ') + ES_Name->text() + QLatin1Char(' ') + EM_Name->text();
    const personnel::HistoryArgs after = personnel::openServiceHistory(this, a);
    // A dismissal made there limited the pass (status, validity end): show what it stored, so
    // that "Записать" neither writes the old pass back nor is refused as a stale copy.
    rereadPass();
    // The department, job and kind it stored are the ones this window edits from now on.
    if (m_base) {
        try {
            if (const auto fresh = personnel::employee::readStored(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, UID,
                                                                   false)) {
                // Only these three stored fields are renewed. The others keep the values read
                // earlier, so the baseline does not silently take over another operator's change
                // that this card has not shown.
                m_base->stored.dep = fresh->dep;
                m_base->stored.job = fresh->job;
                m_base->stored.kind = fresh->kind;
            }
        } catch (const std::exception &e) {
            core::reportException(e);
        }
    }
    // The boxes move only if the history window changed the value; otherwise an unsaved choice in
    // them stays.
    if (after.dep != CDep) {
        CDep = after.dep;
        if (ComboDep->findData(CDep) >= 0)
            ComboDep->setCurrentIndex(ComboDep->findData(CDep));
    }
    if (after.job != CJob) {
        CJob = after.job;
        ComboJob->setCurrentIndex(qMax(0, ComboJob->findData(CJob)));
    }
    // The test for a positive code keeps an undefined dismissed kind of 0 from being taken for a
    // dismissal.
    if (after.kind == GFireKind && GFireKind > 0) {
        Kind = GFireKind;
        int i = ComboTip->findData(GFireKind);
        if (i < 0) {
            ComboTip->addItem(GFireKindName, GFireKind);
            i = ComboTip->count() - 1;
        }
        ComboTip->setCurrentIndex(i);
    }
    if (m_base) {
        // The comparison values follow the boxes, or hasUnsavedEdits would report the move just
        // stored as an unsaved change.
        m_base->shown.dep = CDep;
        m_base->shown.job = CJob;
        m_base->shown.kind = Kind;
    }
}

void TFUserCard::setPhoto(const QImage &image)
{
    // The original image is kept for saving, and only the label gets the scaled copy. FPhoto then
    // makes the next save include the picture and makes closing ask about it.
    m_photo = image;
    ImageF->setPixmap(QPixmap::fromImage(image).scaled(ImageF->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FPhoto = true;
}

void TFUserCard::BBPhotoClick()
{
    TFLPhoto dlg(this);
    dlg.exec();
    // Results other than 1 and 2 leave the photo as it was.
    if (dlg.Res == 1)
        setPhoto(dlg.photo());
    else if (dlg.Res == 2)
        // no real photo: the main window's placeholder picture stands for it
        setPhoto(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(96, 128).toImage());
    // the photo is stored by the next "Записать"
}

// ------------------------------------------------------------------ saving

bool TFUserCard::checkInput()
{
    // The names are normalized first, so the checks see what will be saved. The checks then run in
    // turn and the first fault ends them with its message.
    EF_NameExit();
    if (EF_Name->text().trimmed().isEmpty()) {
        core::showWarning(QStringLiteral("Фамилия пользователя не указана! Запись не возможна."), this);
        return false;
    }
    if (chosenKind() == 0) {
        core::showWarning(QStringLiteral("Тип пользователя не определен! Запись не возможна."), this);
        return false;
    }
    // The dismissed kind is refused only as a new choice. A person already dismissed has it as the
    // stored Kind, so the card can still be saved.
    if (chosenKind() != Kind && chosenKind() == GFireKind) {
        core::showWarning(QStringLiteral("Уволить сотрудника можно только в режиме \"Перемещения по службе\"! "
                                         "Запись не возможна."),
                          this);
        return false;
    }
    if (chosenDep() == 0) {
        core::showWarning(QStringLiteral("Подразделение не указано! Запись не возможна."), this);
        return false;
    }
    // Empty dates pass here. What is stopped is text that does not read as a date, since the later
    // code works with date() alone and would not see the difference.
    for (core::DateEdit *d : {DEBrs, DEIsDat, DEGet, DEExp}) {
        if (!d->isValidOrBlank()) {
            core::showError(d->fault(), this);
            d->setFocus();
            return false;
        }
    }
    // The expiry time typed in part is no time (it would be stored as 00:mm).
    if (const QString fault = common::typedTimeFault(METime->displayText()); !fault.isEmpty()) {
        core::showError(fault, this);
        METime->setFocus();
        return false;
    }
    const QDate today = common::now().date();
    if (DEBrs->date().isValid() && DEBrs->date() > today) {
        core::showWarning(QStringLiteral("Дата рождения не может быть позже сегодняшней! Запись не возможна."), this);
        return false;
    }
    // Compared only when both dates are given; the same day is accepted.
    if (DEBrs->date().isValid() && DEIsDat->date().isValid() && DEIsDat->date() < DEBrs->date()) {
        core::showWarning(QStringLiteral("Дата выдачи паспорта не может быть раньше даты рождения! Запись не возможна."),
                          this);
        return false;
    }
    const struct
    {
        QPlainTextEdit *edit;
        const char16_t *label;
        // The limits match no setting of the widgets, so they are enforced only here. The length
        // is counted in UTF-16 units of the untrimmed text, line breaks included: an address of 64
        // passes, one of 65 is refused and gets the focus.
        int limit;
    } texts[] = {{REAddr, u"Домашний адрес", 64}, {REIssued, u"Кем выдан", 200}, {REReg, u"Регистрация", 100}};
    for (const auto &t : texts) {
        if (t.edit->toPlainText().size() > t.limit) {
            core::showWarning(QStringLiteral("Поле \"") + QString::fromUtf16(t.label)
                                  + QStringLiteral("\" не может быть длиннее ") + QString::number(t.limit)
                                  + QStringLiteral(" символов! Запись не возможна."),
                              this);
            t.edit->setFocus();
            return false;
        }
    }
    if (ComboStatus->currentIndex() < 0) {
        ComboStatus->setCurrentIndex(0);
        StatusChange();
    }
    return true;
}

// The one place where the fields become a person, used for the baseline, for finding edits and for
// the save. Since both sides of each comparison pass through it, a trimmed space or a raised first
// letter never counts as an edit by itself. The home address and the registration are taken
// untrimmed.
personnel::employee::Person TFUserCard::person() const
{
    personnel::employee::Person p;
    p.fName = capitalized(EF_Name->text());
    p.sName = capitalized(ES_Name->text());
    p.mName = capitalized(EM_Name->text());
    p.tabn = ETabN->text();
    p.dep = chosenDep();
    p.job = chosenJob();
    p.kind = chosenKind();
    p.wPhone = ERt->text().trimmed();
    p.hAddr = REAddr->toPlainText();
    p.hPhone = EDt->text().trimmed();
    p.mPhone = EMt->text().trimmed();
    p.birth = DEBrs->date();
    p.passNo = ESerNum->text().trimmed();
    p.issued = REIssued->toPlainText().trimmed();
    p.issueDay = DEIsDat->date();
    p.registration = REReg->toPlainText();
    p.cardSts = ComboStatus->currentIndex();
    p.lost = SpinLost->value();
    p.vip = ChVIP->isChecked();
    p.cliN = CliN;
    p.gettingDate = DEGet->date();
    return p;
}

personnel::employee::Person TFUserCard::UpdateUserData()
{
    personnel::employee::Person p = person();
    // A department, job or kind chosen but not saved yet is put back to the shown value, so this
    // path does not store a move. Moves go through BBSaveClick, which can ask for their date. A
    // new person has no baseline, and the choices are taken as they are.
    if (m_base) {
        p.dep = m_base->shown.dep;
        p.job = m_base->shown.job;
        p.kind = m_base->shown.kind;
    }
    return personnel::employee::updatePerson(MainDM->pFIBdbUrv, *pFIBTrCard, UID, p, m_base);
}

db::Transaction &TFUserCard::cardTransaction()
{
    return *pFIBTrCard;
}

// Every routine on the card transaction ends it (commit or roll-back); what may still be open
// is a read of the pass fields, which is dropped, never committed into the new work.
void TFUserCard::startCardWork()
{
    // Must be called before a series of card routines, as they all work on this one transaction
    // and do not start it here themselves.
    pFIBTrCard->rollback();
    pFIBTrCard->start();
}

personnel::passes::Holder TFUserCard::holder() const
{
    // The holder is read from the fields as they stand, so unsaved typing is included. Unlike
    // person(), it trims the names without raising the first letter.
    passes::Holder h;
    h.fName = EF_Name->text().trimmed();
    h.sName = ES_Name->text().trimmed();
    h.mName = EM_Name->text().trimmed();
    h.tabn = ETabN->text();
    const QString dep = depName(chosenDep());
    // No department is passed on as a null value, not as an empty string.
    h.depName = dep.isEmpty() ? QVariant() : QVariant(dep);
    h.jobName = ComboJob->currentText();
    h.kind = chosenKind();
    h.kindName = ComboTip->currentText();
    h.birth = DEBrs->date();
    h.lost = SpinLost->value();
    h.dateKd = DEGet->date();
    h.serNo = ESerNum->text().trimmed();
    h.issued = REIssued->toPlainText().trimmed();
    h.issueDay = DEIsDat->date();
    h.wPhone = ERt->text().trimmed();
    h.registration = REReg->toPlainText();
    h.hAddr = REAddr->toPlainText();
    h.hPhone = EDt->text().trimmed();
    return h;
}

void TFUserCard::UpdateCard(std::optional<int> level)
{
    // Works inside the card transaction and neither starts nor commits it here; the same goes for
    // DatExpireCard and AddHistCard. A level left out is handed on as absent, not as a number.
    passes::updateCard(MainDM->pFIBdbUrv, *pFIBTrCard, CliN, holder(), level);
}

void TFUserCard::DatExpireCard()
{
    passes::datExpireCard(MainDM->pFIBdbUrv, *pFIBTrCard, CliN, passes::expiryMoment(DEExp->date(), METime->text()));
}

void TFUserCard::AddHistCard(int sts, const QDateTime &dEnd, const QDateTime &dBeg)
{
    passes::addHistCard(MainDM->pFIBdbUrv, *pFIBTrCard, UID, CliN, sts, dEnd, dBeg, GOperShortName);
}

void TFUserCard::StatusChange()
{
    BBBlock->setText(QStringLiteral("Заблокировать"));
    // Sets the caption and state of the block button from the status. Status 0, no card issued,
    // disables it, and so does a lack of pass rights.
    const int sts = ComboStatus->currentIndex();
    bool enabled = sts > 0;
    if (sts == passes::Blocked) {
        BBBlock->setText(QStringLiteral("Разблокировать"));
    } else if (sts == passes::BlockedDelay) {
        // A delayed block counts as blocked once its moment is reached. With an end at 18:00 the
        // button reads "Заблокировать" at 17:59 and "Разблокировать" from 18:00. The caption is
        // worked out when this method runs, so it has to be called again after the expiry fields
        // change.
        const QDateTime end = passes::expiryMoment(DEExp->date(), METime->text());
        if (!DEExp->date().isValid() || end <= common::now())
            BBBlock->setText(QStringLiteral("Разблокировать"));
    }
    BBBlock->setEnabled(enabled && m_passRights);
}

QByteArray TFUserCard::photoJpeg() const
{
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    // No picture and a failed encoding both give an empty array, and SavePhoto then writes
    // nothing. The picture is encoded as JPEG at quality 85.
    if (m_photo.isNull() || !m_photo.save(&buf, "JPG", 85))
        return {};   // the stored photo stays as it was
    return jpeg;
}

void TFUserCard::SavePhoto()
{
    const QByteArray jpeg = photoJpeg();
    if (!jpeg.isEmpty())
        personnel::employee::savePhoto(MainDM->pFIBdbUrv, *pFIBTrCard, UID, jpeg);
}

bool TFUserCard::hasUnsavedEdits() const
{
    // These three changes are not part of the field comparison below, so they are tested on their
    // own.
    if (FPhoto || FExp || FLevel)
        return true;
    // A date that does not read is something typed too.
    for (const core::DateEdit *d : {DEBrs, DEIsDat})
        if (!d->isValidOrBlank())
            return true;
    const personnel::employee::Person typed = person();
    // A new person has no baseline and is compared with the empty card as the constructor left it.
    const personnel::employee::Person &before = m_base ? m_base->shown : m_blank;
    for (const personnel::employee::PersonField &f : personnel::employee::personFields())
        if (f.value(typed) != f.value(before))
            return true;
    return false;
}

// QDialog's accept, reject, Esc and the title bar's close button all end here, so the question
// about unsaved changes is asked in this one place. Returning without calling the base method
// keeps the window open.
void TFUserCard::done(int r)
{
    if (hasUnsavedEdits()) {
        switch (core::askYesNoCancel(QStringLiteral("Сохранить изменения?"), this)) {
        case core::Answer::Cancel:
            return;   // back to the card as typed
        case core::Answer::Yes:
            // A save that is refused or cancelled keeps the window open with what was typed.
            if (!BBSaveClick())
                return;
            break;
        case core::Answer::No:
            break;
        }
    }
    QDialog::done(r);
}

bool TFUserCard::BBSaveClick()
{
    namespace emp = personnel::employee;
    // Nothing is written until emp::save near the end. Everything before it only checks or asks,
    // so each early return leaves the database as it was and the typed values on the card.
    if (!checkInput())
        return false;
    db::Connection &conn = MainDM->pFIBdbUrv;
    emp::SaveRequest r;
    r.isNew = NewCard;
    r.userId = UID;
    r.person = person();
    // The baseline goes along with the typed person, and so do the stored department and job, so
    // the request holds both the old and the new state.
    r.base = m_base;
    r.storedDep = CDep;
    r.storedJob = CJob;
    try {
        const QString refusal = emp::storedRefusal(conn, r);
        if (!refusal.isEmpty()) {
            core::showWarning(refusal, this);
            return false;
        }
        // Only a new person is checked for a namesake, and the operator may still go on: two
        // people can share a full name.
        if (NewCard) {
            const QString where = emp::namesakePlace(conn, r.person);
            if (!where.isEmpty()
                && !core::askYesNo(QStringLiteral("Сотрудник ") + r.person.fName + QLatin1Char(' ') + r.person.sName
                                       + QLatin1Char(' ') + r.person.mName + QStringLiteral(" уже существует в ") + where
                                       + QStringLiteral(". Продолжить сохранение?"),
                                   this))
                return false;
        }
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }
    // The hire or move date is asked before anything is written: no row of the person stays
    // locked while the operator thinks.
    if (emp::needsServiceDate(r)) {
        TFFireDT dlg(this);
        dlg.setWindowTitle(NewCard ? QStringLiteral("Приём на работу") : QStringLiteral("Перемещение по службе"));
        dlg.LDat->setText(NewCard ? QStringLiteral("Дата приёма:") : QStringLiteral("Дата перемещения:"));
        dlg.bbDoIt->setText(QStringLiteral("Выполнить"));
        // "Отмена" (or Esc) cancels the save: nothing is written, the card keeps what was typed.
        if (dlg.exec() != QDialog::Accepted)
            return false;
        r.serviceDate = dlg.DE1->date();
        r.order = dlg.Edit1->text();
    }
    // The card's pending changes go with the person.
    if (FPhoto)
        r.photoJpeg = photoJpeg();
    // An expiry or level belongs to a card, so without one neither is sent.
    if (FExp && CliN > 0)
        r.expiry = passes::expiryMoment(DEExp->date(), METime->text());
    if (FLevel && CliN > 0) {
        const int sts = ComboStatus->currentIndex();
        // The level field may not be used to block or unblock. An issued pass set to
        // NoAccessLevel, or a blocked one set to another level, brings up a hint to use the
        // button; the level is then left out, and the rest of the card is still saved.
        if (sts == passes::Issued && SpinLevel->value() == passes::NoAccessLevel)
            core::showInformation(QStringLiteral("Для блокировки пропуска используйте кнопку \"Заблокировать\"!"),
                                  this);
        else if (sts == passes::Blocked && SpinLevel->value() != passes::NoAccessLevel)
            core::showInformation(QStringLiteral("Для разблокирования пропуска используйте кнопку \"Разблокировать\"!"),
                                  this);
        else
            r.level = SpinLevel->value();
    }
    emp::Saved saved;
    try {
        saved = emp::save(conn, r, common::now().date());
    } catch (const common::Refused &x) {
        core::showWarning(x.text(), this);
        // The pass and the person as stored now; what was typed stays for the next try, and
        // "Записать" then stores it over the other operator's values.
        showStoredPerson({});
        return false;
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }
    // A new person gets the number under which the row was stored. With NewCard cleared, a second
    // "Записать" updates that row and does not add the person again.
    UID = saved.userId;
    NewCard = false;
    FExp = FLevel = FPhoto = false;
    // What another operator changed meanwhile, and the save kept, shows now.
    takeStored(saved.stored, {});
    core::showInformation(QStringLiteral("Запись выполнена."), this);
    return true;
}
