# The P-5 timesheet's employee month as a pure function of the month's day outcomes.
korv_add_test(tst_timeacc_tabelp5 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_tabelp5.cpp LIBS korv_timeacc)
