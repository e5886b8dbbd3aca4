#pragma once

#include "schedules/DeviationStore.h"

#include <QWidget>
#include <optional>

class QLineEdit;
class QLabel;
class QTableWidget;
class QTimeEdit;
class QToolButton;

// The day view of the leave-pass and overtime dialogs: a date, the employee's schedule row of
// that date, and his pass events in a window around the working day.
class DayView : public QWidget
{
    Q_OBJECT

public:
    // applyZone: only the doors of the month's control zone count (leave passes);
    // showTolerances: the three tolerances under the row (leave passes).
    DayView(bool applyZone, bool showTolerances, const QString &dateCaption, QWidget *parent = nullptr);

    int ID = 0;   // the employee
    QLineEdit *DE = nullptr;      // dd.mm.yyyy; empty: no date
    QLabel *LGraf = nullptr;
    QTableWidget *DBGridGr = nullptr;
    QLabel *NoRow = nullptr;
    QLabel *Tolerances = nullptr;
    QLineEdit *DE1 = nullptr;
    QTimeEdit *ME1 = nullptr;
    QLineEdit *DE2 = nullptr;
    QTimeEdit *ME2 = nullptr;
    QToolButton *SBRefresh = nullptr;
    QTableWidget *Events = nullptr;

    // The chosen date; invalid when none.
    QDate date() const;
    void setDate(const QDate &d);
    const std::optional<schedules::deviations::DayRecord> &day() const { return m_day; }

    // Reads the row and the events of the date in DE (leaving the date field does it).
    void loadDate();
    void SBRefreshClick();

Q_SIGNALS:
    void dateLoaded(const QDate &date);

private:
    bool m_zone;
    std::optional<schedules::deviations::DayRecord> m_day;
};
