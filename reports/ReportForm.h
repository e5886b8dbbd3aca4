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

// A date field "dd.MM.yyyy" with a calendar pop-up, showing `date`, that takes a whole typed
// date (typeWholeDates).
QDateEdit *dateEdit(QWidget *parent, const QString &name, const QDate &date);

// Typing a date into the field replaces its date: the first digit typed after the field takes
// the focus (by a click anywhere in it, the keyboard or the calendar), or while its whole text
// is selected, starts at the day, and the month and year follow as they are typed, with or
// without the dots ("20.11.2025", "1.3.2026", "20112025"); a cleared field starts from today.
// Keys that are no digits (arrows, the wheel) keep working on the part the cursor is in.
void typeWholeDates(QDateEdit *field);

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
