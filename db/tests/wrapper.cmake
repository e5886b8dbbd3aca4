korv_add_test(tst_db_wrapper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_wrapper.cpp LIBS korv_db)
# The database layer through the server, with a proxy that can hold the server's answers back.
korv_add_test(tst_db_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_server.cpp
              ${PROJECT_SOURCE_DIR}/terminal/tests/TcpProxy.h LIBS korv_db Qt6::Network SERVER)
korv_add_test(tst_db_shared SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_shared.cpp LIBS korv_db)
# A program that leaves an attach the server does not answer, and ends (tst_db_server).
add_executable(db_left_attach_child ${CMAKE_CURRENT_LIST_DIR}/left_attach_child.cpp)
target_link_libraries(db_left_attach_child PRIVATE korv_db)
add_dependencies(tst_db_server db_left_attach_child)
target_compile_definitions(tst_db_server PRIVATE KORV_LEFT_ATTACH_CHILD="$<TARGET_FILE:db_left_attach_child>")
