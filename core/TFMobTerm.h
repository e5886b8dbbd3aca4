#pragma once

#include <QDialog>
#include <memory>

class QAction;
class QTableView;
class QToolButton;
class TFNetComp;

namespace db {
class DataSet;
class Transaction;
}
namespace core {
class DbNavigator;
}

// "Справочник терминалов регистрации сотрудников на рабочем месте": the registration
// terminals (KORV_TERMINAL), edited in the grid; every posted or deleted row is committed at
// once.
class TFMobTerm : public QDialog
{
    Q_OBJECT

public:
    explicit TFMobTerm(QWidget *parent = nullptr);
    ~TFMobTerm() override;

    bool FN = false;                  // the network picker has been created
    db::DataSet *QTerm = nullptr;
    QTableView *DBGrid = nullptr;
    core::DbNavigator *DBNavigator = nullptr;
    QToolButton *SBFind = nullptr;
    QToolButton *SBOper = nullptr;
    QToolButton *SBExit = nullptr;
    QAction *NFind = nullptr;
    QAction *NOper = nullptr;
    QAction *NExit = nullptr;

    // The network picker, created on first use (null before).
    TFNetComp *picker() const { return m_picker; }
    // Tests give the picker another network browser.
    void setNetworkBrowser(const QString &program, const QStringList &arguments);

    void SBFindClick();
    // Puts a chosen computer name into the row being edited, or into a new row.
    void takeComputer(const QString &name);
    void SBOperClick();

    void done(int r) override;

private:
    std::unique_ptr<db::Transaction> m_tr;
    TFNetComp *m_picker = nullptr;
    QString m_browser;
    QStringList m_browserArgs;
};
