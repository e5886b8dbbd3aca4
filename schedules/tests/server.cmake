# The schedule report's window through the Firebird server, with a proxy that holds the server's answers.
korv_add_test(tst_sched_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sched_server.cpp
              ${PROJECT_SOURCE_DIR}/terminal/tests/TcpProxy.h ${PROJECT_SOURCE_DIR}/timeacc/tests/ProxiedOffice.h
              LIBS korv_schedules_windows korv_dbtest Qt6::Network GUI SERVER)
target_compile_definitions(tst_sched_server PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_sched_server korv_template_Template_Graph)
