korv_add_test(tst_terminals SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminals.cpp LIBS korv_core_engine)
