#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

// "Поиск графика сотрудника": asks for an employee and a month. The opener may replace the
// caption and the group's caption; after Accepted it reads CodS, the month index of
// ComboMonth (0..11) and the year of SEYear. The chosen month and year are remembered in the
// settings file (section "Поиск").
class TFFindMan : public QDialog
{
    Q_OBJECT

public:
    explicit TFFindMan(QWidget *parent = nullptr);
    ~TFFindMan() override;

    QGroupBox *GroupBox1 = nullptr;
    QComboBox *ComboSt = nullptr;      // employees (MainDM.QSt) by FIO
    QComboBox *ComboMonth = nullptr;   // "январь" .. "декабрь"
    QSpinBox *SEYear = nullptr;        // 2000..3000
    QPushButton *BBFind = nullptr;
    QPushButton *BBStop = nullptr;

    int CodS = 0;   // USER_ID of the chosen employee, set on OK

    // The first day of the chosen month and year (invalid without a month).
    QDate chosenMonth() const;
    void setEmployee(int userId);

    void BBFindClick();
    void N3Click();

private:
    bool FQ = false;
};
