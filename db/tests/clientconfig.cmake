# The client library's configuration folder: one planted by another user is not used.
korv_add_test(tst_db_clientconfig WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_clientconfig.cpp LIBS korv_db SMALL_DISK)
