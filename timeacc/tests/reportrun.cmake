# The run service of the workbook reports: folders, names, the template, errors, department
# sets and the staff of departments (against a real database).
korv_add_test(tst_timeacc_reportrun WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_reportrun.cpp LIBS korv_timeacc_windows korv_dbtest GUI SMALL_DISK)
