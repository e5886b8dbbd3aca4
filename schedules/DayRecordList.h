#pragma once

#include "schedules/DeviationWindow.h"

#include <QDate>
#include <functional>

namespace core {
class DbNavigator;
}

// The leave-pass and overtime lists: the employee's records of the period, added and edited in
// a dialog of one employee-day (the list's own day dialog), saved and deleted in the list.
class DayRecordList : public DeviationWindow
{
    Q_OBJECT

public:
    core::DbNavigator *DBNavigator1 = nullptr;   // first, last
    core::DbNavigator *DBNavigator2 = nullptr;   // delete
    core::DbNavigator *DBNavigator3 = nullptr;   // save, cancel
    QPushButton *SBInsert = nullptr;
    QPushButton *SBEdit = nullptr;

    // With a current employee: the day dialog for him with no date.
    void SBInsertClick();
    // With a current employee and a current record: the day dialog for the record's date.
    void SBEditClick();
    // Search of an employee's month: the first record of that month becomes current.
    void NFUvClick();

protected:
    DayRecordList(const Frame &frame, QWidget *parent);

    // The navigators and the add and edit buttons over `ds` in `records`; `dateField` is the
    // column whose date the edit button opens the day dialog on.
    void makeCommands(QWidget *records, db::DataSet *ds, const QString &dateField, const QString &insertCaption,
                      const QString &editCaption);
    // startMenu with the add item opening the day dialog and the delete item deleting the current record.
    QMenuBar *startListMenu(const QString &addItem, const QString &deleteItem);
    // The search item (Ctrl+U) of the employee's month in `search`, with the search dialog's captions.
    void addMonthSearch(QMenu *search, const QString &item, const QString &caption, const QString &groupCaption);

    // The day dialog: captioned `captionPrefix` + the employee's FIO, for the current employee,
    // loaded on the date when there is one.
    template <class Dialog>
    void setDayDialog(const QString &captionPrefix)
    {
        m_dialog = [this, captionPrefix](const QDate &date) {
            Dialog dlg(this);
            dlg.setWindowTitle(captionPrefix + currentFio());
            dlg.setEmployee(currentUserId());
            if (date.isValid())
                dlg.loadDate(date);
            dlg.exec();
        };
    }

private:
    int currentUserId() const;
    QString currentFio() const;
    // Runs the day dialog, reads the records again and returns to record `code` (0: none).
    void openDialog(const QDate &date, int code);

    db::DataSet *m_ds = nullptr;
    QString m_dateField;
    QString m_findCaption;
    QString m_findGroup;
    std::function<void(const QDate &)> m_dialog;
};
