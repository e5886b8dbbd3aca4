# Ordering two connections in tests: lock waits seen through the monitoring tables.
korv_add_test(tst_lockwaits SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lockwaits.cpp LIBS korv_dbtest)
target_compile_definitions(tst_lockwaits PRIVATE KORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
