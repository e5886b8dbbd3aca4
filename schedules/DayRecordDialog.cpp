/*
 * Base of the dialogs about one employee's day: it builds the DayView and hands it the employee
 * and the date. makeRecordsTitle must run before titleRecords, which writes to the label made
 * there. setEmployee must come before loadDate, because the view reads with the ID it holds at
 * that moment.
 */
#include "schedules/DayRecordDialog.h"

#include "common/widgets/QuietEnd.h"
#include "common/widgets/GridKit.h"
#include "common/widgets/Help.h"
#include "schedules/DayView.h"

#include <QLabel>

DayRecordDialog::DayRecordDialog(const Frame &frame, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(frame.objectName);
    setWindowTitle(frame.caption);
    core::setHelpContext(this, frame.helpTopic);
    Day = new DayView(frame.applyZone, frame.showTolerances, frame.dateCaption, this);
}

void DayRecordDialog::makeRecordsTitle(const QString &what)
{
    m_what = what;
    LLPass = new QLabel(what + QStringLiteral(" на указанную дату"), this);
}

bool DayRecordDialog::titleRecords(const QDate &date)
{
    if (!date.isValid()) {
        LLPass->setText(m_what + QStringLiteral(" на указанную дату"));
        return false;
    }
    LLPass->setText(m_what + QStringLiteral(" на ") + date.toString(QStringLiteral("dd.MM.yyyy")));
    return true;
}

void DayRecordDialog::setEmployee(int userId)
{
    ID = userId;
    Day->ID = userId;
}

void DayRecordDialog::loadDate(const QDate &date)
{
    Day->setDate(date);
    Day->loadDate();
}

void DayRecordDialog::done(int r)
{
    // Accepting and rejecting both end in done, so this one check covers them; returning early
    // leaves the dialog open.
    if (!gridkit::settlePendingRows(this))
        return;
    QDialog::done(r);
}

DayRecordDialog::~DayRecordDialog()
{
    common::quietEnd(this);
}
