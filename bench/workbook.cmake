# Filling a styled template through the workbook layer's block path, beside libxlsxwriter
# writing the same cells into a new workbook; a template with a large custom XML part (made
# with libzip) beside one without.
pkg_check_modules(XLSXWRITER IMPORTED_TARGET xlsxwriter)
pkg_check_modules(BENCH_LIBZIP REQUIRED IMPORTED_TARGET libzip)
if(XLSXWRITER_FOUND)
  add_executable(bench_workbook ${CMAKE_CURRENT_LIST_DIR}/bench_workbook.cpp)
  target_link_libraries(bench_workbook PRIVATE korv_common PkgConfig::XLSXWRITER PkgConfig::BENCH_LIBZIP)
else()
  message(STATUS "libxlsxwriter-dev not found: bench_workbook is not built")
endif()
