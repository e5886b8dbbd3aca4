if(TARGET korv_terminal)
  add_executable(bench_terminal ${CMAKE_CURRENT_LIST_DIR}/bench_terminal.cpp ${PROJECT_SOURCE_DIR}/common/tests/SyncCount.cpp)
  target_link_libraries(bench_terminal PRIVATE korv_terminal korv_dbtest)
  # The disk syncs of Qt's own file classes are counted too (common/tests/SyncCount.h).
  set_target_properties(bench_terminal PROPERTIES ENABLE_EXPORTS ON)
endif()
