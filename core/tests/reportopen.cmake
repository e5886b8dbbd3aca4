# Handing finished reports to the desktop's spreadsheet program.
korv_add_test(core_ReportOpen SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ReportOpen.cpp LIBS korv_core_windows)
# The frame of a report run: the period it may cover, the form held while it goes on.
korv_add_test(tst_report_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_report_frame.cpp LIBS korv_core_windows GUI)
