# Handing finished reports to the desktop's spreadsheet program.
korv_add_test(core_ReportOpen SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ReportOpen.cpp LIBS korv_core_windows)
