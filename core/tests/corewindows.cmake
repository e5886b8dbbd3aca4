korv_add_test(tst_core_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_core_windows.cpp LIBS korv_core_windows korv_dbtest GUI)
korv_add_test(tst_dep_visibility SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dep_visibility.cpp LIBS korv_core_windows korv_dbtest GUI)
