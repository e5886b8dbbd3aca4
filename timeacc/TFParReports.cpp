#include "timeacc/TFParReports.h"

#include "common/widgets/Messages.h"
#include "core/TMainDM.h"
#include "core/WindowParts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QTableWidgetItem *item(const QString &text, bool editable = true)
{
    auto *it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

QString cell(const QTableWidget *g, int row, int col)
{
    const QTableWidgetItem *it = g->item(row, col);
    return it ? it->text() : QString();
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    return core::makeButton(parent, QString::fromLatin1(name), QString::fromUtf8(text));
}

// Widens each column to its title, so that no title is cut; returns the width the grid needs
// to show every column whole.
int fitTitles(QTableWidget *grid)
{
    QHeaderView *h = grid->horizontalHeader();
    int need = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth() + 24;
    for (int c = 0; c < grid->columnCount(); ++c) {
        h->resizeSection(c, std::max(h->sectionSize(c), h->sectionSizeHint(c)));
        need += h->sectionSize(c);
    }
    return need;
}

} // namespace

TFParReports::TFParReports(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FParReports"));
    setWindowTitle(QStringLiteral("Настройка итоговой части табелей"));

    GridTab = new QTableWidget(0, 2, this);
    GridTab->setObjectName(QStringLiteral("GridTab"));
    GridTab->setHorizontalHeaderLabels({QStringLiteral("Наименование отчета"),
                                        QStringLiteral("Наименование соответствующей колонки в таблице TIPE_ABS")});
    GridTab->horizontalHeader()->setStretchLastSection(true);
    GridTab->setColumnWidth(0, 320);
    GridTab->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridTab->setSelectionMode(QAbstractItemView::SingleSelection);
    SBTabAdd = button(this, "SBTabAdd", "Добавить");
    SBTabDel = button(this, "SBTabDel", "Удалить");
    SBTabPost = button(this, "SBTabPost", "Сохранить");
    SBTabCancel = button(this, "SBTabCancel", "Отменить");
    SBExit = button(this, "SBExit", "Выход");

    GridCol = new QTableWidget(0, 4, this);
    GridCol->setObjectName(QStringLiteral("GridCol"));
    GridCol->setHorizontalHeaderLabels({QStringLiteral("  №     ко- лонки"), QStringLiteral("Заголовок колонки"),
                                        QStringLiteral("Подзаголовок колонки"), QStringLiteral("В этой колонке учитывать")});
    GridCol->horizontalHeader()->setStretchLastSection(true);
    GridCol->setColumnWidth(0, 60);
    GridCol->setColumnWidth(1, 260);
    GridCol->setColumnWidth(2, 140);
    GridCol->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridCol->setSelectionMode(QAbstractItemView::SingleSelection);
    LTab = new QLabel(QStringLiteral("для отчета"), this);
    LTab->setObjectName(QStringLiteral("LTab"));
    SBRefresh = button(this, "SBRefresh", "Обновить данные");
    SBUp = button(this, "SBUp", "Сдвинуть колонку вверх");
    SBDown = button(this, "SBDown", "Сдвинуть колонку вниз");
    SBColAdd = button(this, "SBColAdd", "Добавить");
    SBColDel = button(this, "SBColDel", "Удалить");
    SBColPost = button(this, "SBColPost", "Сохранить");
    SBColCancel = button(this, "SBColCancel", "Отменить");

    auto *top = new QWidget(this);
    auto *topLay = new QVBoxLayout(top);
    topLay->addWidget(new QLabel(QStringLiteral("    Введите наименования отчетов"), top));
    topLay->addLayout(core::buttonRow({SBTabAdd, SBTabDel, SBTabPost, SBTabCancel}, {SBExit}));
    topLay->addWidget(GridTab, 1);
    auto *bottom = new QWidget(this);
    auto *botLay = new QVBoxLayout(bottom);
    auto *caption = new QHBoxLayout;
    caption->addWidget(new QLabel(QStringLiteral("Введите колонки группы \"Неявки\""), bottom));
    caption->addWidget(LTab, 1);
    botLay->addLayout(caption);
    botLay->addLayout(core::buttonRow({SBRefresh, SBUp, SBDown}, {SBColAdd, SBColDel, SBColPost, SBColCancel}));
    botLay->addWidget(GridCol, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(bottom);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(split);
    resize(std::max({860, fitTitles(GridTab), fitTitles(GridCol)}), 600);

    connect(GridTab, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev) {
        if (m_filling || row == prev)
            return;
        if (m_typeDirty && prev >= 0 && prev < GridTab->rowCount())
            postType();
        loadColumns(0);
    });
    connect(GridTab, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            m_typeDirty = true;
    });
    connect(GridCol, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            m_colDirty = true;
    });
    connect(SBTabAdd, &QPushButton::clicked, this, &TFParReports::addType);
    connect(SBTabDel, &QPushButton::clicked, this, [this] { deleteType(); });
    connect(SBTabPost, &QPushButton::clicked, this, [this] { postType(); });
    connect(SBTabCancel, &QPushButton::clicked, this, [this] { loadTypes(currentType()); });
    connect(SBColAdd, &QPushButton::clicked, this, &TFParReports::addColumn);
    connect(SBColDel, &QPushButton::clicked, this, [this] { deleteColumn(); });
    connect(SBColPost, &QPushButton::clicked, this, [this] { postColumn(); });
    connect(SBColCancel, &QPushButton::clicked, this, &TFParReports::SBRefreshClick);
    connect(SBRefresh, &QPushButton::clicked, this, &TFParReports::SBRefreshClick);
    connect(SBUp, &QPushButton::clicked, this, [this] { moveColumn(true); });
    connect(SBDown, &QPushButton::clicked, this, [this] { moveColumn(false); });
    connect(SBExit, &QPushButton::clicked, this, &QDialog::accept);

    loadTypes(0);
}

TFParReports::~TFParReports() = default;

QString TFParReports::refuse(const QString &text, bool warning)
{
    if (warning)
        core::showWarning(text, this);
    else
        core::showInformation(text, this);
    return text;
}

int TFParReports::currentType() const
{
    const int r = GridTab->currentRow();
    return r >= 0 && r < m_types.size() ? m_types[r].code : 0;
}

void TFParReports::loadTypes(int current)
{
    try {
        m_types = timeacc::totals::loadTypes(MainDM->pFIBdbUrv);
    } catch (const std::exception &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать типы табелей"), e), this);
        m_types.clear();
    }
    m_filling = true;
    GridTab->setRowCount(int(m_types.size()));
    int at = m_types.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_types.size(); ++r) {
        const auto &t = m_types[r];
        GridTab->setItem(r, 0, item(t.name));
        GridTab->setItem(r, 1, item(t.colTabs));
        if (t.code == current)
            at = r;
    }
    GridTab->setCurrentCell(at, 0);
    m_filling = false;
    m_typeDirty = false;
    loadColumns(0);
}

void TFParReports::loadColumns(int current)
{
    const int type = currentType();
    m_cols.clear();
    LTab->setText(QStringLiteral("для отчета"));
    if (type > 0) {
        const int r = GridTab->currentRow();
        LTab->setText(QStringLiteral("для отчета \"") + m_types[r].name + u'"');
        try {
            m_cols = timeacc::totals::loadColumns(MainDM->pFIBdbUrv, type);
        } catch (const std::exception &e) {
            core::showError(core::withReason(QStringLiteral("Не удалось прочитать колонки табеля"), e), this);
        }
    }
    m_filling = true;
    GridCol->setRowCount(int(m_cols.size()));
    int at = m_cols.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_cols.size(); ++r) {
        const auto &c = m_cols[r];
        GridCol->setItem(r, 0, item(QString::number(c.numCol)));
        GridCol->setItem(r, 1, item(c.title));
        GridCol->setItem(r, 2, item(c.kod));
        auto *nn = new QComboBox(GridCol);
        for (int k = 0; k <= 3; ++k)
            nn->addItem(timeacc::totals::nnText(k), k);
        nn->setCurrentIndex(qBound(0, c.nn, 3));
        connect(nn, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling)
                m_colDirty = true;
        });
        GridCol->setCellWidget(r, 3, nn);
        if (c.code == current)
            at = r;
    }
    GridCol->setCurrentCell(at, 0);
    m_filling = false;
    m_colDirty = false;
}

void TFParReports::addType()
{
    m_filling = true;
    m_types.append(timeacc::totals::Type());
    const int r = GridTab->rowCount();
    GridTab->insertRow(r);
    GridTab->setItem(r, 0, item(QString()));
    GridTab->setItem(r, 1, item(QString()));
    GridTab->setCurrentCell(r, 0);
    m_filling = false;
    m_typeDirty = true;
    loadColumns(0);
    GridTab->editItem(GridTab->item(r, 0));
}

QString TFParReports::postType()
{
    const int r = GridTab->currentRow();
    if (r < 0 || r >= m_types.size())
        return {};
    timeacc::totals::Type t = m_types[r];
    t.name = cell(GridTab, r, 0);
    t.colTabs = cell(GridTab, r, 1);
    try {
        timeacc::totals::saveType(MainDM->pFIBdbUrv, t);
    } catch (const timeacc::totals::Refused &e) {
        return refuse(e.text());
    } catch (const std::exception &e) {
        return refuse(core::withReason(QStringLiteral("Тип табеля не сохранен!"), e), true);
    }
    loadTypes(t.code);
    return {};
}

QString TFParReports::deleteType()
{
    const int r = GridTab->currentRow();
    if (r < 0 || r >= m_types.size())
        return {};
    const timeacc::totals::Type t = m_types[r];
    if (t.code <= 0) {   // a row not saved yet just goes
        loadTypes(0);
        return {};
    }
    if (t.standard)
        return refuse(QStringLiteral("Удаление этой формы табеля запрещено! Вы можете только редактировать список итоговых колонок."), true);
    if (!core::askYesNo(QStringLiteral("Удалить запись"), this))
        return {};
    try {
        timeacc::totals::deleteType(MainDM->pFIBdbUrv, t.code);
    } catch (const timeacc::totals::Refused &e) {
        return refuse(e.text(), true);
    } catch (const std::exception &e) {
        return refuse(core::withReason(QStringLiteral("Тип табеля не удален!"), e), true);
    }
    loadTypes(0);
    return {};
}

void TFParReports::addColumn()
{
    if (currentType() <= 0) {
        refuse(QStringLiteral("Сначала сохраните тип табеля!"), true);
        return;
    }
    m_filling = true;
    timeacc::totals::Column c;
    c.type = currentType();
    m_cols.append(c);
    const int r = GridCol->rowCount();
    GridCol->insertRow(r);
    GridCol->setItem(r, 0, item(QString()));   // numbered on saving: after the largest
    GridCol->setItem(r, 1, item(QString()));
    GridCol->setItem(r, 2, item(QString()));
    auto *nn = new QComboBox(GridCol);
    for (int k = 0; k <= 3; ++k)
        nn->addItem(timeacc::totals::nnText(k), k);
    GridCol->setCellWidget(r, 3, nn);
    GridCol->setCurrentCell(r, 1);
    m_filling = false;
    m_colDirty = true;
    GridCol->editItem(GridCol->item(r, 1));
}

QString TFParReports::postColumn()
{
    const int r = GridCol->currentRow();
    if (r < 0 || r >= m_cols.size())
        return {};
    timeacc::totals::Column c = m_cols[r];
    const QString num = cell(GridCol, r, 0).trimmed();
    bool ok = true;
    c.numCol = num.isEmpty() && c.code == 0 ? 0 : num.toInt(&ok);
    if (!ok || (c.code > 0 && c.numCol <= 0))
        return refuse(QStringLiteral("Номер колонки должен быть больше нуля!"), true);
    c.title = cell(GridCol, r, 1);
    c.kod = cell(GridCol, r, 2);
    if (auto *nn = qobject_cast<QComboBox *>(GridCol->cellWidget(r, 3)))
        c.nn = nn->currentIndex();
    try {
        timeacc::totals::saveColumn(MainDM->pFIBdbUrv, c);
    } catch (const timeacc::totals::Refused &e) {
        return refuse(e.text(), true);
    } catch (const std::exception &e) {
        return refuse(core::withReason(QStringLiteral("Колонка не сохранена!"), e), true);
    }
    loadColumns(c.code);
    return {};
}

QString TFParReports::deleteColumn()
{
    const int r = GridCol->currentRow();
    if (r < 0 || r >= m_cols.size())
        return {};
    if (m_cols[r].code <= 0) {
        loadColumns(0);
        return {};
    }
    if (!core::askYesNo(QStringLiteral("Удалить запись"), this))
        return {};
    try {
        timeacc::totals::deleteColumn(MainDM->pFIBdbUrv, m_cols[r].code);
    } catch (const std::exception &e) {
        return refuse(core::withReason(QStringLiteral("Колонка не удалена!"), e), true);
    }
    loadColumns(0);
    return {};
}

QString TFParReports::moveColumn(bool up)
{
    const int r = GridCol->currentRow();
    if (r < 0 || r >= m_cols.size())
        return {};
    if (m_colDirty || m_cols[r].code <= 0)
        return refuse(QStringLiteral("Сначала сохраните изменения!"), true);
    const int code = m_cols[r].code;
    try {
        timeacc::totals::moveColumn(MainDM->pFIBdbUrv, code, up);
    } catch (const timeacc::totals::Refused &e) {
        return refuse(e.text(), true);
    } catch (const std::exception &e) {
        return refuse(core::withReason(QStringLiteral("Колонка не сдвинута!"), e), true);
    }
    loadColumns(code);
    return {};
}

void TFParReports::SBRefreshClick()
{
    const int r = GridCol->currentRow();
    loadColumns(r >= 0 && r < m_cols.size() ? m_cols[r].code : 0);
}
