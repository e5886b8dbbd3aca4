korv_add_test(tst_CardCode SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CardCode.cpp LIBS korv_common)
korv_add_test(tst_ReaderLink SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ReaderLink.cpp LIBS korv_common Qt6::SerialPort util
              TIMEOUT 120)

# libFuzzer over the reader-line framing and decoding, built with clang beside the g++ build.
# Skipped, with a note, where clang or its fuzzer runtime is missing.
if(KORV_FUZZ)
  find_program(KORV_CLANGXX NAMES clang++ clang++-14)
  set(korv_fuzz_ok OFF)
  if(KORV_CLANGXX)
    set(probe_dir ${CMAKE_BINARY_DIR}/fuzz-probe)
    file(WRITE ${probe_dir}/probe.cpp
         "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
    execute_process(COMMAND ${KORV_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cpp -o ${probe_dir}/probe
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(korv_fuzz_ok ON)
    endif()
  endif()
  if(NOT korv_fuzz_ok)
    message(STATUS "Reader fuzz target skipped: clang++ with the libFuzzer runtime (libclang-rt-14-dev) not found")
  else()
    include(ExternalProject)
    get_filename_component(qt6_dir "${Qt6_DIR}" ABSOLUTE)
    ExternalProject_Add(fuzz_reader_build
      SOURCE_DIR ${PROJECT_SOURCE_DIR}/common/fuzz
      BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz-reader
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KORV_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQt6_DIR=${qt6_dir}
      BUILD_ALWAYS ON
      INSTALL_COMMAND "")
    set(fuzz_work ${CMAKE_BINARY_DIR}/fuzz-reader-corpus)
    file(MAKE_DIRECTORY ${fuzz_work})
    # New inputs go to the build's own corpus folder; the seeds in the source tree stay as they are.
    add_test(NAME fuzz_reader
             COMMAND ${CMAKE_BINARY_DIR}/fuzz-reader/fuzz_reader -max_total_time=15 -timeout=5 -max_len=8192
                     -rss_limit_mb=2048 ${fuzz_work} ${PROJECT_SOURCE_DIR}/common/fuzz/corpus)
    set_tests_properties(fuzz_reader PROPERTIES TIMEOUT 120)
  endif()
endif()
