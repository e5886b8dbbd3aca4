# Full names of employees without a patronymic in the lists of the schedule windows.
korv_add_test(tst_sched_fullnames SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sched_fullnames.cpp
  LIBS korv_schedules_windows korv_dbtest GUI)
