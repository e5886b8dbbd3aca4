# Actions over a date typed in part in every window of the office program with a date or time
# field: one box per action, the leaving ones leave, nothing stored; Tab after a whole date.
if(TARGET korv_dbtest)
  korv_add_test(tst_office_leave SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_leave.cpp
    LIBS korv_core_windows korv_personnel_windows korv_schedules_windows korv_timeacc_windows
         korv_reports_windows korv_dbtest GUI TIMEOUT 300)
endif()
