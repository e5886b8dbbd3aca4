# The timesheet dialog through the Firebird server, with a proxy that holds the server's answers.
korv_add_test(tst_timeacc_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_server.cpp
              ${PROJECT_SOURCE_DIR}/terminal/tests/TcpProxy.h ${CMAKE_CURRENT_LIST_DIR}/ProxiedOffice.h
              LIBS korv_timeacc_windows korv_dbtest Qt6::Network GUI SERVER)
target_compile_definitions(tst_timeacc_server PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_timeacc_server korv_template_Template_Tabel)
