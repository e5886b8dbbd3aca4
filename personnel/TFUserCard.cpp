#include "personnel/TFUserCard.h"

#include "common/Clock.h"
#include "core/ErrorReport.h"
#include "core/FormPlacement.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/TFFindDep.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "personnel/CatalogueWindow.h"
#include "personnel/DateEdit.h"
#include "personnel/EmployeeWindows.h"
#include "personnel/PassOps.h"
#include "personnel/TFFireDT.h"
#include "personnel/TFLPhoto.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using personnel::DateEdit;
namespace passes = personnel::passes;

namespace {

const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

QVariant dateOrNull(const QDate &d)
{
    return d.isValid() && d > kZeroDate.date() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

QPlainTextEdit *textEdit(QWidget *parent, const QString &name)
{
    auto *e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setTabChangesFocus(true);
    e->setMaximumHeight(e->fontMetrics().height() * 3 + 12);
    return e;
}

// Thrown inside a save to refuse it with a message after the transaction was begun.
struct Refusal
{
    QString text;
};

} // namespace

TFUserCard::TFUserCard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FUserCard"));
    setWindowTitle(QStringLiteral("Личная карточка пользователя"));
    pFIBTrCard = std::make_unique<db::Transaction>(MainDM->pFIBdbUrv);

    // --- person side
    ComboTip = new QComboBox(this);
    ComboTip->setObjectName(QStringLiteral("ComboTip"));
    ETabN = lineEdit(this, QStringLiteral("ETabN"), 32);
    EF_Name = lineEdit(this, QStringLiteral("EF_Name"), 64);
    ES_Name = lineEdit(this, QStringLiteral("ES_Name"), 64);
    EM_Name = lineEdit(this, QStringLiteral("EM_Name"), 64);
    DEBrs = new DateEdit(this);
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
    DEIsDat = new DateEdit(this);
    DEIsDat->setObjectName(QStringLiteral("DEIsDat"));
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
    ComboStatus->addItems({QStringLiteral("Не выдан"), QStringLiteral("Выдан"), QStringLiteral("Заблокирован"),
                           QStringLiteral("Заблокирован с отсрочкой")});
    ComboStatus->setEnabled(false);
    ECHex = lineEdit(GBPass, QStringLiteral("ECHex"), 8);
    ECHex->setReadOnly(true);
    ECDec = lineEdit(GBPass, QStringLiteral("ECDec"), 11);
    ECDec->setReadOnly(true);
    DEGet = new DateEdit(GBPass);
    DEGet->setObjectName(QStringLiteral("DEGet"));
    SpinLost = new QSpinBox(GBPass);
    SpinLost->setObjectName(QStringLiteral("SpinLost"));
    SpinLost->setRange(0, 99);
    SpinLost->setReadOnly(true);
    SpinLost->setButtonSymbols(QAbstractSpinBox::NoButtons);
    SpinLevel = new QSpinBox(GBPass);
    SpinLevel->setObjectName(QStringLiteral("SpinLevel"));
    SpinLevel->setRange(1, 32);
    DEExp = new DateEdit(GBPass);
    DEExp->setObjectName(QStringLiteral("DEExp"));
    METime = new QLineEdit(GBPass);
    METime->setObjectName(QStringLiteral("METime"));
    METime->setInputMask(QStringLiteral("99:99;_"));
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
    connect(DEExp, &QLineEdit::textChanged, this, &TFUserCard::DEExpChange);
    connect(METime, &QLineEdit::textChanged, this, &TFUserCard::DEExpChange);
    connect(SpinLevel, &QSpinBox::valueChanged, this, &TFUserCard::SpinLevelChange);

    FormCreate();
    setupPass();
}

TFUserCard::~TFUserCard()
{
    if (GIniFile)
        core::savePlacement(this, GIniFile, QStringLiteral("TFUserCard"));
    if (pFIBTrCard->isActive()) {
        try {
            pFIBTrCard->commit();
        } catch (...) {
            pFIBTrCard->rollback();
        }
    }
}

void TFUserCard::FormCreate()
{
    m_loading = true;
    core::restorePlacement(this, GIniFile, QStringLiteral("TFUserCard"));
    QCliTp = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QCliTp->setSelectSql(QStringLiteral("select CLI_KIND, KIND_OPIS from CLITYPES where INDICATION = '1'\n"
                                        "order by CLI_KIND"));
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
    ComboTip->setCurrentIndex(ComboTip->findData(1));
    db::DataSet *deps = MainDM->QDep;
    for (int r = 0; r < deps->recordCount(); ++r)
        ComboDep->addItem(deps->fieldAt(r, QStringLiteral("NAME")).toString(), deps->fieldAt(r, QStringLiteral("CODE")));
    ComboDep->setCurrentIndex(-1);
    ComboJob->addItem(QString(), 0);
    db::DataSet *jobs = MainDM->QJob;
    for (int r = 0; r < jobs->recordCount(); ++r)
        ComboJob->addItem(jobs->fieldAt(r, QStringLiteral("NAME")).toString(),
                          jobs->fieldAt(r, QStringLiteral("PROFESSION_ID")));
    ComboJob->setCurrentIndex(0);
    const QDate today = common::now().date();
    DEBrs->setDate(today);
    DEIsDat->setDate(today);
    ComboStatus->setCurrentIndex(0);
    Fdj = GRights == QStringLiteral("ALL") || GRights.contains(QLatin1Char('J'));
    SBFindJob->setVisible(Fdj);
    StatusChange();
    m_loading = false;
    FExp = FLevel = false;
}

// ------------------------------------------------------------------ loading

bool TFUserCard::loadEmployee(int userId)
{
    db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel,
                QStringLiteral("select p.*, c.NUM_KD, c.CODE as CARD_CODE, c.LEVEL_KD as CARD_LEVEL, t.KIND_OPIS "
                               "from PERSONNEL p left join CLITAB c on c.N = p.CLI_N "
                               "left join CLITYPES t on t.CLI_KIND = p.CLI_KIND where p.USER_ID = :pID"));
    q.setParam(QStringLiteral("pID"), userId);
    q.exec();
    if (!q.next())
        return false;
    m_loading = true;
    NewCard = false;
    UID = userId;
    auto v = [&q](const char *name) { return q.value(QLatin1String(name)); };
    CliN = v("CLI_N").isNull() ? 0 : v("CLI_N").toInt();
    Kind = v("CLI_KIND").toInt();
    int tip = ComboTip->findData(Kind);
    if (tip < 0 && !v("CLI_KIND").isNull()) {
        // A kind outside the staff kinds (the dismissed kind, for one) is still shown.
        ComboTip->addItem(v("KIND_OPIS").toString(), Kind);
        tip = ComboTip->count() - 1;
    }
    ComboTip->setCurrentIndex(tip);
    ETabN->setText(v("TABN").toString());
    EF_Name->setText(v("F_NAME").toString());
    ES_Name->setText(v("S_NAME").toString());
    EM_Name->setText(v("M_NAME").toString());
    const QDateTime brs = v("DATE_BRS").toDateTime();
    DEBrs->setDate(brs.isValid() && brs > kZeroDate ? brs.date() : QDate());
    if (!v("DEPARTMENT_ID").isNull()) {
        CDep = v("DEPARTMENT_ID").toInt();
        ComboDep->setCurrentIndex(ComboDep->findData(CDep));
    }
    if (!v("PROFESSION_ID").isNull()) {
        CJob = v("PROFESSION_ID").toInt();
        ComboJob->setCurrentIndex(qMax(0, ComboJob->findData(CJob)));
    }
    REAddr->setPlainText(v("H_ADDR").toString());
    EDt->setText(v("H_PHONE").toString());
    ERt->setText(v("W_PHONE").toString());
    EMt->setText(v("M_PHONE").toString());
    ESerNum->setText(v("P_NUM").toString());
    const QDateTime isd = v("P_ISSUEDAY").toDateTime();
    DEIsDat->setDate(isd.isValid() && isd > kZeroDate ? isd.date() : QDate());
    REIssued->setPlainText(v("P_ISSUED").toString());
    REReg->setPlainText(v("REGISTRATION").toString());
    if (!v("CARD_STS").isNull())
        ComboStatus->setCurrentIndex(qBound(0, v("CARD_STS").toInt(), 3));
    ECHex->setText(v("NUM_KD").toString());
    ECDec->setText(v("CARD_CODE").isNull() ? QString() : QString::number(v("CARD_CODE").toLongLong()));
    const QDateTime get = v("GETTINGDATE").toDateTime();
    DEGet->setDate(get.isValid() && get > kZeroDate ? get.date() : QDate());
    SpinLevel->setValue(CliN > 0 && !v("CARD_LEVEL").isNull() ? v("CARD_LEVEL").toInt() : 1);
    SpinLost->setValue(v("LOST_KD").toString().trimmed().toInt());
    FBlack = v("BLACK_LIST").toString() == QStringLiteral("1");
    ChVIP->setChecked(v("VIP").toString() == QStringLiteral("1"));
    q.close();
    m_loading = false;
    FExp = FLevel = false;
    return true;
}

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
    StatusChange();
    m_loading = false;
    FExp = FLevel = false;
}

// ------------------------------------------------------------------ small handlers

QString TFUserCard::capitalized(const QString &s)
{
    QString t = s.trimmed();
    if (!t.isEmpty())
        t[0] = t[0].toUpper();
    return t;
}

void TFUserCard::EF_NameExit()
{
    for (QLineEdit *e : {EF_Name, ES_Name, EM_Name})
        if (!e->text().trimmed().isEmpty())
            e->setText(capitalized(e->text()));
}

bool TFUserCard::DEBrsExit()
{
    if (DEIsDat->isValidOrBlank())
        return true;
    core::showError(QStringLiteral("Некорректная дата \"") + DEIsDat->text() + QLatin1Char('"'), this);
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
    return ComboTip->currentIndex() < 0 ? 0 : ComboTip->currentData().toInt();
}

int TFUserCard::chosenDep() const
{
    return ComboDep->currentIndex() < 0 ? 0 : ComboDep->currentData().toInt();
}

int TFUserCard::chosenJob() const
{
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
    const int i = ComboDep->findData(code);
    if (i >= 0)
        ComboDep->setCurrentIndex(i);
}

void TFUserCard::SBFindJobClick()
{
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
    personnel::HistoryArgs a;
    a.userId = UID;
    a.dep = CDep;
    a.job = CJob;
    a.kind = chosenKind();
    a.cliN = qMax(0, CliN);
    a.fio = EF_Name->text() + QLatin1Char(' ') + ES_Name->text() + QLatin1Char(' ') + EM_Name->text();
    const personnel::HistoryArgs after = personnel::openServiceHistory(this, a);
    if (after.dep != CDep) {
        CDep = after.dep;
        if (ComboDep->findData(CDep) >= 0)
            ComboDep->setCurrentIndex(ComboDep->findData(CDep));
    }
    if (after.job != CJob) {
        CJob = after.job;
        ComboJob->setCurrentIndex(qMax(0, ComboJob->findData(CJob)));
    }
    if (after.kind == GFireKind && GFireKind > 0) {
        Kind = GFireKind;
        int i = ComboTip->findData(GFireKind);
        if (i < 0) {
            ComboTip->addItem(GFireKindName, GFireKind);
            i = ComboTip->count() - 1;
        }
        ComboTip->setCurrentIndex(i);
    }
}

void TFUserCard::setPhoto(const QImage &image)
{
    m_photo = image;
    ImageF->setPixmap(QPixmap::fromImage(image).scaled(ImageF->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FPhoto = true;
}

void TFUserCard::BBPhotoClick()
{
    TFLPhoto dlg(this);
    dlg.exec();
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
    EF_NameExit();
    if (EF_Name->text().trimmed().isEmpty()) {
        core::showWarning(QStringLiteral("Фамилия пользователя не указана! Запись не возможна."), this);
        return false;
    }
    if (chosenKind() == 0) {
        core::showWarning(QStringLiteral("Тип пользователя не определен! Запись не возможна."), this);
        return false;
    }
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
    for (DateEdit *d : {DEBrs, DEIsDat, DEGet, DEExp}) {
        if (!d->isValidOrBlank()) {
            core::showError(QStringLiteral("Некорректная дата \"") + d->text() + QLatin1Char('"'), this);
            d->setFocus();
            return false;
        }
    }
    const QDate today = common::now().date();
    if (DEBrs->date().isValid() && DEBrs->date() > today) {
        core::showWarning(QStringLiteral("Дата рождения не может быть позже сегодняшней! Запись не возможна."), this);
        return false;
    }
    if (DEBrs->date().isValid() && DEIsDat->date().isValid() && DEIsDat->date() < DEBrs->date()) {
        core::showWarning(QStringLiteral("Дата выдачи паспорта не может быть раньше даты рождения! Запись не возможна."),
                          this);
        return false;
    }
    const struct
    {
        QPlainTextEdit *edit;
        const char16_t *label;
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

void TFUserCard::bindPerson(db::Query &q, bool inserting) const
{
    // On insert an empty date is the zero date, on update NULL.
    auto date = [inserting](const DateEdit *d) {
        if (inserting)
            return d->date().isValid() ? QVariant(QDateTime(d->date(), QTime(0, 0))) : QVariant(kZeroDate);
        return dateOrNull(d->date());
    };
    q.setParam(QStringLiteral("pINDICATION"), QStringLiteral("1"));
    q.setParam(QStringLiteral("pF_NAME"), EF_Name->text().trimmed());
    q.setParam(QStringLiteral("pS_NAME"), ES_Name->text().trimmed());
    q.setParam(QStringLiteral("pM_NAME"), EM_Name->text().trimmed());
    q.setParam(QStringLiteral("pDEPARTMENT_ID"), chosenDep());
    q.setParam(QStringLiteral("pPROFESSION_ID"), chosenJob());
    q.setParam(QStringLiteral("pTABN"), ETabN->text());
    q.setParam(QStringLiteral("pCLI_KIND"), chosenKind());
    q.setParam(QStringLiteral("pW_PHONE"), ERt->text().trimmed());
    q.setParam(QStringLiteral("pDATE_BRS"), date(DEBrs));
    q.setParam(QStringLiteral("pH_ADDR"), REAddr->toPlainText());
    q.setParam(QStringLiteral("pH_PHONE"), EDt->text().trimmed());
    q.setParam(QStringLiteral("pM_PHONE"), EMt->text().trimmed());
    q.setParam(QStringLiteral("pP_NUM"), ESerNum->text().trimmed());
    q.setParam(QStringLiteral("pP_ISSUED"), REIssued->toPlainText().trimmed());
    q.setParam(QStringLiteral("pP_ISSUEDAY"), date(DEIsDat));
    q.setParam(QStringLiteral("pREGISTRATION"), REReg->toPlainText());
    q.setParam(QStringLiteral("pCARD_STS"), ComboStatus->currentIndex());
    q.setParam(QStringLiteral("pLOST_KD"), QString::number(SpinLost->value()));
    q.setParam(QStringLiteral("pVIP"), ChVIP->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFUserCard::UpdateUserData()
{
    db::Query &q = *MainDM->QUpdUser;
    bindPerson(q, false);
    q.setParam(QStringLiteral("pUSER_ID"), UID);
    q.setParam(QStringLiteral("pCLI_N"), CliN < 1 ? QVariant() : QVariant(CliN));
    q.setParam(QStringLiteral("pgetDat"), dateOrNull(DEGet->date()));
    q.exec();
    if (q.rowsAffected() == 0)
        throw Refusal{QStringLiteral("Сотрудник удален другим пользователем! Запись не возможна.")};
}

bool TFUserCard::savePerson()
{
    const QString tabn = ETabN->text();
    const QString f = EF_Name->text().trimmed(), s = ES_Name->text().trimmed(), m = EM_Name->text().trimmed();
    db::Connection &conn = MainDM->pFIBdbUrv;
    // The personnel number belongs to one employee.
    {
        db::Query chk(conn, MainDM->pFIBTrUrvSel,
                      QStringLiteral("select F_NAME||' '||S_NAME||' '||M_NAME as FIO from PERSONNEL "
                                     "where TABN = :pTabn and USER_ID <> :pID"));
        chk.setParam(QStringLiteral("pTabn"), tabn);
        chk.setParam(QStringLiteral("pID"), NewCard ? 0 : UID);
        const QVariant fio = chk.scalar();
        if (fio.isValid()) {
            core::showWarning(QStringLiteral("Сотрудник с табельным номером ") + tabn
                                  + QStringLiteral(" уже существует! ФИО сотрудника - ") + fio.toString()
                                  + QStringLiteral(". Запись не возможна."),
                              this);
            return false;
        }
    }
    // The department and the job may have been deleted by another operator meanwhile.
    {
        db::Query dep(conn, MainDM->pFIBTrUrvSel, QStringLiteral("select CODE from DEPARTMENT where CODE = :pID"));
        dep.setParam(QStringLiteral("pID"), chosenDep());
        if (!dep.scalar().isValid()) {
            core::showWarning(QStringLiteral("Подразделение удалено другим пользователем! Выберите другое. "
                                             "Запись не возможна."),
                              this);
            return false;
        }
        if (chosenJob() > 0) {
            db::Query job(conn, MainDM->pFIBTrUrvSel,
                          QStringLiteral("select PROFESSION_ID from PROFESSION where PROFESSION_ID = :pID"));
            job.setParam(QStringLiteral("pID"), chosenJob());
            if (!job.scalar().isValid()) {
                core::showWarning(QStringLiteral("Должность удалена другим пользователем! Выберите другую. "
                                                 "Запись не возможна."),
                                  this);
                return false;
            }
        }
    }
    if (NewCard) {
        db::Query same(conn, MainDM->pFIBTrUrvSel,
                       QStringLiteral("select p.USER_ID, p.DEPARTMENT_ID, d.NAME from PERSONNEL p "
                                      "left join DEPARTMENT d on d.CODE = p.DEPARTMENT_ID "
                                      "where p.F_NAME = :pF and p.S_NAME = :pS and p.M_NAME = :pM"));
        same.setParam(QStringLiteral("pF"), f);
        same.setParam(QStringLiteral("pS"), s);
        same.setParam(QStringLiteral("pM"), m);
        same.exec();
        if (same.next()) {
            const QString where = same.isNull(2) ? QStringLiteral("штате")
                                                 : QStringLiteral("отделе ") + same.value(2).toString();
            same.close();
            if (!core::askYesNo(QStringLiteral("Сотрудник ") + f + QLatin1Char(' ') + s + QLatin1Char(' ') + m
                                    + QStringLiteral(" уже существует в ") + where
                                    + QStringLiteral(". Продолжить сохранение?"),
                                this))
                return false;
        }
    }

    db::Transaction &tr = MainDM->pFIBTrUrvUpd;
    int newUid = 0;
    bool passChanged = false;
    try {
        if (tr.isActive())
            tr.commit();
        tr.start();
        if (NewCard) {
            MainDM->QSeqUser->exec();
            MainDM->QSeqUser->next();
            newUid = MainDM->QSeqUser->value(0).toInt();
            MainDM->QSeqUser->close();
            db::Query &q = *MainDM->QInsUser;
            bindPerson(q, true);
            q.setParam(QStringLiteral("pUSER_ID"), newUid);
            q.exec();

            TFFireDT dlg(this);
            dlg.setWindowTitle(QStringLiteral("Приём на работу"));
            dlg.LDat->setText(QStringLiteral("Дата приёма:"));
            dlg.bbDoIt->setText(QStringLiteral("Выполнить"));
            dlg.exec();
            const QDate hired = dlg.DE1->date().isValid() ? dlg.DE1->date() : common::now().date();
            db::Query &h = *MainDM->QInsPHist;
            h.setParam(QStringLiteral("pcli"), newUid);
            h.setParam(QStringLiteral("pD1"), QDateTime(hired, QTime(0, 0)));
            h.setParam(QStringLiteral("pD2"), QVariant());
            h.setParam(QStringLiteral("pDep"), chosenDep());
            h.setParam(QStringLiteral("pJob"), chosenJob());
            h.setParam(QStringLiteral("pRes"), QVariant());
            h.setParam(QStringLiteral("pnak"), dlg.Edit1->text());
            h.exec();
        } else {
            // The pass columns go back as the window shows them: when another operator changed
            // the pass meanwhile, writing them would undo his change (and could leave one card
            // with two holders).
            db::Query held(conn, tr,
                           QStringLiteral("select coalesce(CLI_N, 0), coalesce(CARD_STS, 0) from PERSONNEL "
                                          "where USER_ID = :pID with lock"));
            held.setParam(QStringLiteral("pID"), UID);
            held.exec();
            if (held.next() && (held.value(0).toInt() != CliN || held.value(1).toInt() != ComboStatus->currentIndex())) {
                passChanged = true;
                throw Refusal{passes::ChangedMeanwhile + QStringLiteral(" Запись не возможна.")};
            }
            held.close();
            UpdateUserData();
            if (chosenDep() != CDep || chosenJob() != CJob) {
                TFFireDT dlg(this);
                dlg.setWindowTitle(QStringLiteral("Перемещение по службе"));
                dlg.LDat->setText(QStringLiteral("Дата перемещения:"));
                dlg.bbDoIt->setText(QStringLiteral("Выполнить"));
                dlg.exec();
                const QDate moved = dlg.DE1->date().isValid() ? dlg.DE1->date() : common::now().date();
                // The new period starts after the open one, or the closed one would end before it began.
                db::Query open(conn, tr,
                               QStringLiteral("select max(DATE_START) from PERS_HISTORY "
                                              "where USER_ID = :pID and DATE_END is null"));
                open.setParam(QStringLiteral("pID"), UID);
                const QDateTime openStart = open.scalar().toDateTime();
                if (openStart.isValid() && moved <= openStart.date())
                    throw Refusal{QStringLiteral("Дата перемещения должна быть позже начала текущего периода (")
                                  + openStart.date().toString(QStringLiteral("dd.MM.yyyy"))
                                  + QStringLiteral(")! Запись не возможна.")};
                db::Query &e = *MainDM->QEndPHist;
                e.setParam(QStringLiteral("pCli"), UID);
                e.setParam(QStringLiteral("pD"), QDateTime(moved.addDays(-1), QTime(0, 0)));
                e.setParam(QStringLiteral("pRes"), 2);
                e.exec();
                db::Query &h = *MainDM->QInsPHist;
                h.setParam(QStringLiteral("pcli"), UID);
                h.setParam(QStringLiteral("pD1"), QDateTime(moved, QTime(0, 0)));
                h.setParam(QStringLiteral("pD2"), QVariant());
                h.setParam(QStringLiteral("pDep"), chosenDep());
                h.setParam(QStringLiteral("pJob"), chosenJob());
                h.setParam(QStringLiteral("pRes"), QVariant());
                h.setParam(QStringLiteral("pnak"), dlg.Edit1->text());
                h.exec();
            }
        }
        tr.commit();
    } catch (const Refusal &r) {
        tr.rollback();
        core::showWarning(r.text, this);
        // The pass as it is stored now; what was typed about the person stays for the next try.
        if (passChanged)
            rereadPass();
        return false;
    } catch (const std::exception &e) {
        tr.rollback();
        core::reportException(e);
        return false;
    }
    if (NewCard) {
        UID = newUid;
        NewCard = false;
    }
    return true;
}

db::Transaction &TFUserCard::cardTransaction()
{
    return *pFIBTrCard;
}

personnel::passes::Holder TFUserCard::holder() const
{
    passes::Holder h;
    h.fName = EF_Name->text().trimmed();
    h.sName = ES_Name->text().trimmed();
    h.mName = EM_Name->text().trimmed();
    h.tabn = ETabN->text();
    const QString dep = depName(chosenDep());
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
    const int sts = ComboStatus->currentIndex();
    bool enabled = sts > 0;
    if (sts == passes::Blocked) {
        BBBlock->setText(QStringLiteral("Разблокировать"));
    } else if (sts == passes::BlockedDelay) {
        const QDateTime end = passes::expiryMoment(DEExp->date(), METime->text());
        if (!DEExp->date().isValid() || end <= common::now())
            BBBlock->setText(QStringLiteral("Разблокировать"));
    }
    BBBlock->setEnabled(enabled && m_passRights);
}

void TFUserCard::SavePhoto()
{
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    if (m_photo.isNull() || !m_photo.save(&buf, "JPG", 85))
        return;   // the stored photo stays as it was
    db::Connection &conn = MainDM->pFIBdbUrv;
    db::Query has(conn, *pFIBTrCard, QStringLiteral("select USER_ID from PERSONNEL_PHOTOS where USER_ID = :pID"));
    has.setParam(QStringLiteral("pID"), UID);
    if (!has.scalar().isValid()) {
        db::Query ins(conn, *pFIBTrCard, QStringLiteral("insert into PERSONNEL_PHOTOS (USER_ID) values (:pID)"));
        ins.setParam(QStringLiteral("pID"), UID);
        ins.exec();
    }
    db::Query upd(conn, *pFIBTrCard, QStringLiteral("update PERSONNEL_PHOTOS set PHOTO = :pPhoto where USER_ID = :pID"));
    upd.setParam(QStringLiteral("pPhoto"), jpeg);
    upd.setParam(QStringLiteral("pID"), UID);
    upd.exec();
}

bool TFUserCard::saveCardPart()
{
    db::Transaction &tr = *pFIBTrCard;
    try {
        if (tr.isActive())
            tr.commit();
        tr.start();
        if (CliN > 0)
            UpdateCard();   // the holder's copy; the level only below, where the checks allow it
        if (FPhoto)
            SavePhoto();
        if (FExp && CliN > 0)
            DatExpireCard();
        if (FLevel && CliN > 0) {
            const int sts = ComboStatus->currentIndex();
            if (sts == passes::Issued && SpinLevel->value() == passes::NoAccessLevel)
                core::showInformation(QStringLiteral("Для блокировки пропуска используйте кнопку \"Заблокировать\"!"),
                                      this);
            else if (sts == passes::Blocked && SpinLevel->value() != passes::NoAccessLevel)
                core::showInformation(
                    QStringLiteral("Для разблокирования пропуска используйте кнопку \"Разблокировать\"!"), this);
            else
                passes::updateLevel(MainDM->pFIBdbUrv, tr, CliN, SpinLevel->value());
        }
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollback();
        core::reportException(e);
        return false;
    }
    FExp = FLevel = FPhoto = false;
    return true;
}

bool TFUserCard::BBSaveClick()
{
    if (!checkInput())
        return false;
    if (!savePerson())
        return false;
    const bool cardSaved = saveCardPart();
    CDep = chosenDep();
    CJob = chosenJob();
    Kind = chosenKind();
    if (!cardSaved)
        return false;
    core::showInformation(QStringLiteral("Запись выполнена."), this);
    return true;
}
