#include "schedules/DeviationWindow.h"

#include "common/widgets/QuietEnd.h"
#include "common/widgets/GridKit.h"
#include "common/widgets/Help.h"
#include "core/Rights.h"
#include "schedules/DeviationBrowser.h"

#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

DeviationWindow::DeviationWindow(const Frame &frame, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(frame.objectName);
    setWindowTitle(frame.caption);
    core::setHelpContext(this, frame.helpTopic);
    m_canEdit = core::rights::operatorMay(QChar(frame.right));
    Browser = new DeviationBrowser(frame.kind, this);
}

QMenuBar *DeviationWindow::startMenu(const QString &addItem, const QString &deleteItem)
{
    auto *menu = new QMenuBar(this);
    QMenu *mAct = menu->addMenu(QStringLiteral("Действия "));
    NAdd = mAct->addAction(addItem);
    NDel = mAct->addAction(deleteItem);
    NAdd->setEnabled(m_canEdit);
    NDel->setEnabled(m_canEdit);
    return menu;
}

QMenu *DeviationWindow::finishFrame(QMenuBar *menu, QWidget *records, QPushButton *exitButton, db::DataSet *ds,
                                    QTableView *grid)
{
    Browser->setRecordsWidget(records);
    QMenu *mFind = Browser->addTreeMenus(menu);
    QAction *nExit = menu->addAction(QStringLiteral("Выход "));

    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addWidget(Browser, 1);
    resize(1100, 640);
    setWindowState(windowState() | Qt::WindowMaximized);

    connect(nExit, &QAction::triggered, this, &QDialog::reject);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    // A row pending in the records is settled before another list replaces them: a move in the
    // employee list waits for it, and stays where it is when the row cannot be saved; a new
    // department or period saves it before its employees' list goes.
    gridkit::settleDetailBeforeMasterMoves(Browser->QSotr, ds, grid);
    connect(Browser, &DeviationBrowser::employeeChanged, this, [this, ds, grid](int userId) {
        gridkit::takeOpenEditor(grid);
        gridkit::settleRow(ds);
        Browser->readRecords(ds, userId);
    });
    connect(Browser, &DeviationBrowser::focusRecords, grid, [grid] { grid->setFocus(); });
    // Insert in the records adds one, as "Действия" does.
    gridkit::onKeys(grid, {Qt::Key_Insert}, [this](int) {
        if (NAdd->isEnabled())
            NAdd->trigger();
        return true;
    });
    return mFind;
}

void DeviationWindow::done(int r)
{
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}

DeviationWindow::~DeviationWindow()
{
    common::quietEnd(this);
}
