#pragma once

#include "core/Operators.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

// "Свойства табельщика": the operator editor. The caller sets InsMod for a new operator or
// calls loadOperator() for an existing one; Accepted means the row has been saved (CdOper then
// holds its CODE).
class TFAttrOper : public QDialog
{
    Q_OBJECT

public:
    explicit TFAttrOper(QWidget *parent = nullptr);
    ~TFAttrOper() override;

    int CdOper = 0;
    bool InsMod = false;

    // Fills the editor from the operator's row. The password boxes stay empty: leaving both
    // empty keeps the stored password. False when there is no such operator.
    bool loadOperator(int code);

    QTabWidget *PageControl = nullptr;
    QLineEdit *EF_Name = nullptr;
    QLineEdit *ES_Name = nullptr;
    QLineEdit *EM_Name = nullptr;
    QLineEdit *ENick = nullptr;
    QLineEdit *EPass = nullptr;
    QLineEdit *EPass2 = nullptr;
    QCheckBox *ChAllDep = nullptr;
    QListWidget *LDep = nullptr;      // department names; each item keeps its code (LCodDep)
    QPushButton *SBAddDep = nullptr;
    QPushButton *SBDelDep = nullptr;
    QPushButton *BBSave = nullptr;
    QPushButton *BBExit = nullptr;
    QCheckBox *rightBox(QChar letter) const { return m_boxes.value(letter); }

    // The codes listed, in list order.
    QList<int> listedCodes() const;
    void addDepartment(int code, const QString &name);

    void SBAddDepClick();
    void SBDelDepClick();
    void BBSaveClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChAllDepClick();
    // The operator as the boxes give him now (the password as typed).
    core::operators::OperatorEdit typed() const;
    // The operator as loaded: a save writes only what was changed since (see operators::save).
    std::optional<core::operators::EditBase> m_base;
    QHash<QChar, QCheckBox *> m_boxes;
    QString m_storedRights;   // as stored, to keep letters that have no box
    QString m_storedDeps;     // as stored, to keep departments the editing operator cannot see
    QSet<int> m_visibleDeps;  // the departments the editing operator sees
};
