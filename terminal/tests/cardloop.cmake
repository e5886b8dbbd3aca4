# The card loop's rules over sequences of cards on a stepped clock; no database, no window.
korv_add_test(tst_cardloop WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cardloop.cpp LIBS korv_terminal)
