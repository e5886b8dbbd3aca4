// The small shared dialogs, the connection dialog and the help lookup, offscreen.
#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "core/Globals.h"
#include "common/QtTranslations.h"
#include "common/widgets/FormPlacement.h"
#include "common/widgets/Help.h"
#include "common/widgets/HelpViewer.h"
#include "common/widgets/Messages.h"
#include "common/widgets/TFCParam.h"
#include "core/TFErrList.h"
#include "core/TFFind.h"
#include "core/TFFindDep.h"
#include "core/TFProgress.h"
#include "core/TMainDM.h"
#include "core/tests/GlobalsGuard.h"
#include "common/tests/SmallDisk.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>
#include <optional>

// Each test builds its dialog directly and calls the button handlers or clicks the buttons, then
// checks the dialog's result, its public fields and the messages shown. The dialogs read
// program-wide state (the main department tree, the program and help folders), which a test sets
// before it needs it and which is put back afterwards.
class TstOfficeDialogs : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;   // put back after every test

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup();
    void findDepWithoutDepartments();
    void findDepChoosesSelectedNode();
    void errListProposedName();
    void errListSavesSingleByteLines();
    void errListSaveOnFullDisk();
    void connectionDialogWritesSettings();
    void connectionDialogStaysOpenWhenSettingsCannotBeWritten();
    void findDialogResults();
    void progressSteps();
    void helpTargets();
    void helpPagesInTheProgramsViewer();
    void placementPulledOntoTheScreen_data();
    void placementPulledOntoTheScreen();
    void qtTextsInRussian();
};

// Runs after a failed test too. The main tree is a local widget of the test and is gone by now, so
// the shared pointer to it has to be cleared. This comes after the guard is released, so both
// pointers end as null whatever the guard put back.
void TstOfficeDialogs::cleanup()
{
    m_globals.reset();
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
    // Rejected is also the result a new QDialog starts with, so this shows that the choice was not
    // accepted. CdDep likewise stays at 0.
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
    // Set before the dialog is built, because the constructor fills the dialog's tree from it.
    core::setMainTreeDep(&main);

    TFFindDep dlg;
    // An independent copy, the first top node opened one level.
    QCOMPARE(dlg.TreeDep->topLevelItemCount(), 1);
    QTreeWidgetItem *copyTop = dlg.TreeDep->topLevelItem(0);
    QVERIFY(copyTop != top);
    QVERIFY(copyTop->isExpanded());
    // Taken from the dialog's own tree, by the path Завод, Цех 1, Участок.
    QTreeWidgetItem *leaf = copyTop->child(0)->child(0);
    dlg.BBExpandClick();
    QVERIFY(copyTop->child(0)->isExpanded());
    // Collapsing closes the levels below but leaves the top node open, as it was when the dialog
    // appeared.
    dlg.BBCollapseClick();
    QVERIFY(copyTop->isExpanded());
    QVERIFY(!copyTop->child(0)->isExpanded());

    // Two nodes are selected in turn to show that the mark moves: the first goes back to state 0
    // and the newly selected one gets 1.
    dlg.TreeDep->setCurrentItem(copyTop);
    dlg.TreeDep->setCurrentItem(leaf);
    QCOMPARE(copyTop->data(0, core::DepStateRole).toInt(), 0);
    QCOMPARE(leaf->data(0, core::DepStateRole).toInt(), 1);
    dlg.BBChooseClick();
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.CdDep, 47);
    QCOMPARE(dlg.NDep, QStringLiteral("Участок"));
    // The mark was set in the copy; the same node of the main tree keeps state 0.
    QCOMPARE(main.topLevelItem(0)->child(0)->child(0)->data(0, core::DepStateRole).toInt(), 0);
}

void TstOfficeDialogs::errListProposedName()
{
    // The folder ends with a slash because the proposed name is put together as folder, first line
    // and ".txt". The second line added below has no part in it.
    GProgDir = QStringLiteral("/opt/korv/");
    TFErrList dlg;
    QVERIFY(dlg.SPath.isEmpty());
    dlg.addLine(QStringLiteral("Ошибки: цех 1/2"));
    dlg.addLine(QStringLiteral("вторая строка"));
    // Characters a file name cannot hold are offered as they are.
    QCOMPARE(dlg.proposedFileName(), QStringLiteral("/opt/korv/Ошибки: цех 1/2.txt"));
    // A path already set wins over the name made from the first line.
    dlg.SPath = QStringLiteral("/tmp/errors.txt");
    QCOMPARE(dlg.proposedFileName(), QStringLiteral("/tmp/errors.txt"));
}

void TstOfficeDialogs::errListSavesSingleByteLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    {
        // The block closes the file before the list is saved over it. The old text is longer than
        // the new one, so a save that did not cut the file would leave a tail behind.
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
    // Cyrillic letters take one byte each, and every line ends with a single "\n", the last one
    // included.
    QCOMPARE(f.readAll(), common::toCp1251(QStringLiteral("Сотрудник 1: нет графика\nEmployee 2\n")));
}

// "Сохранить" on a full disk: refused with its message, the list saved before stays.
void TstOfficeDialogs::errListSaveOnFullDisk()
{
    common::testing::SmallDisk disk;
    KORV_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.filePath(QStringLiteral("list.txt"));
    TFErrList dlg;
    dlg.addLine(QStringLiteral("Сотрудник 1: нет графика"));
    // This save has to succeed while there is room, since it makes the older list that the refused
    // save must leave alone.
    QVERIFY(dlg.saveTo(path));
    QVERIFY(disk.fill() > 0);
    dlg.addLine(QStringLiteral("Сотрудник 2: нет графика"));
    QString why;
    QVERIFY(!dlg.saveTo(path, &why));
    QVERIFY2(why.startsWith(QStringLiteral("Недостаточно места на диске")), qPrintable(why));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The list now holds two lines, but the file still has the one from the first save.
    QCOMPARE(f.readAll(), common::toCp1251(QStringLiteral("Сотрудник 1: нет графика\n")));
    // The listing also shows that the refused save left no partial or temporary file beside the
    // list.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), (QStringList{QStringLiteral("filler"), QStringLiteral("list.txt")}));
}

void TstOfficeDialogs::connectionDialogWritesSettings()
{
    QTemporaryDir dir;
    common::IniFile ini(dir.filePath(QStringLiteral("Korvantis.INI")));
    // The dialog gets the password encoder as a function; the test reads the stored value back
    // with the matching decoder.
    TFCParam dlg(&ini, &TMainDM::EncodeIniPassword);
    dlg.Sect = QStringLiteral("LoginU");
    QCOMPARE(dlg.EPass->echoMode(), QLineEdit::Password);
    dlg.EBase->setText(QStringLiteral("/srv/db/urv.fdb"));
    dlg.EUser->setText(QStringLiteral("TIMEKEEPER"));
    dlg.EPass->setText(QStringLiteral("секрет"));
    dlg.BBOKClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    // Read through a second IniFile on the same path, so that the check does not rest on what
    // `ini` holds in memory.
    common::IniFile back(ini.path());
    QCOMPARE(back.readString(QStringLiteral("LoginU"), QStringLiteral("Database")), QStringLiteral("/srv/db/urv.fdb"));
    QCOMPARE(back.readString(QStringLiteral("LoginU"), QStringLiteral("UserName")), QStringLiteral("TIMEKEEPER"));
    const QString stored = back.readString(QStringLiteral("LoginU"), QStringLiteral("Password"));
    // The password must not stand in the file as typed, yet has to decode to the same text,
    // Cyrillic letters included.
    QVERIFY(stored != QStringLiteral("секрет"));
    QCOMPARE(TMainDM::DecodeIniPassword(stored), QStringLiteral("секрет"));
}

void TstOfficeDialogs::connectionDialogStaysOpenWhenSettingsCannotBeWritten()
{
    QTemporaryDir dir;
    // QTemporaryDir creates its own folder but not this subfolder, so the file cannot be created,
    // whatever rights the test runs with.
    common::IniFile ini(dir.filePath(QStringLiteral("no such folder/Korvantis.INI")));
    TFCParam dlg(&ini, &TMainDM::EncodeIniPassword);
    dlg.Sect = QStringLiteral("LoginU");
    dlg.EBase->setText(QStringLiteral("/srv/db/urv.fdb"));
    core::MessageScript script;
    dlg.BBOKClick();
    // The dialog was not accepted, so the settings typed in are still there to try again; the
    // message names the file.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(script.texts(), QStringList{QStringLiteral("Не удалось записать файл настроек ") + ini.path()});
}

void TstOfficeDialogs::findDialogResults()
{
    struct Case { const char *button; int result; };
    // Each button closes a dialog of its own, so no result carries over from the case before.
    // BBFind returns mrYes, which lets the caller tell it from BBNext.
    for (const Case &c : {Case{"BBNext", int(QDialog::Accepted)}, Case{"BBFind", TFFind::mrYes},
                          Case{"BBCancel", int(QDialog::Rejected)}}) {
        TFFind dlg;
        dlg.Edit1->setText(QStringLiteral("Иванов"));
        dlg.show();
        // Found by object name: a button renamed in the dialog gives a null pointer here and
        // crashes the test.
        dlg.findChild<QPushButton *>(QLatin1String(c.button))->click();
        QCOMPARE(dlg.result(), c.result);
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("Иванов"));
    }
    // Closing the window by its frame counts as a cancel.
    TFFind framed;
    framed.show();
    framed.close();
    QCOMPARE(framed.result(), int(QDialog::Rejected));
}

void TstOfficeDialogs::progressSteps()
{
    TFProgress p;
    QCOMPARE(p.PBar->maximum(), 100);
    // With a maximum of 2 the third step has nowhere to go, and the bar stays at 2.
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
    // The help folder does not exist yet, so the contents (command 0) and a topic (command 1) fail
    // with the same message.
    QVERIFY(core::helpTarget(help, 0, 0, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Файл помощи не найден!"));
    QVERIFY(core::helpTarget(help, 1, 100, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Файл помощи не найден!"));

    QDir().mkpath(help);
    // Empty files are enough, as helpTarget() looks for the page and not at what is in it.
    for (const char *name : {"index.html", "100.html"}) {
        QFile f(help + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The same `error` is passed again, so the check after this also proves that a success clears
    // the earlier message.
    QCOMPARE(core::helpTarget(help, 0, 0, &error), help + QStringLiteral("index.html"));
    QVERIFY(error.isEmpty());
    QCOMPARE(core::helpTarget(help, 1, 100, &error), help + QStringLiteral("100.html"));
    // The folder is there but 7.html is not, which gives a different message from a missing
    // folder.
    QVERIFY(core::helpTarget(help, 1, 7, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Топик не найден!"));
    // Command 2 is neither contents nor topic: no target, and no error either.
    QVERIFY(core::helpTarget(help, 2, 100, &error).isEmpty());
    QVERIFY(error.isEmpty());
}

// The help pages open in the program's own viewer (no desktop browser needed): the topic, the
// links between pages and the contents.
void TstOfficeDialogs::helpPagesInTheProgramsViewer()
{
    core::MessageScript script;
    TMainDM dm;
    GHelpFile = QStringLiteral(KORV_HELP_DIR "/");
    QVERIFY(dm.HH(1, 100));
    core::HelpViewer *viewer = core::HelpViewer::instance();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->browser()->source().toLocalFile().endsWith(QStringLiteral("/100.html")));
    QVERIFY(!viewer->browser()->toPlainText().trimmed().isEmpty());
    QVERIFY(script.shown().isEmpty());

    // Every link of the contents leads to a page that the viewer shows.
    QVERIFY(dm.HH(0, 0));
    QCOMPARE(core::HelpViewer::instance(), viewer);   // one viewer
    QVERIFY(viewer->browser()->source().toLocalFile().endsWith(QStringLiteral("/index.html")));
    // Taken as text before the loop, because each link followed replaces the page in the browser.
    const QString html = viewer->browser()->toHtml();
    QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    int links = 0;
    for (auto it = href.globalMatch(html); it.hasNext(); ++links) {
        const QString target = it.next().captured(1);
        viewer->browser()->setSource(QUrl(target));
        QVERIFY2(!viewer->browser()->toPlainText().trimmed().isEmpty(), qPrintable(target));
    }
    // Without this count the loop would also pass on a contents page where no link was found.
    QVERIFY(links > 3);
    viewer->findChild<QToolButton *>(QStringLiteral("SBContents"))->click();
    QVERIFY(viewer->browser()->source().toLocalFile().endsWith(QStringLiteral("/index.html")));

    // A topic without a page says so.
    QVERIFY(!dm.HH(1, 9999));
    QCOMPARE(script.texts(), QStringList{QStringLiteral("Топик не найден!")});
    viewer->close();
}

void TstOfficeDialogs::placementPulledOntoTheScreen_data()
{
    QTest::addColumn<QRect>("stored");
    // The rows are worked out from the real screen, so they keep their meaning at other
    // resolutions.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("inside stays") << QRect(screen.topLeft() + QPoint(10, 10), QSize(200, 150));
    // Starts 100 pixels left of the last column and 50 above the last row, so at 300 by 200 it
    // overhangs by 199 pixels on the right and 149 at the bottom.
    QTest::newRow("hanging off the right and bottom")
        << QRect(screen.bottomRight() - QPoint(100, 50), QSize(300, 200));
    QTest::newRow("left of and above the screen") << QRect(screen.topLeft() - QPoint(500, 400), QSize(300, 200));
    QTest::newRow("larger than the screen") << QRect(screen.topLeft(), screen.size() + QSize(400, 300));
    QTest::newRow("on a screen that is gone") << QRect(QPoint(5000, 3000), QSize(300, 200));
}

// A stored placement from another screen or resolution brings the window whole onto the screen.
void TstOfficeDialogs::placementPulledOntoTheScreen()
{
    QFETCH(QRect, stored);
    QTemporaryDir dir;
    common::IniFile ini(dir.filePath(QStringLiteral("Korvantis.INI")));
    const QString section = QStringLiteral("TFTest");
    ini.writeInteger(section, QStringLiteral("Left"), stored.x());
    ini.writeInteger(section, QStringLiteral("Top"), stored.y());
    ini.writeInteger(section, QStringLiteral("Width"), stored.width());
    ini.writeInteger(section, QStringLiteral("Height"), stored.height());
    QWidget w;
    core::restorePlacement(&w, &ini, section);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed(w.pos(), w.size());
    QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                   .arg(placed.width()).arg(placed.height())));
    // A placement that fits is kept exactly. Otherwise the position may change but the size is cut
    // just where it exceeds the screen, each side by itself: on a screen of 800 by 600, a stored
    // 1200 by 900 becomes 800 by 600, while 300 by 200 stays.
    if (screen.contains(stored))
        QCOMPARE(placed, stored);
    else
        QCOMPARE(placed.size(), stored.size().boundedTo(screen.size()));
}

// Qt's own texts (standard buttons, the text boxes' menu) come in Russian.
void TstOfficeDialogs::qtTextsInRussian()
{
    // Loaded before the menu below is made, since its texts are translated when it is created.
    QVERIFY2(common::loadQtTranslations(*QCoreApplication::instance()),
             "Qt's Russian translations are missing (package qt6-translations-l10n)");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    QLineEdit edit;
    edit.setText(QStringLiteral("x"));
    // createStandardContextMenu() hands the menu over to the caller, so it is deleted here.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    // Looks for the word inside the joined texts because an action's text can also hold a mnemonic
    // mark and a shortcut.
    QVERIFY2(texts.join(u' ').contains(QStringLiteral("Копировать")), qPrintable(texts.join(u'|')));
}

KORV_SMALL_DISK_MAIN(TstOfficeDialogs)
#include "tst_office_dialogs.moc"
