# Settings file, named lock, scrambler, password hash and day counts.
korv_add_test(common_IniFile WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_IniFile.cpp LIBS korv_common)
korv_add_test(common_NamedLock SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_NamedLock.cpp LIBS korv_common)
korv_add_test(common_Scrambler SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Scrambler.cpp LIBS korv_common)
korv_add_test(common_PasswordHash SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_PasswordHash.cpp LIBS korv_common)
korv_add_test(common_DayCount SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DayCount.cpp LIBS korv_common)
# No file of the programs is written past the one checked writer (a scan of the sources).
korv_add_test(common_FileWrites SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FileWrites.cpp LIBS korv_common)
target_compile_definitions(common_FileWrites PRIVATE KORV_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
# The small file system of the full-disk tests, for root and for an ordinary user.
korv_add_test(common_SmallDisk SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SmallDisk.cpp LIBS korv_common SMALL_DISK)
# Typing a date or time by parts or whole, and reading what was typed.
korv_add_test(common_TypedDate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_TypedDate.cpp LIBS korv_common)
# The test build's check on file opens, preloaded into the tests of the programs' writers: a file
# written past the whole-file writer ends the test with the call and the path named.
add_library(korv_writecheck MODULE ${CMAKE_CURRENT_LIST_DIR}/writecheck/WriteCheck.cpp)
target_link_libraries(korv_writecheck PRIVATE korv_writemark ${CMAKE_DL_LIBS})
korv_add_test(common_WriteCheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WriteCheck.cpp LIBS korv_common Qt6::Gui WRITE_CHECK)
