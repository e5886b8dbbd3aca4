korv_add_test(tst_db_wrapper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_wrapper.cpp LIBS korv_db)
# The database layer through the server, with a proxy that can hold the server's answers back.
korv_add_test(tst_db_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_server.cpp
              ${PROJECT_SOURCE_DIR}/terminal/tests/TcpProxy.h LIBS korv_db Qt6::Network SERVER)
korv_add_test(tst_db_shared SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_shared.cpp LIBS korv_db)
