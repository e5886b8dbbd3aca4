korv_add_test(tst_factors SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_factors.cpp LIBS korv_core_engine)
