# No wait of the office program without an end: the sweep of every window the main menu opens,
# through the Firebird server with a proxy that holds the server's answers back; and the real
# program started as a person starts it, on a display of its own, ended while the server is silent.
# The office folders' libraries are defined after this folder: they are linked by name.
if(TARGET korv_dbtest)
  korv_add_test(tst_office_waits SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_waits.cpp
    ${PROJECT_SOURCE_DIR}/terminal/tests/TcpProxy.h ${PROJECT_SOURCE_DIR}/timeacc/tests/ProxiedOffice.h
    LIBS korv_core_windows korv_personnel_windows korv_schedules_windows korv_timeacc_windows
         korv_reports_windows korv_dbtest Qt6::Network GUI SERVER TIMEOUT 900)
  # The report windows' main actions need their templates beside the program.
  target_compile_definitions(tst_office_waits PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
  add_dependencies(tst_office_waits korv_templates)

  find_package(X11 REQUIRED)
  korv_add_test(tst_office_end SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_end.cpp ${CMAKE_CURRENT_LIST_DIR}/XSession.h
    ${CMAKE_CURRENT_LIST_DIR}/XSession.cpp
    ${PROJECT_SOURCE_DIR}/terminal/tests/TcpProxy.h
    LIBS korv_common korv_dbtest Qt6::Gui Qt6::Network X11::X11 SERVER TIMEOUT 300)
  target_compile_definitions(tst_office_end PRIVATE KORVANTIS_EXE="$<TARGET_FILE:Korvantis>")
  add_dependencies(tst_office_end Korvantis)
endif()
