# Every window of the main menu is opened, so the test links the office folders' windows.
korv_add_test(tst_office_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_layout.cpp LIBS korv_core_windows korv_dbtest
  $<TARGET_NAME_IF_EXISTS:korv_personnel_windows> $<TARGET_NAME_IF_EXISTS:korv_schedules_windows>
  $<TARGET_NAME_IF_EXISTS:korv_timeacc_windows> $<TARGET_NAME_IF_EXISTS:korv_reports_windows> GUI)
