# The report windows through the Firebird server, with a proxy that holds the server's answers.
korv_add_test(tst_reports_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_server.cpp
              ${PROJECT_SOURCE_DIR}/terminal/tests/TcpProxy.h ${PROJECT_SOURCE_DIR}/timeacc/tests/ProxiedOffice.h
              LIBS korv_reports_windows korv_dbtest Qt6::Network GUI SERVER)
