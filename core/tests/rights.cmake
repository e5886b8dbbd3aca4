korv_add_test(tst_rights SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rights.cpp LIBS korv_core_engine)
