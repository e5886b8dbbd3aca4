# The queue of passes whose commit was cut off, over an embedded database and a stepped clock.
korv_add_test(tst_unsettled WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_unsettled.cpp ${CMAKE_CURRENT_LIST_DIR}/TermTestDb.h
              LIBS korv_terminal korv_dbtest TIMEOUT 300)
