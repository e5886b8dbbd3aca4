korv_add_test(tst_terminal SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminal.cpp ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h
              LIBS korv_terminal korv_dbtest GUI TIMEOUT 300)
