# A date taken away in the windows of the personnel and schedules folders, which are defined
# after this folder: they are linked by name.
korv_add_test(tst_empty_dates SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_empty_dates.cpp
  LIBS korv_core_windows korv_personnel_windows korv_schedules_windows korv_dbtest GUI)
