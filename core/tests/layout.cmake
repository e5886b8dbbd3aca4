# Every window of the main menu is opened, so the test links the office folders' windows and
# compiles the main window in (for its menu).
korv_add_test(tst_office_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_layout.cpp ${PROJECT_SOURCE_DIR}/core/TFMain.cpp
  ${PROJECT_SOURCE_DIR}/core/TFMain.h LIBS korv_core_windows korv_dbtest korv_personnel_windows korv_schedules_windows
  korv_timeacc_windows korv_reports_windows GUI)
target_compile_definitions(tst_office_layout PRIVATE KORV_HELP_DIR="${PROJECT_SOURCE_DIR}/core/help"
  KORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
