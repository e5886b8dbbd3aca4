# The worked-time report's employee totals over day results, and its tree level totals.
korv_add_test(tst_reports_worktime SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_worktime.cpp LIBS korv_reports_engine)
