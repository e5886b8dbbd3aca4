# Every window of the main menu is opened, so the test links the office folders' windows.
korv_add_test(tst_office_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_layout.cpp LIBS korv_core korv_dbtest
  $<TARGET_NAME_IF_EXISTS:korv_personnel> $<TARGET_NAME_IF_EXISTS:korv_schedules>
  $<TARGET_NAME_IF_EXISTS:korv_timeacc> $<TARGET_NAME_IF_EXISTS:korv_reports> GUI)
