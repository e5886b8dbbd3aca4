# The attendance timesheet's employee month as a pure function of the month's day outcomes.
korv_add_test(tst_timeacc_tabel1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_tabel1.cpp LIBS korv_timeacc_engine)
