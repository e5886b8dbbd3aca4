// The small shared dialogs, the connection dialog and the help lookup, offscreen.
#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "core/Globals.h"
#include "core/Help.h"
#include "core/Messages.h"
#include "core/TFCParam.h"
#include "core/TFErrList.h"
#include "core/TFFind.h"
#include "core/TFFindDep.h"
#include "core/TFProgress.h"
#include "core/TMainDM.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

class TstOfficeDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void findDepWithoutDepartments();
    void findDepChoosesSelectedNode();
    void errListProposedName();
    void errListSavesSingleByteLines();
    void connectionDialogWritesSettings();
    void findDialogResults();
    void progressSteps();
    void helpTargets();
};

void TstOfficeDialogs::cleanup()
{
    core::setMainTreeDep(nullptr);
    GIniFile = nullptr;
}

void TstOfficeDialogs::findDepWithoutDepartments()
{
    core::MessageScript script;
    QTreeWidget empty;
    core::setMainTreeDep(&empty);
    TFFindDep dlg;
    QCOMPARE(dlg.TreeDep->topLevelItemCount(), 0);
    dlg.BBChooseClick();
    QCOMPARE(script.texts(), QStringList{QStringLiteral("Подразделение не выбрано!")});
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.CdDep, 0);
}

void TstOfficeDialogs::findDepChoosesSelectedNode()
{
    core::MessageScript script;
    QTreeWidget main;
    QTreeWidgetItem *top = core::addDepNode(&main, nullptr, QStringLiteral("Завод"), 3);
    QTreeWidgetItem *mid = core::addDepNode(&main, top, QStringLiteral("Цех 1"), 12);
    core::addDepNode(&main, mid, QStringLiteral("Участок"), 47);
    core::setMainTreeDep(&main);

    TFFindDep dlg;
    // An independent copy, the first top node opened one level.
    QCOMPARE(dlg.TreeDep->topLevelItemCount(), 1);
    QTreeWidgetItem *copyTop = dlg.TreeDep->topLevelItem(0);
    QVERIFY(copyTop != top);
    QVERIFY(copyTop->isExpanded());
    QTreeWidgetItem *leaf = copyTop->child(0)->child(0);
    dlg.BBExpandClick();
    QVERIFY(copyTop->child(0)->isExpanded());
    dlg.BBCollapseClick();
    QVERIFY(copyTop->isExpanded());
    QVERIFY(!copyTop->child(0)->isExpanded());

    dlg.TreeDep->setCurrentItem(copyTop);
    dlg.TreeDep->setCurrentItem(leaf);
    QCOMPARE(copyTop->data(0, core::DepStateRole).toInt(), 0);
    QCOMPARE(leaf->data(0, core::DepStateRole).toInt(), 1);
    dlg.BBChooseClick();
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.CdDep, 47);
    QCOMPARE(dlg.NDep, QStringLiteral("Участок"));
    QCOMPARE(main.topLevelItem(0)->child(0)->child(0)->data(0, core::DepStateRole).toInt(), 0);
}

void TstOfficeDialogs::errListProposedName()
{
    GProgDir = QStringLiteral("/opt/korv/");
    TFErrList dlg;
    QVERIFY(dlg.SPath.isEmpty());
    dlg.addLine(QStringLiteral("Ошибки: цех 1/2"));
    dlg.addLine(QStringLiteral("вторая строка"));
    // Characters a file name cannot hold are offered as they are.
    QCOMPARE(dlg.proposedFileName(), QStringLiteral("/opt/korv/Ошибки: цех 1/2.txt"));
    dlg.SPath = QStringLiteral("/tmp/errors.txt");
    QCOMPARE(dlg.proposedFileName(), QStringLiteral("/tmp/errors.txt"));
}

void TstOfficeDialogs::errListSavesSingleByteLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older and much longer file that must go away\n");
    }
    TFErrList dlg;
    dlg.addLine(QStringLiteral("Сотрудник 1: нет графика"));
    dlg.addLine(QStringLiteral("Employee 2"));
    QVERIFY(dlg.saveTo(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), common::toCp1251(QStringLiteral("Сотрудник 1: нет графика\nEmployee 2\n")));
}

void TstOfficeDialogs::connectionDialogWritesSettings()
{
    QTemporaryDir dir;
    common::IniFile ini(dir.filePath(QStringLiteral("Korvantis.INI")));
    GIniFile = &ini;
    TFCParam dlg;
    dlg.Sect = QStringLiteral("LoginU");
    QCOMPARE(dlg.EPass->echoMode(), QLineEdit::Password);
    dlg.EBase->setText(QStringLiteral("/srv/db/urv.fdb"));
    dlg.EUser->setText(QStringLiteral("TIMEKEEPER"));
    dlg.EPass->setText(QStringLiteral("секрет"));
    dlg.BBOKClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    common::IniFile back(ini.path());
    QCOMPARE(back.readString(QStringLiteral("LoginU"), QStringLiteral("Database")), QStringLiteral("/srv/db/urv.fdb"));
    QCOMPARE(back.readString(QStringLiteral("LoginU"), QStringLiteral("UserName")), QStringLiteral("TIMEKEEPER"));
    const QString stored = back.readString(QStringLiteral("LoginU"), QStringLiteral("Password"));
    QVERIFY(stored != QStringLiteral("секрет"));
    QCOMPARE(TMainDM::DecodeIniPassword(stored), QStringLiteral("секрет"));
}

void TstOfficeDialogs::findDialogResults()
{
    struct Case { const char *button; int result; };
    for (const Case &c : {Case{"BBNext", int(QDialog::Accepted)}, Case{"BBFind", TFFind::mrYes},
                          Case{"BBCancel", int(QDialog::Rejected)}}) {
        TFFind dlg;
        dlg.Edit1->setText(QStringLiteral("Иванов"));
        dlg.show();
        dlg.findChild<QPushButton *>(QLatin1String(c.button))->click();
        QCOMPARE(dlg.result(), c.result);
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("Иванов"));
    }
    TFFind framed;
    framed.show();
    framed.close();
    QCOMPARE(framed.result(), int(QDialog::Rejected));
}

void TstOfficeDialogs::progressSteps()
{
    TFProgress p;
    QCOMPARE(p.PBar->maximum(), 100);
    p.PBar->setMaximum(2);
    p.StepIt();
    p.StepIt();
    p.StepIt();
    QCOMPARE(p.PBar->value(), 2);
}

void TstOfficeDialogs::helpTargets()
{
    QTemporaryDir dir;
    const QString help = dir.filePath(QStringLiteral("help/"));
    QString error;
    QVERIFY(core::helpTarget(help, 0, 0, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Файл помощи не найден!"));
    QVERIFY(core::helpTarget(help, 1, 100, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Файл помощи не найден!"));

    QDir().mkpath(help);
    for (const char *name : {"index.html", "100.html"}) {
        QFile f(help + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(core::helpTarget(help, 0, 0, &error), help + QStringLiteral("index.html"));
    QVERIFY(error.isEmpty());
    QCOMPARE(core::helpTarget(help, 1, 100, &error), help + QStringLiteral("100.html"));
    QVERIFY(core::helpTarget(help, 1, 7, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Топик не найден!"));
    QVERIFY(core::helpTarget(help, 2, 100, &error).isEmpty());
    QVERIFY(error.isEmpty());
}

QTEST_MAIN(TstOfficeDialogs)
#include "tst_office_dialogs.moc"
