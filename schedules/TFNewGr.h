#pragma once

#include "db/Transaction.h"
#include "schedules/Generation.h"
#include "schedules/ScheduleStore.h"

#include <QDate>
#include <QDialog>
#include <QHash>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

// "Построение графика": generates day rows from a template into the session's scratch rows,
// lets the operator correct them, and saves them as month schedules for the target.
class TFNewGr : public QDialog
{
    Q_OBJECT

public:
    explicit TFNewGr(QWidget *parent = nullptr);
    ~TFNewGr() override;

    // Set by the opener before the builder is shown.
    int NMes = 0;        // 1..12; 0 = from StartMon to December
    int NY = 0;
    int StartMon = 1;
    int CdDep = 0;
    int CdCli = 0;
    int CdGr = 0;
    int Brig = 0;
    bool FIn = false;
    int EditGr = 0;
    // Output: GRAPHS.CODE written for a single employee's new month.
    int CodGraf = 0;

    // --- generation inputs
    QGroupBox *GBShabl = nullptr;
    QComboBox *ComboSh = nullptr;
    QDateEdit *DE1 = nullptr;
    QDateEdit *DE2 = nullptr;
    QCheckBox *ChWEnd = nullptr;
    QGroupBox *GBMode = nullptr;
    QRadioButton *RBSmen = nullptr;
    QRadioButton *RBRot = nullptr;
    QComboBox *ComboSmen = nullptr;
    QGroupBox *GBRot = nullptr;
    QSpinBox *SEDay = nullptr;
    QDateEdit *DERot = nullptr;
    QComboBox *ComboFSmen = nullptr;
    QListWidget *LBSmen = nullptr;   // the order list: names, each item holding its shift code
    QToolButton *SBUp = nullptr;
    QToolButton *SBDown = nullptr;
    QCheckBox *ChBHol = nullptr;
    QCheckBox *ChFDin = nullptr;
    QPushButton *BBCreate = nullptr;
    // --- the day rows
    db::DataSet *TBuf = nullptr;
    QTableView *DBGridG = nullptr;
    core::DbNavigator *DBNavigator = nullptr;
    QToolButton *SBSdvig = nullptr;
    QToolButton *SBCopyS = nullptr;
    QToolButton *SBIns = nullptr;
    QToolButton *SBCopy = nullptr;
    QToolButton *SBSmena = nullptr;
    QPushButton *BBSave = nullptr;
    QPushButton *BBClose = nullptr;

    // Chooses a template (as the opener does for an edit or a copy).
    void setTemplate(int code);
    // Fixes the period from NMes, NY and StartMon (done when the builder is first shown).
    void preparePeriod();
    schedules::Period period() const { return {DNPer, DKPer}; }
    void openRows();
    // The rows now in the builder exist nowhere else (a month copied with a shift): closing
    // without saving asks first, as after a generation.
    void markBuilt() { m_built = true; }
    // The shift that zero rows added outside generation carry: the template's first by name.
    int currentShiftOfList() const;

    void BBCreateClick();
    void BBSaveClick();
    void BBSdvigClick();
    void NCopyClick();
    void NInsClick();
    void SBCopyClick();
    void DBGridGColumns7EditButtonClick();
    void SBUpClick();
    void SBDownClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void ComboShChange();
    void ComboSmenChange();
    void modeChange();
    QVector<int> orderCodes() const;
    QString shiftName(int code) const;
    void applyShiftTimes(const QDate &d, int shiftCode);
    void reopenAt(const QDate &d);
    void setInputsEnabled(bool on);
    // Saves the rows for the target; `confirm` asks "Сохранить график ... ?" first. True when
    // the builder may close as saved (also when there was nothing to save).
    bool saveRows(bool confirm);
    // Built, moved, replicated or corrected rows not saved yet, or a row being typed.
    bool hasUnsavedRows();

    db::Transaction m_trBuf;
    QDate DNPer;
    QDate DKPer;
    int MD = 0;
    bool FNullHol = false;
    bool m_prepared = false;
    bool m_built = false;   // rows changed since the builder opened, not saved
    int OldSmen = 0;
    QVector<schedules::GenShift> m_shifts;   // the chosen template's shifts with cycle rows
    schedules::Calendar m_calendar;
    mutable schedules::store::CachedNames m_shiftNames;
    // copy buffer
    bool m_copied = false;
    schedules::DayRow m_copy;
};
