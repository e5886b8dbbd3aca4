/*
 * Runs the settings dialog, whose values come from MainDM's QBound and QParam rows, the settings
 * file and the office globals. loadValues spreads them over the tabs; BBSaveClick writes them back
 * step by step and renews the globals as it goes, so a failing step leaves the earlier ones
 * stored. The page of user kinds works apart from that button: its grid posts each row by itself
 * through its own transaction. MainDM must exist when the dialog is created. closeDown drops
 * unfinished work and closes the shared datasets, whichever way the dialog ends.
 */
#include "core/TFFactors.h"

#include "common/widgets/QuietEnd.h"
#include "common/widgets/WholeDates.h"
#include "common/widgets/GridKit.h"
#include "common/DayCount.h"
#include "common/IniFile.h"
#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "core/Factors.h"
#include "common/widgets/FormPlacement.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "common/widgets/Help.h"
#include "core/IniKeys.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The settings file section under which the window's placement is kept; reading and saving it must
// use the same name.
const QString kSection = QStringLiteral("TFFactors");
// The flag columns hold these texts. A test compares with kYes only, so an empty or null flag
// counts as off.
const QString kYes = QStringLiteral("1");
const QString kNo = QStringLiteral("0");

QString flag(bool on) { return on ? kYes : kNo; }

// A time of day as the date-time columns keep it: on the zero date.
QDateTime timeValue(const QTime &t) { return QDateTime(QDate(1899, 12, 30), t); }
// A null column reads as 00:00, so in the boxes it looks the same as a stored midnight; saveBound
// treats the two as equal as well.
QTime timeOf(const QVariant &v) { return v.isNull() ? QTime(0, 0) : v.toDateTime().time(); }
// On the zero date only the fraction of a day is left: 06:00 gives 0.25.
double dayCountOf(const QTime &t) { return common::toDayCount(timeValue(t)); }

QTimeEdit *makeTime(QWidget *parent, const QString &name)
{
    auto *e = new QTimeEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("HH:mm"));
    common::typeWholeTimes(e);
    return e;
}

QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

// The id is what the rest of the class works with: loading finds the button by it and saving reads
// checkedId(). Some ids are also an array index or an enum value, so changing one changes what is
// stored, while a caption may change freely.
QRadioButton *addRadio(QButtonGroup *group, QLayout *lay, QWidget *parent, const QString &caption, int id)
{
    auto *rb = new QRadioButton(caption, parent);
    group->addButton(rb, id);
    lay->addWidget(rb);
    return rb;
}

} // namespace

TFFactors::TFFactors(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFactors"));
    setWindowTitle(QStringLiteral("Параметры"));
    core::setHelpContext(this, 106);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The kinds dataset comes first: the dismissal kind's box lists its rows.
    QWidget *kinds = buildKindsPage();
    // The order of these calls fixes the tab numbers. The kinds page is built first but added
    // last, so the update page has index 3, which the constructor uses below.
    PageControl->addTab(buildGeneralPage(), QStringLiteral("    Общие    "));
    PageControl->addTab(buildTimePage(), QStringLiteral(" Рабочее время "));
    PageControl->addTab(buildReportsPage(), QStringLiteral("    Отчёты     "));
    PageControl->addTab(buildUpdatePage(), QStringLiteral("  Обновление  "));
    PageControl->addTab(kinds, QStringLiteral(" Типы пользователей "));

    BBSave = core::makeButton(this, QStringLiteral("BBSave"), QStringLiteral("Сохранить"));
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));
    QHBoxLayout *buttons = core::buttonRow({}, {BBSave, BBExit});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl, 1);
    lay->addLayout(buttons);
    resize(640, 520);
    // Comes after resize(), so a remembered placement wins over the default size.
    core::restorePlacement(this, GIniFile, kSection);

    connect(BBSave, &QPushButton::clicked, this, &TFFactors::BBSaveClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);

    // Needs all pages built, since it fills widgets on four of them.
    loadValues();
    // Only the first operator sees the update page. For the others its widgets still exist and are
    // loaded, so a save writes the loaded update mode back instead of losing it.
    PageControl->setTabVisible(3, core::rights::operatorIsFirst());
    PageControl->setCurrentIndex(0);
}

TFFactors::~TFFactors()
{
    // Covers a dialog that is destroyed without done() having run. After done() this call returns
    // at once. It stands in the destructor's body because closeDown still needs the dataset, its
    // transaction and the window.
    closeDown();
    common::quietEnd(this);
}

QWidget *TFFactors::buildGeneralPage()
{
    auto *page = new QWidget;
    auto *photoBox = new QGroupBox(QStringLiteral("При назначении фотографий использовать"), page);
    auto *photoLay = new QVBoxLayout(photoBox);
    RGPhoto = new QButtonGroup(this);
    RGPhoto->setObjectName(QStringLiteral("RGPhoto"));
    // The ids 1 to 3 are the values of GPhotoMode; with no button checked, checkedId() is -1 and
    // the save stores 0.
    addRadio(RGPhoto, photoLay, photoBox, QStringLiteral("Фотоаппарат"), 1);
    addRadio(RGPhoto, photoLay, photoBox, QStringLiteral("Сканер"), 2);
    addRadio(RGPhoto, photoLay, photoBox, QStringLiteral("Видеокамеру"), 3);

    GBService = new QGroupBox(QStringLiteral("Для работы с устройством использовать "), page);
    GBService->setObjectName(QStringLiteral("GBService"));
    auto *serviceLay = new QVBoxLayout(GBService);
    RGService = new QButtonGroup(this);
    RGService->setObjectName(QStringLiteral("RGService"));
    addRadio(RGService, serviceLay, GBService, QStringLiteral("Twain-драйвер"), 0);
    addRadio(RGService, serviceLay, GBService, QStringLiteral("Службу WIA"), 1);
    addRadio(RGService, serviceLay, GBService, QStringLiteral("DirectShow"), 2);
    // The service box makes sense only with a photo source, so it stays hidden until one is
    // checked, by the user or by loadValues.
    GBService->setVisible(false);
    connect(RGPhoto, &QButtonGroup::idToggled, this, [this] { GBService->setVisible(RGPhoto->checkedId() > 0); });

    auto *fireBox = new QGroupBox(QStringLiteral("При увольнении"), page);
    ComboTip = new QComboBox(fireBox);
    ComboTip->setObjectName(QStringLiteral("ComboTip"));
    auto *fireLay = new QFormLayout(fireBox);
    fireLay->addRow(QStringLiteral("Присваивать сотруднику тип пользователя:"), ComboTip);
    // Works here only because buildKindsPage has already created and opened QCliTp.
    fillKindsCombo();

    ChManual = new QCheckBox(QStringLiteral("Разрешить ручной ввод кода карты при выдаче/замене пропусков"), page);
    ChManual->setObjectName(QStringLiteral("ChManual"));

    auto *top = new QHBoxLayout;
    top->addWidget(photoBox);
    top->addWidget(GBService);
    auto *lay = new QVBoxLayout(page);
    lay->addLayout(top);
    lay->addWidget(fireBox);
    lay->addWidget(ChManual);
    lay->addStretch(1);
    return page;
}

QWidget *TFFactors::buildTimePage()
{
    using core::factors::NotationMaxLength;
    auto *page = new QWidget;
    auto *nmBox = new QGroupBox(QStringLiteral("Краткие обозначения видов рабочего времени"), page);
    auto *nm = new QFormLayout(nmBox);
    ENmDay = makeEdit(nmBox, QStringLiteral("ENmDay"), NotationMaxLength);
    ENmOver = makeEdit(nmBox, QStringLiteral("ENmOver"), NotationMaxLength);
    ENmNight = makeEdit(nmBox, QStringLiteral("ENmNight"), NotationMaxLength);
    ENmEv = makeEdit(nmBox, QStringLiteral("ENmEv"), NotationMaxLength);
    ENmWEnd = makeEdit(nmBox, QStringLiteral("ENmWEnd"), NotationMaxLength);
    ENmNN = makeEdit(nmBox, QStringLiteral("ENmNN"), NotationMaxLength);
    ENmNUV = makeEdit(nmBox, QStringLiteral("ENmNUV"), NotationMaxLength);
    nm->addRow(QStringLiteral("Явки:"), ENmDay);
    nm->addRow(QStringLiteral("Сверхурочные часы работы:"), ENmOver);
    nm->addRow(QStringLiteral("Часы работы в ночное время:"), ENmNight);
    nm->addRow(QStringLiteral("Часы работы в дополнительное льготное время:"), ENmEv);
    nm->addRow(QStringLiteral("Выходные еженедельные, праздничные и нерабочие дни:"), ENmWEnd);
    nm->addRow(QStringLiteral("Неявки по невыясн.причинам:"), ENmNN);
    nm->addRow(QStringLiteral("Неоплачиваемые увольнительные:"), ENmNUV);

    auto *nightBox = new QGroupBox(QStringLiteral("Ночные часы"), page);
    ChNight = new QCheckBox(QStringLiteral("Учитывать"), nightBox);
    ChNight->setObjectName(QStringLiteral("ChNight"));
    TENBeg = makeTime(nightBox, QStringLiteral("TENBeg"));
    TENAll = makeTime(nightBox, QStringLiteral("TENAll"));
    ENEnd = new QLineEdit(nightBox);
    ENEnd->setObjectName(QStringLiteral("ENEnd"));
    // The end of the period is computed from its beginning and length and is not stored, so the
    // user cannot type it.
    ENEnd->setReadOnly(true);
    auto *night = new QHBoxLayout(nightBox);
    night->addWidget(ChNight);
    night->addWidget(new QLabel(QStringLiteral("начиная с"), nightBox));
    night->addWidget(TENBeg);
    night->addWidget(new QLabel(QStringLiteral("всего"), nightBox));
    night->addWidget(TENAll);
    night->addWidget(new QLabel(QStringLiteral("по"), nightBox));
    night->addWidget(ENEnd);

    auto *evenBox = new QGroupBox(QStringLiteral("Дополнительные льготные часы"), page);
    ChEven = new QCheckBox(QStringLiteral("Учитывать"), evenBox);
    ChEven->setObjectName(QStringLiteral("ChEven"));
    EEName = makeEdit(evenBox, QStringLiteral("EEName"), core::factors::EveningNameMaxLength);
    TEEBeg = makeTime(evenBox, QStringLiteral("TEEBeg"));
    TEEAll = makeTime(evenBox, QStringLiteral("TEEAll"));
    EEEnd = new QLineEdit(evenBox);
    EEEnd->setObjectName(QStringLiteral("EEEnd"));
    EEEnd->setReadOnly(true);
    auto *even = new QGridLayout(evenBox);
    even->addWidget(ChEven, 0, 0);
    even->addWidget(new QLabel(QStringLiteral("Краткое наименование"), evenBox), 0, 1);
    even->addWidget(EEName, 0, 2, 1, 5);
    even->addWidget(new QLabel(QStringLiteral("начиная с"), evenBox), 1, 1);
    even->addWidget(TEEBeg, 1, 2);
    even->addWidget(new QLabel(QStringLiteral("всего"), evenBox), 1, 3);
    even->addWidget(TEEAll, 1, 4);
    even->addWidget(new QLabel(QStringLiteral("по"), evenBox), 1, 5);
    even->addWidget(EEEnd, 1, 6);

    // All four boxes share one handler that renews both ends. It runs on each change of a time and
    // once more when the editing of a box is finished.
    for (QTimeEdit *te : {TENBeg, TENAll, TEEBeg, TEEAll}) {
        connect(te, &QTimeEdit::timeChanged, this, &TFFactors::updateEnds);
        connect(te, &QTimeEdit::editingFinished, this, &TFFactors::updateEnds);
    }

    auto *dinBox = new QGroupBox(
        QStringLiteral("При \"плавающем\" обеденном перерыве считать что сотрудник может выйти на обед"), page);
    auto *dinLay = new QHBoxLayout(dinBox);
    RGDin = new QButtonGroup(this);
    RGDin->setObjectName(QStringLiteral("RGDin"));
    // The id follows GMultiDin: 0 for one lunch exit, 1 for several.
    addRadio(RGDin, dinLay, dinBox, QStringLiteral("только один раз"), 0);
    addRadio(RGDin, dinLay, dinBox, QStringLiteral("несколько раз"), 1);

    ChNoOut = new QCheckBox(QStringLiteral("При отсутствии последнего выхода засчитывать прогул"), page);
    ChNoOut->setObjectName(QStringLiteral("ChNoOut"));

    auto *lay = new QVBoxLayout(page);
    lay->addWidget(nmBox);
    lay->addWidget(nightBox);
    lay->addWidget(evenBox);
    lay->addWidget(dinBox);
    lay->addWidget(ChNoOut);
    lay->addStretch(1);
    return page;
}

QWidget *TFFactors::buildReportsPage()
{
    auto *page = new QWidget;
    auto *langBox = new QGroupBox(QStringLiteral("Язык отчетов:"), page);
    auto *langLay = new QHBoxLayout(langBox);
    RGLang = new QButtonGroup(this);
    RGLang->setObjectName(QStringLiteral("RGLang"));
    addRadio(RGLang, langLay, langBox, QStringLiteral("русский"), 0);
    addRadio(RGLang, langLay, langBox, QStringLiteral("украинский"), 1);

    auto *pathBox = new QGroupBox(QStringLiteral("Путь к выходным документам"), page);
    EReportsPath = new QLineEdit(pathBox);
    EReportsPath->setObjectName(QStringLiteral("EReportsPath"));
    auto *browse = new QToolButton(pathBox);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), EReportsPath->text());
        // An empty result means that the user cancelled; the path already there is kept.
        if (!dir.isEmpty())
            EReportsPath->setText(dir);
    });
    auto *pathLay = new QHBoxLayout(pathBox);
    pathLay->addWidget(EReportsPath, 1);
    pathLay->addWidget(browse);

    auto *sortBox = new QGroupBox(QStringLiteral("Порядок сортировки"), page);
    auto *sortLay = new QHBoxLayout(sortBox);
    RGSort = new QButtonGroup(this);
    RGSort->setObjectName(QStringLiteral("RGSort"));
    addRadio(RGSort, sortLay, sortBox, QStringLiteral("По ФИО"), 0);
    addRadio(RGSort, sortLay, sortBox, QStringLiteral("По табельному номеру"), 1);

    ComboTab = new QComboBox(page);
    ComboTab->setObjectName(QStringLiteral("ComboTab"));
    if (MainDM) {
        // The text shown is NAIM_K, while CODE goes into the item's data. Loading and saving use
        // the code, so the order or a renaming of the reports does not matter to the stored
        // choice.
        db::Query q(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel,
                    QStringLiteral("select CODE, NAIM_K from TAB_REP\norder by NAIM_K"));
        q.exec();
        while (q.next())
            ComboTab->addItem(q.value(1).toString(), q.value(0).toInt());
        q.close();
    }
    // Adding the first item to an empty box selects it. The reset keeps that from passing for the
    // user's choice when no stored type is found.
    ComboTab->setCurrentIndex(-1);

    auto *lay = new QVBoxLayout(page);
    lay->addWidget(langBox);
    lay->addWidget(pathBox);
    lay->addWidget(sortBox);
    lay->addWidget(new QLabel(QStringLiteral("По нажатию кнопки \"Табель\" открывать окно:"), page));
    lay->addWidget(ComboTab);
    lay->addStretch(1);
    return page;
}

QWidget *TFFactors::buildUpdatePage()
{
    auto *page = new QWidget;
    auto *modeBox = new QGroupBox(QStringLiteral("В случае выхода новой версии программы"), page);
    auto *modeLay = new QVBoxLayout(modeBox);
    RGUpdate = new QButtonGroup(this);
    RGUpdate->setObjectName(QStringLiteral("RGUpdate"));
    // The ids are cast to and from core::factors::UpdateMode, so they must keep the values of that
    // enum.
    addRadio(RGUpdate, modeLay, modeBox, QStringLiteral("не обновлять автоматически"), 0);
    addRadio(RGUpdate, modeLay, modeBox, QStringLiteral("обновлять с HTTP-сервера"), 1);
    addRadio(RGUpdate, modeLay, modeBox, QStringLiteral("обновлять из сетевой папки"), 2);

    EHttpPath = makeEdit(page, QStringLiteral("EHttpPath"), core::factors::UpdatePathMaxLength);
    ENetPath = makeEdit(page, QStringLiteral("ENetPath"), core::factors::UpdatePathMaxLength);
    auto *netBrowse = new QToolButton(page);
    netBrowse->setText(QStringLiteral("..."));
    connect(netBrowse, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), ENetPath->text());
        if (!f.isEmpty())
            ENetPath->setText(f);
    });
    connect(RGUpdate, &QButtonGroup::idToggled, this, &TFFactors::updateModeChanged);
    // The browse button is local to this function, so updateModeChanged cannot reach it and a
    // handler of its own follows the folder mode.
    connect(RGUpdate, &QButtonGroup::idToggled, netBrowse,
            [this, netBrowse] { netBrowse->setEnabled(RGUpdate->checkedId() == 2); });

    auto *http = new QHBoxLayout;
    http->addWidget(new QLabel(QStringLiteral("http://"), page));
    http->addWidget(EHttpPath, 1);
    auto *net = new QHBoxLayout;
    net->addWidget(ENetPath, 1);
    net->addWidget(netBrowse);
    auto *lay = new QVBoxLayout(page);
    lay->addWidget(modeBox);
    lay->addWidget(new QLabel(QStringLiteral("Путь к файлу обновлений на HTTP-сервере:"), page));
    lay->addLayout(http);
    lay->addWidget(new QLabel(QStringLiteral("Сетевой путь к файлу обновлений:"), page));
    lay->addLayout(net);
    lay->addStretch(1);
    // No mode is checked yet, so checkedId() is -1 and both path boxes start disabled. The browse
    // button needs the line below, as its handler runs only when a mode is toggled.
    updateModeChanged();
    netBrowse->setEnabled(false);
    return page;
}

QWidget *TFFactors::buildKindsPage()
{
    auto *page = new QWidget;
    // Kinds are read through the shared select transaction but written through this one, so their
    // changes do not mix with the rest of the dialog.
    m_trCliTp = std::make_unique<db::Transaction>(MainDM->pFIBdbUrv, db::TransactionParams::update());
    QCliTp = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    QCliTp->setObjectName(QStringLiteral("QCliTp"));
    // The "order by" must stay alone on the last line: sortKinds replaces exactly that line.
    QCliTp->setSelectSql(QStringLiteral("select CLI_KIND, KIND_OPIS, INDICATION from CLITYPES\norder by INDICATION"));
    // The database gives the key of a new kind.
    QCliTp->setInsertSql(QStringLiteral(
        "insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (0, :KIND_OPIS, :INDICATION)"));
    // The row is found by the key it had when read, through the OLD_ parameter, and the key itself
    // is never among the columns set.
    QCliTp->setUpdateSql(QStringLiteral(
        "update CLITYPES set KIND_OPIS = :KIND_OPIS, INDICATION = :INDICATION where CLI_KIND = :OLD_CLI_KIND"));
    QCliTp->setDeleteSql(QStringLiteral("delete from CLITYPES where CLI_KIND = :OLD_CLI_KIND"));
    QCliTp->setKeyField(QStringLiteral("CLI_KIND"));
    QCliTp->setUpdateTransaction(m_trCliTp.get(), true);
    QCliTp->setDisplayLabel(QStringLiteral("KIND_OPIS"), QStringLiteral("Тип"));
    QCliTp->setDisplayLabel(QStringLiteral("INDICATION"), QStringLiteral("Использовать"));

    // The dataset has left its Insert state when afterPost runs, so beforePost notes it here. The
    // flag is shared by both handlers and outlives this function together with them.
    auto inserting = std::make_shared<bool>(false);
    // Returning false refuses the post. The name is tested without surrounding blanks but measured
    // with them, and the use must be one of the two values the grid's lookup column offers.
    QCliTp->beforePost = [this, inserting](db::DataSet &ds) {
        const QString name = ds.field(QStringLiteral("KIND_OPIS")).toString();
        const QString use = ds.field(QStringLiteral("INDICATION")).toString();
        QString refused;
        if (name.trimmed().isEmpty())
            refused = QStringLiteral("Не указано наименование типа пользователя!");
        else if (name.size() > core::factors::KindNameMaxLength)
            refused = QStringLiteral("Наименование типа пользователя длиннее %1 символов!")
                          .arg(core::factors::KindNameMaxLength);
        else if (use != u"1" && use != u"4")
            refused = QStringLiteral("Не указано, для кого используется тип пользователя!");
        if (!refused.isEmpty()) {
            core::showWarning(refused, this);
            return false;
        }
        *inserting = ds.state() == db::DataSet::State::Insert;
        return true;
    };
    QCliTp->afterPost = [this, inserting](db::DataSet &ds) {
        if (*inserting) {
            // Show the key the database has given the new row.
            *inserting = false;
            // The insert sends 0 as the key and the database replaces it. Update and delete find
            // their row by that key, so the new row must be read again before it can be edited
            // further.
            ds.close();
            ds.open();
        }
        // The dismissal kind's box holds copies of the rows, so it is filled again after each post
        // and each deletion.
        fillKindsCombo();
    };
    // Answering no returns false, which keeps the row.
    QCliTp->beforeDelete = [this](db::DataSet &) { return core::askYesNo(QStringLiteral("Удалить запись?"), this); };
    QCliTp->afterDelete = [this](db::DataSet &) { fillKindsCombo(); };
    QCliTp->open();

    GridCliTp = new QTableView(page);
    GridCliTp->setObjectName(QStringLiteral("GridCliTp"));
    gridkit::keepColumnsOnClick(GridCliTp);
    GridCliTp->setModel(QCliTp);
    // The key stays in the dataset for the statements above, but the user can neither see nor
    // change it.
    GridCliTp->setColumnHidden(QCliTp->fieldIndex(QStringLiteral("CLI_KIND")), true);
    GridCliTp->setItemDelegateForColumn(QCliTp->fieldIndex(QStringLiteral("KIND_OPIS")), new gridkit::TextDelegate(core::factors::KindNameMaxLength, GridCliTp));
    // Shows words for the stored "1" and "4"; a further value would have to be added here and in
    // the test of beforePost.
    GridCliTp->setItemDelegateForColumn(QCliTp->fieldIndex(QStringLiteral("INDICATION")),
                                        new gridkit::LookupDelegate({{kYes, QStringLiteral("для штатных сотрудников")}, {QStringLiteral("4"), QStringLiteral("для посетителей")}}, GridCliTp));
    GridCliTp->setColumnWidth(QCliTp->fieldIndex(QStringLiteral("KIND_OPIS")), 320);
    GridCliTp->horizontalHeader()->setStretchLastSection(true);
    GridCliTp->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridkit::bindCurrentRow(GridCliTp, QCliTp);
    gridkit::postOnEnter(GridCliTp, QCliTp);
    // A header section has the number of its field because the grid shows the dataset's columns in
    // field order; the hidden key column keeps its number too. sortKinds decides which fields can
    // be sorted by.
    connect(GridCliTp->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QStringList names = QCliTp->fieldNames();
        if (section >= 0 && section < names.size())
            sortKinds(names.at(section));
    });

    NavCliTp = new core::DbNavigator(QCliTp, core::DbNavigator::All, page);
    auto *lay = new QVBoxLayout(page);
    lay->addWidget(GridCliTp, 1);
    lay->addWidget(NavCliTp);
    return page;
}

int TFFactors::comboKey(const QComboBox *combo)
{
    // An empty choice gives -1. Without the test, the missing item data would turn into 0 and
    // could be taken for a real key.
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

void TFFactors::sortKinds(const QString &field)
{
    const QString f = field.toUpper();
    // The name goes straight into the SQL text, so only these two columns are let through; a click
    // on another column does nothing.
    if (f != u"KIND_OPIS" && f != u"INDICATION")
        return;
    try {
        // A row being edited is posted first, because reopening the dataset would lose it. If the
        // post is refused, the sorting is given up and the row stays open for correction.
        if (!QCliTp->isOpen() || (QCliTp->state() != db::DataSet::State::Browse && !QCliTp->post()))
            return;
        QCliTp->setSelectSqlLine(int(QCliTp->selectSqlLines().size()) - 1, QStringLiteral("order by ") + f);
        QCliTp->close();
        QCliTp->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

void TFFactors::fillKindsCombo()
{
    if (!ComboTip || !QCliTp)
        return;
    // The choice is remembered by key, not by position, as rows may have been added, removed or
    // sorted differently. If the chosen kind was deleted, findData() gives -1 and the box ends up
    // with no choice.
    const int key = comboKey(ComboTip);
    ComboTip->clear();
    for (int r = 0; r < QCliTp->recordCount(); ++r) {
        const QVariant kind = QCliTp->fieldAt(r, QStringLiteral("CLI_KIND"));
        // A row without a real key is skipped, since a key of 0 or null could not be stored as the
        // dismissal kind.
        if (!kind.isNull() && kind.toInt() != 0)
            ComboTip->addItem(QCliTp->fieldAt(r, QStringLiteral("KIND_OPIS")).toString(), kind.toInt());
    }
    ComboTip->setCurrentIndex(ComboTip->findData(key));
}

void TFFactors::updateEnds()
{
    // Times go in as fractions of a day: 22:00 and a length of 08:00 give about 0.917 and 0.333.
    // Their sum, 1.25, lies past midnight, so the end falls on the next day.
    ENEnd->setText(core::factors::endTimeText(dayCountOf(TENBeg->time()), dayCountOf(TENAll->time())));
    EEEnd->setText(core::factors::endTimeText(dayCountOf(TEEBeg->time()), dayCountOf(TEEAll->time())));
}

void TFFactors::updateModeChanged()
{
    // Only the path of the chosen mode can be edited; mode 0 and no mode at all disable both
    // boxes.
    EHttpPath->setEnabled(RGUpdate->checkedId() == 1);
    ENetPath->setEnabled(RGUpdate->checkedId() == 2);
}

void TFFactors::loadValues()
{
    db::DataSet *bound = MainDM->QBound;
    db::DataSet *param = MainDM->QParam;
    // The datasets are shared and closed again by closeDown, so each new dialog normally opens
    // them afresh.
    if (!bound->isOpen())
        bound->open();
    if (!param->isOpen())
        param->open();

    // Without a row the widgets keep their initial values, and saveBound then has nothing to write
    // either.
    if (!bound->isEmpty()) {
        ChNight->setChecked(bound->field(QStringLiteral("FNIGHT")).toString() == kYes);
        TENBeg->setTime(timeOf(bound->field(QStringLiteral("NBEG"))));
        TENAll->setTime(timeOf(bound->field(QStringLiteral("NALL"))));
        ChEven->setChecked(bound->field(QStringLiteral("FEVEN")).toString() == kYes);
        EEName->setText(bound->field(QStringLiteral("ENAME")).toString());
        TEEBeg->setTime(timeOf(bound->field(QStringLiteral("EBEG"))));
        TEEAll->setTime(timeOf(bound->field(QStringLiteral("EALL"))));
        ChNoOut->setChecked(bound->field(QStringLiteral("FNOOUT")).toString() == kYes);
    }
    // Called directly because a stored time equal to the one already in the box sends no
    // timeChanged, and the end would stay blank.
    updateEnds();

    if (!param->isEmpty()) {
        const QVariant tfire = param->field(QStringLiteral("TFIRE"));
        // Both a null TFIRE and a kind that is no longer in the list leave the box empty. A save
        // with an empty box does not touch the stored value.
        ComboTip->setCurrentIndex(tfire.isNull() ? -1 : ComboTip->findData(tfire.toInt()));
        // The button ids run against the flag: "1" selects id 0, Russian, and any other content,
        // null included, selects id 1.
        RGLang->button(param->field(QStringLiteral("RULANG")).toString() == kYes ? 0 : 1)->setChecked(true);
        ENmDay->setText(param->field(QStringLiteral("NMDAY")).toString());
        ENmEv->setText(param->field(QStringLiteral("NMEV")).toString());
        ENmNight->setText(param->field(QStringLiteral("NMNIGHT")).toString());
        ENmOver->setText(param->field(QStringLiteral("NMOVER")).toString());
        ENmWEnd->setText(param->field(QStringLiteral("NMWEND")).toString());
        ENmNN->setText(param->field(QStringLiteral("NMNN")).toString());
        ENmNUV->setText(param->field(QStringLiteral("NMNUV")).toString());
        // One column keeps the path for both update modes, so the mode must be known before the
        // path can go into the right box. With updating off neither box gets it.
        const auto mode = core::factors::updateModeOf(param->field(QStringLiteral("DOUPDATE")).toString());
        const QString path = param->field(QStringLiteral("NEWVERSIONPASS")).toString();
        RGUpdate->button(int(mode))->setChecked(true);
        if (mode == core::factors::UpdateMode::Http)
            EHttpPath->setText(path);
        else if (mode == core::factors::UpdateMode::Folder)
            ENetPath->setText(path);
    }

    RGDin->button(GMultiDin ? 1 : 0)->setChecked(true);
    // The range test guards the lookup: for another id button() returns null. A mode outside 1 to
    // 3 leaves the group unchecked and the service box hidden.
    if (GPhotoMode >= 1 && GPhotoMode <= 3)
        RGPhoto->button(GPhotoMode)->setChecked(true);

    const core::factors::FileSettings fs = GIniFile ? core::factors::readFileSettings(*GIniFile)
                                                    : core::factors::FileSettings();
    // A service name that matches none of the three leaves the group unchecked, and the save then
    // passes no service name of its own.
    if (fs.service == u"WIA")
        RGService->button(1)->setChecked(true);
    else if (fs.service == u"TWAIN")
        RGService->button(0)->setChecked(true);
    else if (fs.service == u"DShow")
        RGService->button(2)->setChecked(true);
    ChManual->setChecked(fs.manualEntry);
    EReportsPath->setText(GReportsPath);
    RGSort->button(fs.sortByTabN ? 1 : 0)->setChecked(true);
    // findData() gives -1 for a report type that no longer exists, which empties the box.
    ComboTab->setCurrentIndex(ComboTab->findData(fs.tabType));
}

// Writes the hours' settings and returns true also when there is no row to write, so that
// BBSaveClick goes on. False means that the post was refused or failed, and the globals then keep
// their former values.
bool TFFactors::saveBound()
{
    db::DataSet *bound = MainDM->QBound;
    if (!bound->isOpen() || bound->isEmpty())
        return true;
    struct Change
    {
        QString field;
        QVariant value;
    };
    // Only differences from the row are collected here and set afterwards, so untouched fields are
    // not assigned again.
    QList<Change> changes;
    // The stored flag is compared as on or off, not as text: null with an unchecked box is no
    // change and stays null.
    auto flagField = [&](const QString &f, bool on) {
        if ((bound->field(f).toString() == kYes) != on)
            changes.append({f, flag(on)});
    };
    // Only the time of day counts. A column that holds 22:00 on another date is equal to 22:00 in
    // the box and is not rewritten.
    auto timeField = [&](const QString &f, const QTime &t) {
        if (timeOf(bound->field(f)) != t)
            changes.append({f, timeValue(t)});
    };
    flagField(QStringLiteral("FNIGHT"), ChNight->isChecked());
    timeField(QStringLiteral("NBEG"), TENBeg->time());
    timeField(QStringLiteral("NALL"), TENAll->time());
    flagField(QStringLiteral("FEVEN"), ChEven->isChecked());
    timeField(QStringLiteral("EBEG"), TEEBeg->time());
    timeField(QStringLiteral("EALL"), TEEAll->time());
    if (bound->field(QStringLiteral("ENAME")).toString() != EEName->text())
        changes.append({QStringLiteral("ENAME"), EEName->text()});
    flagField(QStringLiteral("FNOOUT"), ChNoOut->isChecked());

    try {
        for (const Change &c : std::as_const(changes))
            bound->setField(c.field, c.value);
        if (!bound->post())
            return false;
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }
    // The globals are read back from the posted row and not from the widgets, so they follow what
    // the dataset holds.
    GNightOn = bound->field(QStringLiteral("FNIGHT")).toString() == kYes;
    GEvenOn = bound->field(QStringLiteral("FEVEN")).toString() == kYes;
    GNoOutTruancy = bound->field(QStringLiteral("FNOOUT")).toString() == kYes;
    GNightBeg = bound->dayCount(QStringLiteral("NBEG"));
    GNightLen = core::factors::timeOfDay(bound->dayCount(QStringLiteral("NALL")));
    GEvenBeg = bound->dayCount(QStringLiteral("EBEG"));
    GEvenLen = core::factors::timeOfDay(bound->dayCount(QStringLiteral("EALL")));
    GEvenName = bound->field(QStringLiteral("ENAME")).toString();
    return true;
}

// Works like saveBound for the parameters row: changed fields only, true without a row, and
// globals renewed only after a successful post. It does not handle the update mode, its path or
// the lunch rule, which BBSaveClick writes itself.
bool TFFactors::saveParam()
{
    db::DataSet *param = MainDM->QParam;
    if (!param->isOpen() || param->isEmpty())
        return true;
    try {
        const int kind = comboKey(ComboTip);
        const QVariant tfire = param->field(QStringLiteral("TFIRE"));
        // With nothing chosen kind is -1 and the stored TFIRE stays; the save cannot empty it.
        if (kind >= 0 && (tfire.isNull() || tfire.toInt() != kind))
            param->setField(QStringLiteral("TFIRE"), kind);
        // The id is turned round on the way back: id 0, Russian, is stored as "1", the reverse of
        // what loadValues does.
        const bool russian = RGLang->checkedId() == 0;
        if ((param->field(QStringLiteral("RULANG")).toString() == kYes) != russian)
            param->setField(QStringLiteral("RULANG"), flag(russian));
        const std::pair<const char16_t *, QLineEdit *> notations[] = {
            {u"NMDAY", ENmDay}, {u"NMEV", ENmEv},   {u"NMNIGHT", ENmNight}, {u"NMOVER", ENmOver},
            {u"NMWEND", ENmWEnd}, {u"NMNN", ENmNN}, {u"NMNUV", ENmNUV}};
        // Pairs each column with its box, so a new notation needs one more entry here, and its
        // line in loadValues.
        for (const auto &[name, edit] : notations) {
            const QString f = QString::fromUtf16(name);
            if (param->field(f).toString() != edit->text())
                param->setField(f, edit->text());
        }
        if (!param->post())
            return false;
    } catch (const std::exception &e) {
        core::reportException(e);
        return false;
    }
    GRusLang = param->field(QStringLiteral("RULANG")).toString() == kYes;
    GNmWEnd = param->field(QStringLiteral("NMWEND")).toString();
    const QVariant tfire = param->field(QStringLiteral("TFIRE"));
    // A row without a dismissal kind makes the program work with kind 4, although the box shows no
    // choice.
    GFireKind = tfire.isNull() ? 4 : tfire.toInt();
    // An empty box leaves the former name in the global instead of blanking it.
    if (!ComboTip->currentText().isEmpty())
        GFireKindName = ComboTip->currentText();
    return true;
}

// Saves in steps and leaves the dialog open afterwards. The order matters: a failure in one of the
// database steps ends the method, so later steps are not tried, but what was stored before stays.
void TFFactors::BBSaveClick()
{
    if (!MainDM)
        return;
    // The night and evening hours, then the parameters row.
    if (!saveBound() || !saveParam())
        return;

    // The reports' settings: timesheet type, reports folder, sorting.
    core::factors::FileSettings fs;
    fs.tabType = comboKey(ComboTab);
    fs.reportsPath = EReportsPath->text();
    fs.sortByTabN = RGSort->checkedId() == 1;
    // A failed write to the settings file does not stop the save. The result is carried along and
    // reported once at the end; having no settings file counts as success.
    bool written = !GIniFile || core::factors::writeReportSettings(*GIniFile, fs);
    // A notice only: the save goes on without a dismissal kind.
    if (ComboTip->currentText().isEmpty())
        core::showInformation(QStringLiteral("Не указан тип пользователя, присваиваемый сотруднику при увольнении! "
                                             "Это может привести к некорректной работе отчетов!"),
                              this);
    // An empty path leaves the running program with its former reports folder. Otherwise the
    // global gets a trailing separator, while fs keeps the path as typed.
    if (!fs.reportsPath.isEmpty())
        GReportsPath = core::factors::withTrailingSeparator(fs.reportsPath);

    // The update mode and the lunch rule.
    if (RGUpdate->checkedId() < 0)
        RGUpdate->button(0)->setChecked(true);
    // The step above has checked "do not update" if no mode was checked, so the id is 0, 1 or 2
    // and the cast gives a real mode.
    const auto mode = core::factors::UpdateMode(RGUpdate->checkedId());
    const bool multiDin = RGDin->checkedId() == 1;
    try {
        db::Transaction tr(MainDM->pFIBdbUrv);
        db::TransactionGuard guard(tr);
        // The statement has no where clause, so it sets these columns in each row of KORV_PARAMS.
        db::Query q(MainDM->pFIBdbUrv, tr,
                    QStringLiteral("update KORV_PARAMS set DOUPDATE = :pDoUpdate, NEWVERSIONPASS = :pPath, "
                                   "MULTIDIN = :pMultiDin"));
        q.setParam(QStringLiteral("pDoUpdate"), core::factors::doUpdateText(mode));
        q.setParam(QStringLiteral("pPath"), core::factors::newVersionPass(mode, EHttpPath->text(), ENetPath->text()));
        q.setParam(QStringLiteral("pMultiDin"), flag(multiDin));
        q.exec();
        // Commit is the last step of the block. If something above throws, it is not reached, and
        // the catch leaves the method before GMultiDin and the photo settings change.
        guard.commit();
    } catch (const std::exception &e) {
        core::reportException(e);
        return;
    }
    // Only one path is stored, that of the chosen mode. Clearing the other box shows the user what
    // the next opening of the dialog will show.
    if (mode != core::factors::UpdateMode::Http)
        EHttpPath->clear();
    if (mode != core::factors::UpdateMode::Folder)
        ENetPath->clear();
    GMultiDin = multiDin;

    // The photo source and manual card codes.
    fs.photoMode = qMax(0, RGPhoto->checkedId());
    // The index is the button id of RGService: 0 TWAIN, 1 WIA, 2 DShow. loadValues compares with
    // the same spellings, so both places must change together.
    static const char16_t *services[] = {u"TWAIN", u"WIA", u"DShow"};
    if (RGService->checkedId() >= 0)
        fs.service = QString::fromUtf16(services[RGService->checkedId()]);
    fs.manualEntry = ChManual->isChecked();
    // The write stands before "&& written" on purpose: the other way round, a failed write of the
    // report settings would skip the photo settings.
    written = (!GIniFile || core::factors::writePhotoSettings(*GIniFile, fs)) && written;
    GPhotoMode = fs.photoMode;
    GManualEntry = fs.manualEntry;
    // written can be false only when GIniFile is set, so its path may be used here without a test.
    if (!written)
        core::showError(QStringLiteral("Не удалось записать файл настроек ") + GIniFile->path(), this);
}

// Accepting, rejecting and closing the window all come through here. closeDown goes first, while
// the window is still open, so that its placement can be saved.
void TFFactors::done(int r)
{
    closeDown();
    QDialog::done(r);
}

void TFFactors::closeDown()
{
    if (m_closed)
        return;
    // Set before the work starts, so an error below does not lead to a second attempt from the
    // destructor.
    m_closed = true;
    try {
        // An unfinished edit is cancelled in the dataset before its transaction is rolled back.
        if (QCliTp && QCliTp->state() != db::DataSet::State::Browse)
            QCliTp->cancel();
        // Each post of the kinds committed itself: what is left is unfinished and goes.
        if (m_trCliTp)
            m_trCliTp->rollback();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
    // Edits of the parameters that were not saved are dropped with them.
    if (MainDM) {
        MainDM->QParam->close();
        MainDM->QBound->close();
    }
    // Stands outside the try block, so the placement is saved even if the cancel or the rollback
    // has thrown.
    core::savePlacement(this, GIniFile, kSection);
}
