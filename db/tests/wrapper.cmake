korv_add_test(tst_db_wrapper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_wrapper.cpp LIBS korv_db)
korv_add_test(tst_db_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_server.cpp LIBS korv_db SERVER)
korv_add_test(tst_db_shared SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_shared.cpp LIBS korv_db)
