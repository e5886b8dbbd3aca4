/*
 * Runs one dialog for two catalogues, departments and jobs, with the kind choosing the table, key
 * and wording. The constructor builds the SQL and binds the dataset Q to the grid and the
 * navigator; beforePost and beforeDelete check changes before they are written on the window's own
 * transaction. A successful search leaves its term for the next-match command, and the bulk copy
 * carries a saved name into the employee cards. Accepting and rejecting both pass through done(),
 * which settles pending rows, and the destructor reloads the matching shared list in MainDM.
 */
#include "personnel/CatalogueWindow.h"

#include "core/DbNavigator.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"
#include "db/DataSet.h"
#include "db/Transaction.h"
#include "common/widgets/GridKit.h"
#include "personnel/TFFindDJ.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace personnel {

using catalogues::Kind;

namespace {

// The initialisers in texts() are positional, so a new or moved member must be matched there in
// both tables; two swapped strings would still compile.
struct Texts
{
    const char16_t *title, *table, *key, *resultField, *findHint, *bulkMenu, *bulkQuestion, *emptyName,
        *deleteQuestion, *objectName;
    int fullNameLength;
};

// Both tables are static, so the returned reference stays valid after the call. A kind other than
// Department gets the job table.
const Texts &texts(Kind kind)
{
    static const Texts dep{u"Справочник подразделений", u"DEPARTMENT", u"CODE", u"CdDep", u"Найти подразделение",
                           u"Перенести название подразделения в карточки сотрудников",
                           u"Произвести изменение наименования подразделения ",
                           u"Краткое наименование подразделения не может быть пустым!", u"Удалить подразделение?",
                           u"FSprDep", 255};
    static const Texts job{u"Справочник должностей", u"PROFESSION", u"PROFESSION_ID", u"CdJob", u"Найти должность",
                           u"Перенести название должности в карточки сотрудников",
                           u"Произвести изменение наименования должности ",
                           u"Краткое наименование должности не может быть пустым!", u"Удалить должность?",
                           u"FSprJob", 100};
    return kind == Kind::Department ? dep : job;
}

QString s(const char16_t *t)
{
    return QString::fromUtf16(t);
}

} // namespace

CatalogueWindow::CatalogueWindow(Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
{
    const Texts &t = texts(kind);
    setObjectName(s(t.objectName));
    setWindowTitle(s(t.title));
    core::setHelpContext(this, 119);

    // Writes get a transaction of this window's own, while reads use the shared pFIBTrUrvSel, so a
    // rollback here does not undo another window's work.
    m_tr = std::make_unique<db::Transaction>(MainDM->pFIBdbUrv);
    const QString table = s(t.table), key = s(t.key);
    // Serves as the SQL column list and, split on exactly a comma and a space, as the five grid
    // fields. The key is selected separately and is not among the grid fields.
    const QString cols = QStringLiteral("NAME, FULL_NAME, CYPHER, DATE_START, DATE_END");
    Q = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);
    Q->setObjectName(kind == Kind::Department ? QStringLiteral("QDep") : QStringLiteral("QJob"));
    Q->setSelectSql(QStringLiteral("select ") + cols + QStringLiteral(", ") + key + QStringLiteral(" from ") + table
                    + QStringLiteral("\norder by NAME"));
    Q->setInsertSql(QStringLiteral("insert into ") + table + QStringLiteral(" (") + key + QStringLiteral(", ") + cols
                    + QStringLiteral(") values (:") + key
                    + QStringLiteral(", :NAME, :FULL_NAME, :CYPHER, :DATE_START, :DATE_END)"));
    // For departments the condition becomes "where CODE = :OLD_CODE". The key is not among the
    // assigned columns, so an edit cannot renumber a row.
    Q->setUpdateSql(QStringLiteral("update ") + table
                    + QStringLiteral(" set NAME = :NAME, FULL_NAME = :FULL_NAME, CYPHER = :CYPHER, "
                                     "DATE_START = :DATE_START, DATE_END = :DATE_END where ")
                    + key + QStringLiteral(" = :OLD_") + key);
    Q->setDeleteSql(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + key + QStringLiteral(" = :OLD_")
                    + key);
    Q->setRefreshSql(QStringLiteral("select ") + cols + QStringLiteral(", ") + key + QStringLiteral(" from ") + table
                     + QStringLiteral(" where ") + key + QStringLiteral(" = :") + key);
    Q->setKeyField(key);
    // Both catalogues name the same generator for their keys.
    Q->setGenerator(QStringLiteral("GEN_DEPJOB"), key);
    Q->setUpdateTransaction(m_tr.get(), true);
    Q->setDisplayLabel(QStringLiteral("NAME"), QStringLiteral("Краткое наименование"));
    Q->setDisplayLabel(QStringLiteral("FULL_NAME"), QStringLiteral("Полное наименование"));
    Q->setDisplayLabel(QStringLiteral("CYPHER"), QStringLiteral("Код"));
    Q->setDisplayLabel(QStringLiteral("DATE_START"), QStringLiteral("Дата создания"));
    Q->setDisplayLabel(QStringLiteral("DATE_END"), QStringLiteral("Дата упразднения"));
    Q->setMayBeEmpty({QStringLiteral("DATE_START"), QStringLiteral("DATE_END")});   // not known, not abolished
    Q->beforePost = [this](db::DataSet &ds) { return beforePost(ds); };
    Q->beforeDelete = [this](db::DataSet &ds) { return beforeDelete(ds); };

    DBGrid1 = gridkit::makeGrid(this, Q, cols.split(QStringLiteral(", ")), false);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    gridkit::showFields(DBGrid1, Q, cols.split(QStringLiteral(", ")),
                        {{QStringLiteral("NAME"), new gridkit::TextDelegate(64)},
                         {QStringLiteral("FULL_NAME"), new gridkit::TextDelegate(t.fullNameLength)},
                         {QStringLiteral("CYPHER"), new gridkit::TextDelegate(10)},
                         {QStringLiteral("DATE_START"), new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date)},
                         {QStringLiteral("DATE_END"), new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date)}},
                        {{QStringLiteral("NAME"), 220}, {QStringLiteral("FULL_NAME"), 300}, {QStringLiteral("CYPHER"), 80},
                         {QStringLiteral("DATE_START"), 110}, {QStringLiteral("DATE_END"), 120}});
    DBNavigator1 = new core::DbNavigator(Q, core::DbNavigator::All, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // An event filter sees Enter before the grid does, which lets it save the row first.
    DBGrid1->installEventFilter(this);

    SBFind = new QToolButton(this);
    SBFind->setObjectName(QStringLiteral("SBFind"));
    SBFind->setText(QStringLiteral("Найти"));
    SBFind->setToolTip(s(t.findHint));
    SBCard = new QToolButton(this);
    SBCard->setObjectName(QStringLiteral("SBCard"));
    SBCard->setText(QStringLiteral("В карточки"));
    SBCard->setToolTip(QStringLiteral("Перенести краткое наименование в карточки сотрудников"));

    auto *menu = new QMenuBar(this);
    QMenu *actions = menu->addMenu(QStringLiteral("Действия "));
    NBulk = actions->addAction(s(t.bulkMenu));
    NBulk->setObjectName(kind == Kind::Department ? QStringLiteral("NDep") : QStringLiteral("NJob"));
    QMenu *find = menu->addMenu(QStringLiteral("Поиск "));
    NFind = find->addAction(QStringLiteral("Найти"));
    NFind->setObjectName(QStringLiteral("NFind"));
    NFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    NNext = find->addAction(QStringLiteral("Найти далее"));
    NNext->setObjectName(QStringLiteral("NNext"));
    NNext->setShortcut(QKeySequence(Qt::Key_F3));
    QAction *exit = menu->addAction(QStringLiteral("Выход "));

    bbCheck = core::makeButton(this, QStringLiteral("bbCheck"), QStringLiteral("Выбрать"), true);
    BBClose = core::makeButton(this, QStringLiteral("BBClose"), QStringLiteral("Выход"));

    auto *tools = new QHBoxLayout;
    tools->addWidget(DBNavigator1);
    tools->addWidget(SBFind);
    tools->addWidget(SBCard);
    tools->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(tools);
    lay->addWidget(DBGrid1, 1);
    lay->addLayout(core::buttonRow({}, {bbCheck, BBClose}));
    resize(820, 520);

    connect(SBFind, &QToolButton::clicked, this, &CatalogueWindow::NFindClick);
    connect(NFind, &QAction::triggered, this, &CatalogueWindow::NFindClick);
    connect(NNext, &QAction::triggered, this, &CatalogueWindow::NNextClick);
    connect(SBCard, &QToolButton::clicked, this, &CatalogueWindow::BulkCopyClick);
    connect(NBulk, &QAction::triggered, this, &CatalogueWindow::BulkCopyClick);
    connect(exit, &QAction::triggered, this, &CatalogueWindow::SBExitClick);
    connect(bbCheck, &QPushButton::clicked, this, &CatalogueWindow::bbCheckClick);
    connect(BBClose, &QPushButton::clicked, this, &CatalogueWindow::SBExitClick);

    m_find = new TFFindDJ(this);
    // A failed open is reported but the window still appears, which is why bbCheckClick and
    // BulkCopyClick test isOpen().
    try {
        Q->open();
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// The dataset is closed before the transaction it writes on is rolled back, and the shared list is
// reloaded last, after this window's unfinished work is gone.
CatalogueWindow::~CatalogueWindow()
{
    // A pending edit is not stored by closing the window; every post and delete committed
    // itself, so whatever is left on the transaction is unfinished and goes.
    Q->close();
    m_tr->rollback();
    if (!MainDM)
        return;
    // Every other window sees the changes.
    try {
        // The department list is reopened in either case, the job list only if it was already
        // open. Errors are swallowed because an exception leaving a destructor would end the
        // program.
        if (m_kind == Kind::Department) {
            MainDM->QDep->close();
            MainDM->QDep->open();
        } else if (MainDM->QJob->isOpen()) {
            MainDM->QJob->close();
            MainDM->QJob->open();
        }
    } catch (...) {
    }
}

bool CatalogueWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a row being edited saves it; only Enter on a saved row reaches "Выбрать",
    // which would close the window and drop the row.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const auto state = Q->state();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)
            && (state == db::DataSet::State::Edit || state == db::DataSet::State::Insert)) {
            // The key is consumed even when the post is refused, so Enter on an incomplete row
            // does not go on to close the dialog.
            DBNavigator1->doPost();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false to refuse the row after telling the user why. Trimming serves only the check: a
// name of three spaces counts as empty, while an accepted name is stored as typed.
bool CatalogueWindow::beforePost(db::DataSet &ds)
{
    const QString name = ds.field(QStringLiteral("NAME")).toString().trimmed();
    if (name.isEmpty()) {
        core::showError(s(texts(m_kind).emptyName), this);
        return false;
    }
    // A blank full name takes the short one, so both columns are filled after a post.
    if (ds.field(QStringLiteral("FULL_NAME")).toString().trimmed().isEmpty())
        ds.setField(QStringLiteral("FULL_NAME"), ds.field(QStringLiteral("NAME")));
    return true;
}

// Asks first, so answering no leaves the transaction untouched. A department's structure rows are
// removed only after findUse reports that nothing uses the code.
bool CatalogueWindow::beforeDelete(db::DataSet &ds)
{
    if (!core::askYesNo(s(texts(m_kind).deleteQuestion), this))
        return false;
    const int code = ds.field(s(texts(m_kind).key)).toInt();
    // The checks, the structure rows and the delete itself share the catalogue's transaction:
    // the dataset commits them together, or rolls all of them back when the delete fails.
    try {
        const catalogues::InUse use = catalogues::findUse(MainDM->pFIBdbUrv, *m_tr, m_kind, code);
        if (use != catalogues::InUse::No) {
            // Ends the transaction before the message box, so it does not stay open while the user
            // reads.
            m_tr->rollback();
            core::showInformation(catalogues::inUseMessage(m_kind, use), this);
            return false;
        }
        if (m_kind == Kind::Department)
            catalogues::deleteStructureRows(MainDM->pFIBdbUrv, *m_tr, code);
    } catch (...) {
        // Takes back any structure rows already removed, then passes the error on to the caller.
        m_tr->rollback();
        throw;
    }
    return true;
}

void CatalogueWindow::bbCheckClick()
{
    // Cd changes only when there is a current row with a key; otherwise it keeps its earlier
    // value, and the dialog is accepted all the same. The key is copied because the destructor
    // closes Q.
    if (Q->isOpen() && Q->currentRow() >= 0 && !Q->field(s(texts(m_kind).key)).isNull())
        Cd = Q->field(s(texts(m_kind).key)).toInt();
    accept();
}

void CatalogueWindow::SBExitClick()
{
    reject();
}

// Scans from the given row to the end for a value that begins with the text, ignoring case: "отд"
// finds "Отдел кадров" but not "Первый отдел". Without a match the current row stays where it was,
// and a start past the last row just returns false.
bool CatalogueWindow::findFrom(int row, const QString &field, const QString &text)
{
    for (int r = row; r < Q->recordCount(); ++r) {
        if (Q->fieldAt(r, field).toString().startsWith(text, Qt::CaseInsensitive)) {
            Q->setCurrentRow(r);
            return true;
        }
    }
    return false;
}

void CatalogueWindow::search(int by, const QString &text)
{
    // Both terms are dropped before the scan, so after a failed search NNextClick has nothing to
    // repeat. At most one is set afterwards, and that tells NNextClick which column to use.
    SName.clear();
    SKod.clear();
    const QString field = by == 0 ? QStringLiteral("NAME") : QStringLiteral("CYPHER");
    if (!findFrom(0, field, text)) {
        core::showInformation(QStringLiteral("Позиция не найдена!"), this);
        return;
    }
    (by == 0 ? SName : SKod) = text;
}

void CatalogueWindow::NFindClick()
{
    // Cancelling keeps the remembered term, so F3 still continues the earlier search.
    if (m_find->exec() != QDialog::Accepted)
        return;
    const int by = m_find->choice();
    search(by, by == 0 ? m_find->EName->text() : m_find->EKod->text());
}

void CatalogueWindow::NNextClick()
{
    QString field, text;
    if (!SName.isEmpty()) {
        field = QStringLiteral("NAME");
        text = SName;
    } else if (!SKod.isEmpty()) {
        field = QStringLiteral("CYPHER");
        text = SKod;
    } else {
        return;
    }
    // Starting one row further avoids finding the current row again. With matches in rows 2 and 5
    // and row 2 current, the scan starts at 3 and stops at 5; the next one starts at 6, finds
    // nothing and leaves row 5 current, without wrapping to the top.
    if (!findFrom(Q->currentRow() + 1, field, text))
        core::showInformation(QStringLiteral("Поиск окончен!"), this);
}

// Copies the current short name into the issued cards once the user agrees. A row still being
// inserted is turned away, and so is an empty name.
void CatalogueWindow::BulkCopyClick()
{
    if (!Q->isOpen() || Q->currentRow() < 0 || Q->state() == db::DataSet::State::Insert)
        return;
    // A name being typed goes into the cards only once it is the catalogue's own: saved first.
    if (!gridkit::settleRow(Q))
        return;
    // Read after the row is settled, so the question and the copy both use the saved text.
    const QString name = Q->field(QStringLiteral("NAME")).toString();
    if (name.isEmpty())
        return;
    const QString question = m_kind == Kind::Department
        ? s(texts(m_kind).bulkQuestion) + QLatin1Char('"') + name + QLatin1Char('"')
            + QStringLiteral(" в выданных карточках его сотрудников?")
        : s(texts(m_kind).bulkQuestion) + QLatin1Char('"') + name + QLatin1Char('"')
            + QStringLiteral(" в выданных карточках сотрудников?");
    if (!core::askYesNo(question, this))
        return;
    try {
        const int n = catalogues::copyNameToCards(MainDM->pFIBdbUrv, m_kind, Q->field(s(texts(m_kind).key)).toInt(),
                                                  name);
        core::showInformation(QStringLiteral("Выполнено. Число обновленных карточек: ") + QString::number(n)
                                  + QLatin1Char('.'),
                              this);
    } catch (const std::exception &e) {
        core::reportException(e);
    }
}

// QDialog's accept() and reject() both end here, so the buttons and Escape share one check. If the
// pending rows cannot be settled, the window stays open with the edit intact.
void CatalogueWindow::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}

} // namespace personnel

// Fixes the kind, so the caller gets the DEPARTMENT catalogue without passing one; TFSprJob does
// the same for PROFESSION.
TFSprDep::TFSprDep(QWidget *parent)
    : CatalogueWindow(personnel::catalogues::Kind::Department, parent)
{
}

TFSprJob::TFSprJob(QWidget *parent)
    : CatalogueWindow(personnel::catalogues::Kind::Job, parent)
{
}
