korv_add_test(tst_terminal SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal.cpp ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h ${CMAKE_CURRENT_LIST_DIR}/TerminalRig.h
              LIBS korv_terminal korv_dbtest util GUI TIMEOUT 300)
# The program itself is started by one test.
target_compile_definitions(tst_terminal PRIVATE VANTRODEL_EXE="$<TARGET_FILE:Vantrodel>")
add_dependencies(tst_terminal Vantrodel)

# Through the Firebird server: the proxy cut, the watchdog, four terminals, a killed terminal
# (term_passloop is that terminal).
add_executable(term_passloop ${CMAKE_CURRENT_LIST_DIR}/term_passloop.cpp)
target_link_libraries(term_passloop PRIVATE korv_terminal)
korv_add_test(tst_terminal_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal_server.cpp
              ${CMAKE_CURRENT_LIST_DIR}/TcpProxy.h ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h ${CMAKE_CURRENT_LIST_DIR}/TerminalRig.h
              LIBS korv_terminal korv_dbtest GUI SERVER TIMEOUT 300)
add_dependencies(tst_terminal_server term_passloop)

korv_add_test(tst_terminal_camera SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal_camera.cpp
              ${CMAKE_CURRENT_LIST_DIR}/CameraServer.h ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h ${CMAKE_CURRENT_LIST_DIR}/TerminalRig.h
              LIBS korv_terminal korv_dbtest GUI TIMEOUT 300)
