# Filling a styled template through the workbook layer's block path, beside libxlsxwriter
# writing the same cells into a new workbook.
pkg_check_modules(XLSXWRITER IMPORTED_TARGET xlsxwriter)
if(XLSXWRITER_FOUND)
  add_executable(bench_workbook ${CMAKE_CURRENT_LIST_DIR}/bench_workbook.cpp)
  target_link_libraries(bench_workbook PRIVATE korv_common PkgConfig::XLSXWRITER)
else()
  message(STATUS "libxlsxwriter-dev not found: bench_workbook is not built")
endif()
