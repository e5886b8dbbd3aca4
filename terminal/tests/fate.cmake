# The fate of every card read: the real program killed at each step of a pass and at random
# moments, through the Firebird server; the exit question, a confirmation, a lost save.
korv_add_test(tst_terminal_fate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal_fate.cpp
              ${CMAKE_CURRENT_LIST_DIR}/TcpProxy.h ${CMAKE_CURRENT_LIST_DIR}/ServerRig.h ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h ${CMAKE_CURRENT_LIST_DIR}/TerminalRig.h
              LIBS korv_terminal korv_dbtest GUI SERVER TIMEOUT 600)
target_compile_definitions(tst_terminal_fate PRIVATE VANTRODEL_EXE="$<TARGET_FILE:Vantrodel>")
add_dependencies(tst_terminal_fate Vantrodel)
