if(TARGET korv_terminal)
  add_executable(bench_terminal ${CMAKE_CURRENT_LIST_DIR}/bench_terminal.cpp)
  target_link_libraries(bench_terminal PRIVATE korv_terminal korv_dbtest)
endif()
