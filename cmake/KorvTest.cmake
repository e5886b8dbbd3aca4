# korv_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI] [SERVER] [SMALL_DISK] [WRITE_CHECK]
#               [TIMEOUT <s>])
# Builds one QtTest executable and registers it with CTest. GUI tests run offscreen;
# SERVER tests reach the Firebird server named by KORV_TEST_SERVER and carry the label "server".
# SMALL_DISK tests fill a file system of their own (common/tests/SmallDisk.h): where the system
# gives them no namespace to mount it in, CTest shows them skipped.
# WRITE_CHECK tests run with the check on file opens preloaded (common/tests/writecheck): a file
# written past the whole-file writer, in the test or in a program of this build it starts, ends
# that process with the call and the path named.
function(korv_add_test name)
  cmake_parse_arguments(T "GUI;SERVER;SMALL_DISK;WRITE_CHECK" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen;KORV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(T_WRITE_CHECK)
    list(APPEND env "LD_PRELOAD=$<TARGET_FILE:korv_writecheck>" "KORV_WRITE_CHECK_ROOT=${CMAKE_BINARY_DIR}")
    add_dependencies(${name} korv_writecheck)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  if(T_SMALL_DISK)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 200)
  endif()
  if(T_SERVER)
    set_tests_properties(${name} PROPERTIES LABELS server)
  endif()
endfunction()
