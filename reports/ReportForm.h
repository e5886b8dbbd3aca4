#pragma once

#include <QDate>
#include <QString>

class QDateEdit;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Parts that the one-date and period report forms share (violators, presence, absentees,
// violations summary).
namespace reports {

// A date field "dd.MM.yyyy" with a calendar pop-up, showing `date`, that takes each whole typed
// date (common::typeWholeDates).
QDateEdit *dateEdit(QWidget *parent, const QString &name, const QDate &date);

// The foot of a report form: the run button (captioned "Создать") and the close button
// ("Выход", rejects the dialog) at the right, the status label and the progress bar below them.
// Neither button is an auto-default: Enter in a field does not start a run.
struct FormFoot
{
    QPushButton *run = nullptr;
    QPushButton *close = nullptr;
    QLabel *status = nullptr;
    QProgressBar *bar = nullptr;
};

// Makes the foot's controls (in tab order after the controls made before it).
FormFoot makeFoot(QDialog *form, const QString &runName, const QString &closeName);
// Adds the foot's rows at the end of the form's layout.
void placeFoot(QVBoxLayout *lay, const FormFoot &foot);

} // namespace reports
