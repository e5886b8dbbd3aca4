# Groups of employees with one schedule and the employee and month search dialogs.
korv_add_test(tst_sched_groups SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sched_groups.cpp
  LIBS korv_schedules_windows korv_dbtest GUI)
