# The one-date reports' engines without a database: the discipline check of an employee-day and
# presence at a moment, as tables of named cases.
korv_add_test(tst_reports_engine WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_engine.cpp LIBS korv_reports_engine)
# The violations summary's counting of an employee's stint, as a table of named cases.
korv_add_test(tst_reports_sumzvit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_sumzvit.cpp LIBS korv_reports_engine)
