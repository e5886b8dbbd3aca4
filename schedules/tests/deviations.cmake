# Brigades, absence types and absences, leave passes and overtime.
korv_add_test(tst_sched_deviations SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sched_deviations.cpp
  LIBS korv_schedules_windows korv_dbtest GUI)
