#pragma once

#include "schedules/CalendarWindow.h"

// "Дополнительные выходные": single dates that become days off.
class TFWEnd : public schedules::CalendarWindow
{
    Q_OBJECT

public:
    explicit TFWEnd(QWidget *parent = nullptr);
    db::DataSet *QWEnd = nullptr;
};
