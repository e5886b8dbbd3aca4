# No wait of the office program without an end: the sweep of every window the main menu opens,
# through the Firebird server with a proxy that holds the server's answers back, and the
# program's end (a child program that ends as the program entry does).
# The office folders' libraries are defined after this folder: they are linked by name.
if(TARGET korv_dbtest)
  add_executable(office_end_child ${CMAKE_CURRENT_LIST_DIR}/office_end_child.cpp)
  target_link_libraries(office_end_child PRIVATE korv_core_windows korv_timeacc_engine)
  korv_add_test(tst_office_waits SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_waits.cpp
    ${PROJECT_SOURCE_DIR}/terminal/tests/TcpProxy.h ${PROJECT_SOURCE_DIR}/timeacc/tests/ProxiedOffice.h
    LIBS korv_core_windows korv_personnel_windows korv_schedules_windows korv_timeacc_windows
         korv_reports_windows korv_dbtest Qt6::Network GUI SERVER TIMEOUT 900)
  add_dependencies(tst_office_waits office_end_child)
  target_compile_definitions(tst_office_waits PRIVATE KORV_OFFICE_END_CHILD="$<TARGET_FILE:office_end_child>")
endif()
