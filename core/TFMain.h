#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace db {
class DataSet;
}

// The office program's main window ("Корвантис. Офис"): its creation runs the start-up; its
// menu and tool bar open every other window, each modally with this window as owner.
class TFMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFMain(QWidget *parent = nullptr);
    ~TFMain() override;

    // False when the start-up ended the program (the window is then never shown).
    bool isRunning() const { return m_running; }

    // Applies the logged-in operator's rights (GRights, GOperDeps) to the menu, the tool
    // bar, the department filter and TreeDep. The argument is not used.
    void SetRights(const QString &s);

    // True when some entry of ListF, in upper case, equals fName.
    bool FindField(const QString &fName) const;

    // Menu items and menus, tool buttons and button groups by object name.
    QAction *item(const QString &name) const { return m_items.value(name); }
    QToolButton *button(const QString &name) const { return m_buttons.value(name); }
    QWidget *panel(const QString &name) const { return m_panels.value(name); }
    QStringList itemNames() const { return m_items.keys(); }
    QStringList buttonNames() const { return m_buttons.keys(); }

    // Hidden parts used by other windows.
    QTreeWidget *TreeDep = nullptr;   // the departments the operator may see
    QPixmap Image1;                   // the photo placeholder of employees without one
    QStringList ListF;                // names searched by FindField
    db::DataSet *QFField = nullptr;   // lists a table's columns into ListF

    // Handlers.
    void NRegClick();
    void NPasswClick();
    void NParClick();
    void NOperClick();
    void NTermClick();
    void NReaderClick();
    void NHelpClick();
    void SBExitClick();

private:
    bool m_running = false;
    QHash<QString, QAction *> m_items;
    QHash<QString, QToolButton *> m_buttons;
    QHash<QString, QString> m_buttonItem;   // tool button -> its menu item
    QHash<QString, QWidget *> m_panels;
    QLabel *m_version = nullptr;
    QLabel *m_clock = nullptr;

    void buildMenu();
    void buildToolBar();
    void buildStatusBar();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, int help, void (TFMain::*handler)());
    QToolButton *addButton(QWidget *panel, const QString &name, const QString &itemName, const QString &hint);
    // After the rights: items whose windows this build does not have stay disabled, their
    // buttons hidden, and a button group without a shown button is hidden.
    void applyAvailability();
    void applyRights();
};
