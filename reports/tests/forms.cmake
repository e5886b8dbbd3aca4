# The report forms' fields offscreen: whole typed dates, backward periods refused.
korv_add_test(tst_reports_forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_forms.cpp
  LIBS korv_reports_windows korv_dbtest GUI)
target_compile_definitions(tst_reports_forms PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_reports_forms korv_templates)
