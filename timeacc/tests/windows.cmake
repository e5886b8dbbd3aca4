# The timesheet windows offscreen on fresh databases: totals settings and the dialog's checks.
korv_add_test(tst_timeacc_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_windows.cpp LIBS korv_timeacc korv_dbtest GUI)
