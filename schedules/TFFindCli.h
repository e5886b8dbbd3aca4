#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Поиск сотрудника": asks for an employee by name or by personnel number. It searches nothing
// itself: after Accepted the opener reads RGchItemIndex() and either userId() or tabN().
// The opener keeps one instance for the life of its window.
class TFFindCli : public QDialog
{
    Q_OBJECT

public:
    explicit TFFindCli(QWidget *parent = nullptr);
    ~TFFindCli() override;

    enum Choice { ByName = 0, ByNumber = 1 };

    QButtonGroup *RGch = nullptr;
    QRadioButton *RBName = nullptr;
    QRadioButton *RBNumber = nullptr;
    QComboBox *ComboSt = nullptr;     // all employees (MainDM.QSt) by FIO
    QLineEdit *ETabN = nullptr;
    QPushButton *BBFind = nullptr;
    QPushButton *BBStop = nullptr;

    int RGchItemIndex() const;
    void setRGchItemIndex(int index);
    // USER_ID of the chosen employee, -1 when none is chosen.
    int userId() const;
    void setUserId(int id);
    QString tabN() const;

    void BBFindClick();
    void ETabNChange();
    void ComboStChange();
    void ETabNExit();

private:
    bool FQ = false;   // this dialog opened MainDM.QSt and closes it again
};
