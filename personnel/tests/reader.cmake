korv_add_test(tst_ReaderPolling WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ReaderPolling.cpp LIBS korv_personnel_windows GUI)
korv_add_test(tst_TFRParam WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_TFRParam.cpp LIBS korv_personnel_windows GUI)
