#pragma once

#include "schedules/CalendarWindow.h"

// "Праздники": the yearly holidays by month and day.
class TFHoliday : public schedules::CalendarWindow
{
    Q_OBJECT

public:
    explicit TFHoliday(QWidget *parent = nullptr);
    db::DataSet *QWork = nullptr;
};
