# The grid kit as the schedule windows use it: typed dates, the focus after an insert, the rows
# pending when a window closes, check boxes.
korv_add_test(tst_sched_grids SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sched_grids.cpp ${CMAKE_CURRENT_LIST_DIR}/ScheduleSeed.h
  LIBS korv_schedules_windows korv_dbtest GUI)
