# Every report book, Russian and Ukrainian, read back with openpyxl: no caption breaks inside a
# word or loses a line at the edge of its row.
korv_add_test(tst_reports_captions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_captions.cpp
  LIBS korv_reports_windows korv_dbtest GUI)
target_compile_definitions(tst_reports_captions PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_reports_captions korv_templates)
