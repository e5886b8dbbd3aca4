korv_add_test(tst_operators SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_operators.cpp LIBS korv_core_windows korv_dbtest)
