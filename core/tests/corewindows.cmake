korv_add_test(tst_core_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_core_windows.cpp LIBS korv_core korv_dbtest GUI)
