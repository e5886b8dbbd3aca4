#pragma once

#include <QDialog>

class DayView;
class QLabel;

// The day dialogs of the leave-pass and overtime lists: one employee's day (schedule row and
// pass events) with his records of that date below it, made and edited there.
class DayRecordDialog : public QDialog
{
    Q_OBJECT

public:
    ~DayRecordDialog() override;
    // Closing saves a row still pending in its grids, or keeps the window open when it cannot.
    void done(int r) override;

    int ID = 0;   // the employee: setEmployee() before the dialog is shown
    void setEmployee(int userId);
    DayView *Day = nullptr;
    QLabel *LLPass = nullptr;   // the title of the records: "<what> на <date>"

    // Shows the date (already loaded when the list opens the dialog for a record).
    void loadDate(const QDate &date);

protected:
    struct Frame
    {
        QString objectName;
        QString caption;
        int helpTopic = 0;
        bool applyZone = false;        // events of the month row's zone only
        bool showTolerances = false;   // the day row's allowed minutes
        QString dateCaption;           // the label of the date field
    };
    DayRecordDialog(const Frame &frame, QWidget *parent);

    // Makes the records' title LLPass for records called `what` ("Сверхурочные сотрудника").
    void makeRecordsTitle(const QString &what);
    // Titles the records for `date` ("<what> на указанную дату" without one); false without a date.
    bool titleRecords(const QDate &date);

private:
    QString m_what;
};
