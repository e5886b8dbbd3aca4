# The engine of the time accounting without a database: interval arithmetic, norms, the day analysis.
korv_add_test(tst_timeacc_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_engine.cpp LIBS korv_timeacc_engine)
