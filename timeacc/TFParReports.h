#pragma once

#include "timeacc/TotalsSettings.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "Настройка итоговой части табелей": the timesheet types and, below, the totals columns of the
// type chosen. Rows are edited in the grids and saved with "Сохранить"; every save, deletion
// and move is one transaction through timeacc/TotalsSettings.h, and a refusal keeps the row as
// typed.
class TFParReports : public QDialog
{
    Q_OBJECT

public:
    explicit TFParReports(QWidget *parent = nullptr);
    ~TFParReports() override;

    QTableWidget *GridTab = nullptr, *GridCol = nullptr;
    QLabel *LTab = nullptr;
    QPushButton *SBTabAdd = nullptr, *SBTabDel = nullptr, *SBTabPost = nullptr, *SBTabCancel = nullptr;
    QPushButton *SBColAdd = nullptr, *SBColDel = nullptr, *SBColPost = nullptr, *SBColCancel = nullptr;
    QPushButton *SBUp = nullptr, *SBDown = nullptr, *SBRefresh = nullptr, *SBExit = nullptr;

    // Each returns the refusal or error shown, "" when it went through.
    QString postType();
    QString deleteType();
    QString postColumn();
    QString deleteColumn();
    QString moveColumn(bool up);
    void SBRefreshClick();
    void addType();
    void addColumn();

private:
    QList<timeacc::totals::Type> m_types;
    QList<timeacc::totals::Column> m_cols;
    bool m_filling = false;
    bool m_typeDirty = false, m_colDirty = false;

    void loadTypes(int current);
    void loadColumns(int current);
    int currentType() const;
    QString refuse(const QString &text, bool warning = false);
};
