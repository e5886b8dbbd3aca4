korv_add_test(tst_terminal WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal.cpp ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h ${CMAKE_CURRENT_LIST_DIR}/TerminalRig.h
              ${PROJECT_SOURCE_DIR}/common/tests/SyncCount.cpp
              LIBS korv_terminal korv_dbtest util GUI TIMEOUT 300)
# The disk syncs of Qt's own file classes are counted too (common/tests/SyncCount.h).
set_target_properties(tst_terminal PROPERTIES ENABLE_EXPORTS ON)
# The program itself is started by one test.
target_compile_definitions(tst_terminal PRIVATE VANTRODEL_EXE="$<TARGET_FILE:Vantrodel>")
add_dependencies(tst_terminal Vantrodel)

# Through the Firebird server: the proxy cut, the watchdog, four terminals, the program killed
# inside a registration.
korv_add_test(tst_terminal_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal_server.cpp
              ${CMAKE_CURRENT_LIST_DIR}/TcpProxy.h ${CMAKE_CURRENT_LIST_DIR}/ServerRig.h ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h ${CMAKE_CURRENT_LIST_DIR}/TerminalRig.h
              LIBS korv_terminal korv_dbtest GUI SERVER TIMEOUT 300)
target_compile_definitions(tst_terminal_server PRIVATE VANTRODEL_EXE="$<TARGET_FILE:Vantrodel>")
add_dependencies(tst_terminal_server Vantrodel)

korv_add_test(tst_terminal_camera WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal_camera.cpp
              ${CMAKE_CURRENT_LIST_DIR}/CameraServer.h ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h ${CMAKE_CURRENT_LIST_DIR}/TerminalRig.h
              LIBS korv_terminal korv_dbtest GUI TIMEOUT 300)

# A server that stops answering: the watchdog, the presence list, every window and the program's
# end (the real program, told to end while it waits).
korv_add_test(tst_terminal_wait SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal_wait.cpp
              ${CMAKE_CURRENT_LIST_DIR}/TcpProxy.h ${CMAKE_CURRENT_LIST_DIR}/ServerRig.h ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h
              LIBS korv_terminal korv_dbtest GUI SERVER TIMEOUT 600)
target_compile_definitions(tst_terminal_wait PRIVATE VANTRODEL_EXE="$<TARGET_FILE:Vantrodel>")
add_dependencies(tst_terminal_wait Vantrodel)
