# Settings file, named lock, scrambler, password hash and day counts.
korv_add_test(common_IniFile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_IniFile.cpp LIBS korv_common)
korv_add_test(common_NamedLock SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_NamedLock.cpp LIBS korv_common)
korv_add_test(common_Scrambler SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Scrambler.cpp LIBS korv_common)
korv_add_test(common_PasswordHash SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_PasswordHash.cpp LIBS korv_common)
korv_add_test(common_DayCount SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DayCount.cpp LIBS korv_common)
