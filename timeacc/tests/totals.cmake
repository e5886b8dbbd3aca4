# The rules of the timesheet types and their totals columns, against real databases.
korv_add_test(tst_timeacc_totals SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_totals.cpp LIBS korv_timeacc_engine korv_dbtest)
