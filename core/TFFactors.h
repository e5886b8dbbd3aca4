#pragma once

#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTabWidget;
class QTimeEdit;

namespace db {
class DataSet;
class Transaction;
}
namespace core {
class DbNavigator;
}

// "Параметры": the program's per-database parameters (KORV_PARAMS, ADDWORKTIME), some keys of
// the settings file and the employee kinds (CLITYPES). "Сохранить" saves and refreshes the
// program-wide settings; the window stays open.
class TFFactors : public QDialog
{
    Q_OBJECT

public:
    explicit TFFactors(QWidget *parent = nullptr);
    ~TFFactors() override;

    QTabWidget *PageControl = nullptr;
    // General
    QButtonGroup *RGPhoto = nullptr;        // ids 1 camera, 2 scanner, 3 video camera
    QGroupBox *GBService = nullptr;         // shown while a photo source is chosen
    QButtonGroup *RGService = nullptr;      // ids 0 TWAIN, 1 WIA, 2 DShow
    QComboBox *ComboTip = nullptr;          // employee kind given on dismissal (TFIRE)
    QCheckBox *ChManual = nullptr;
    // Working time
    QLineEdit *ENmDay = nullptr, *ENmOver = nullptr, *ENmNight = nullptr, *ENmEv = nullptr,
              *ENmWEnd = nullptr, *ENmNN = nullptr, *ENmNUV = nullptr;
    QCheckBox *ChNight = nullptr;
    QTimeEdit *TENBeg = nullptr, *TENAll = nullptr;
    QLineEdit *ENEnd = nullptr;
    QCheckBox *ChEven = nullptr;
    QLineEdit *EEName = nullptr;
    QTimeEdit *TEEBeg = nullptr, *TEEAll = nullptr;
    QLineEdit *EEEnd = nullptr;
    QButtonGroup *RGDin = nullptr;          // ids 0 once, 1 several times
    QCheckBox *ChNoOut = nullptr;
    // Reports
    QButtonGroup *RGLang = nullptr;         // ids 0 Russian, 1 Ukrainian
    QLineEdit *EReportsPath = nullptr;
    QButtonGroup *RGSort = nullptr;         // ids 0 by name, 1 by personnel number
    QComboBox *ComboTab = nullptr;          // timesheet types (TAB_REP.CODE)
    // Update
    QButtonGroup *RGUpdate = nullptr;       // ids 0 none, 1 HTTP, 2 folder
    QLineEdit *EHttpPath = nullptr;
    QLineEdit *ENetPath = nullptr;
    // Employee kinds
    db::DataSet *QCliTp = nullptr;
    QTableView *GridCliTp = nullptr;
    core::DbNavigator *NavCliTp = nullptr;

    QPushButton *BBSave = nullptr;
    QPushButton *BBExit = nullptr;

    void BBSaveClick();
    // Orders the employee kinds by a column ("KIND_OPIS" or "INDICATION").
    void sortKinds(const QString &field);
    // The key shown by a lookup box, -1 when none.
    static int comboKey(const QComboBox *combo);

    void done(int r) override;

private:
    QWidget *buildGeneralPage();
    QWidget *buildTimePage();
    QWidget *buildReportsPage();
    QWidget *buildUpdatePage();
    QWidget *buildKindsPage();
    void loadValues();
    void fillKindsCombo();
    void updateEnds();
    void updateModeChanged();
    bool saveBound();
    bool saveParam();
    void closeDown();
    std::unique_ptr<db::Transaction> m_trCliTp;
    bool m_closed = false;
};
