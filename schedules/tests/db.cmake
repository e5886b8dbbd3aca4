# Schedules against real databases: the loaders and writers, the save and copy services and
# the windows (templates, calendar, builder).
korv_add_test(tst_sched_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sched_db.cpp ${CMAKE_CURRENT_LIST_DIR}/ScheduleSeed.h
  LIBS korv_schedules_windows korv_dbtest GUI)
