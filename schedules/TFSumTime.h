#pragma once

#include "schedules/CalendarWindow.h"

// "Переход на летнее/зимнее  время": the days of a clock change with its direction.
class TFSumTime : public schedules::CalendarWindow
{
    Q_OBJECT

public:
    explicit TFSumTime(QWidget *parent = nullptr);
    db::DataSet *QSTime = nullptr;
};
