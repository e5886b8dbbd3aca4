korv_add_test(tst_office_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_layout.cpp LIBS korv_core korv_dbtest GUI)
