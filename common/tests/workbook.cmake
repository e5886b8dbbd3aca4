# The workbook layer and the template tool: written workbooks are read back with openpyxl
# (workbook_check.py, through /usr/bin/python3) and opened by LibreOffice in headless mode.
korv_add_test(common_Workbook WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Workbook.cpp LIBS korv_common Qt6::Gui SMALL_DISK TIMEOUT 600)
target_compile_definitions(common_Workbook PRIVATE KORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  KORV_TEMPLATE_TOOL="$<TARGET_FILE:korv_xlsxtemplate>")
add_dependencies(common_Workbook korv_xlsxtemplate)
